#pragma once

namespace wave_viewer {

// The nominal pixel surface on which data are laid out before any view transform. One per wave factory, shared by
// the factory and every axis built from it.
struct Canvas {
    int width = 3840;
    int height = 150;
};

} // namespace wave_viewer
