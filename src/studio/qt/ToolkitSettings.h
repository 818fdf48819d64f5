#pragma once

// The toolkit settings the studio runs with, which hold only for an application object made after them: the
// desktop's own OpenGL should anything ask for OpenGL, and fractional scale factors as they are. Nothing of the
// studio draws through OpenGL: its windows stay raster windows from start to end. Call before the QApplication is
// made.
void applyToolkitSettings();
