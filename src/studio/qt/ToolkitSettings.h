#pragma once

// The toolkit settings the studio runs with, which hold only for an application object made after them: fractional
// scale factors as they are. Nothing of the studio draws through OpenGL, so it sets no OpenGL option: its windows are
// raster windows from start to end, and no OpenGL context is ever made. Call before the QApplication is made.
void applyToolkitSettings();
