#pragma once

// The toolkit settings the studio runs with, which hold only for an application object made after them: OpenGL from
// the desktop's own implementation, fractional scale factors as they are, and one OpenGL context group for the whole
// program, so that a board, plot or lane moved between widgets keeps its OpenGL resources. Call before the
// QApplication is made.
void applyToolkitSettings();
