#include "model/sources/BlockSourceReader.h"

#include <stdexcept>

#include "core/files/ReadableFile.h"

namespace ostrel {

std::string readBlockSource(const std::string& path) {
    // Only a regular file is opened, without waiting: a pipe, a device or a folder named as a block's source is
    // refused at once, with the reason the block then shows (the reason alone: a block has little room).
    ReadableFile file(path);
    std::string text;
    if (!file.readAll(text, kMaxBlockSourceBytes)) {
        throw std::runtime_error(file.refusal());
    }
    return text;
}

} // namespace ostrel
