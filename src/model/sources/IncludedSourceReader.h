#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "model/sources/IncludedFile.h"

namespace ostrel {

// Largest file a block source may include.
inline constexpr std::size_t kMaxIncludedFileBytes = std::size_t{4} << 20;

// The reader of the files that the Verilog or C block source at `sourcePath` includes. A file is looked for beside the
// file whose include directive names it, and read only when it lies inside the project folder (its symbolic links
// resolved, so a link leading out of the project is not followed), is a regular file of at most kMaxIncludedFileBytes,
// and can be read without waiting, as the block's source itself is read (see readBlockSource). Otherwise its answer
// says why. `looked`, when given, is told the path of every file looked for, before it is looked at. With an
// `allowance`, a file is read only when its size, looked at first, fits what is left of it; else, or when the file
// cannot be read whole within it, the allowance ends.
IncludeReader includesBeside(const std::string& sourcePath, const std::string& projectFolder,
                             std::function<void(const std::string& path)> looked = {},
                             std::shared_ptr<ReadingAllowance> allowance = {});

} // namespace ostrel
