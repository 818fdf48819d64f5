#pragma once

// Makes a write to a connection whose other end has gone fail with an error (EPIPE) that the writer handles,
// instead of ending the whole process with SIGPIPE. The TLS library writes to its sockets with plain write(), so a
// service that vanishes mid-request would otherwise take the program with it. Every program of ours that talks over
// sockets calls this at start-up.
void ignoreBrokenPipes();
