#pragma once

#include <ext/stdio_filebuf.h>

#include <istream>

// An input stream reading an open descriptor, which it owns and closes at its end: a file checked on its descriptor is
// read through that very descriptor, never opened again by a name (a second open could wait, on a lease or a pipe
// put at the name meanwhile).
class DescriptorStream : public std::istream {
public:
    explicit DescriptorStream(int descriptor)
        : std::istream(nullptr), buffer(descriptor, std::ios::in | std::ios::binary) {
        rdbuf(&buffer);
    }

private:
    __gnu_cxx::stdio_filebuf<char> buffer;
};
