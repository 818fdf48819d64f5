#pragma once

// Puts the calling thread below the window in the processor's queue: a worker that makes data for the window (the
// levels of detail of a log) calls it first, so that while every processor is busy with such workers the thread that
// draws the window and answers the user still gets a processor as soon as it has work, instead of waiting its turn
// behind them. The worker runs as fast as before on processors nothing else wants. Does nothing where the system
// refuses; never raises a thread's priority.
void lowerThisThreadBelowTheWindow();
