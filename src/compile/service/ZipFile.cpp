/*
 * Reads wanted entries out of a received zip archive, from disk or memory, and packs named
 * contents into a new archive in memory. Both ways of reading refuse empty input, open the archive
 * with libzip's consistency checks and meet in extractWanted, which judges the whole directory
 * before it unpacks anything. The helpers above it turn libzip's errors and refused entries into
 * messages for the user. Much of the care goes into ownership: a libzip source belongs to the
 * caller until an archive has accepted it.
 */
#include "compile/service/ZipFile.h"

#include "core/Logger.h"
#include "core/SystemErrorText.h"
#include "core/TextShortening.h"
#include "core/files/FileReading.h"

#include <sys/stat.h>
#include <zip.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

namespace {

// Closes an archive without writing changes, so an archive abandoned by a throw is simply dropped.
struct ArchiveDiscarder {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

struct SourceFreer {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

using Archive = std::unique_ptr<zip_t, ArchiveDiscarder>;

// libzip's words for an error; a reason from the system in them is given in English (libzip asks the C library,
// whose words follow the user's locale).
std::string zipReason(zip_error_t* error) {
    // Copied at once, because libzip's text belongs to the error object, which callers release
    // soon after.
    std::string text = zip_error_strerror(error);
    if (zip_error_system_type(error) == ZIP_ET_SYS) {
        const int system = zip_error_code_system(error);
        const std::string local = std::strerror(system);
        // Only a matching ending is replaced: in "X: Y", where Y is the C library's text for the
        // code, X stays and Y changes. A text that ends otherwise is returned as it is.
        if (text.size() >= local.size() && text.compare(text.size() - local.size(), std::string::npos, local) == 0) {
            text.replace(text.size() - local.size(), local.size(), ostrel::system_error_text::reasonOf(system));
        }
    }
    return text;
}

std::string archiveError(zip_t* archive) {
    return zipReason(zip_get_error(archive));
}

// Why an entry is not unpacked for what it is, for the user; empty for a folder or a regular file (or an entry
// without Unix modes). Links and special files are never unpacked.
std::string entryKindProblem(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) {
        return "has attributes that cannot be read";
    }
    if (system != ZIP_OPSYS_UNIX) {
        return {};
    }
    // Unix archivers keep the file mode in the upper 16 bits. Attributes of 0xA1FF0000 give the
    // mode 0120777, whose type bits, 0120000, mark a symbolic link. A type of 0 means that no kind
    // was recorded.
    mode_t mode = static_cast<mode_t>(attributes >> 16);
    mode_t type = mode & S_IFMT;
    if (type == 0 || type == S_IFREG || type == S_IFDIR) {
        return {};
    }
    if (type == S_IFLNK) {
        return "is a symbolic link; links are never unpacked";
    }
    return "is a special file (a device, a pipe or a socket); only plain files are unpacked";
}

// Why an entry name that isSafeEntryName refuses does not stay inside the folder it is unpacked into, for the user.
std::string entryNameProblem(const std::string& name) {
    // The tests follow those of isSafeEntryName, so the last return is right only for a name that
    // function has refused. A new rule there needs its own reason here.
    if (name.empty()) {
        return "has no name";
    }
    if (name.front() == '/') {
        return "is an absolute path: it would be unpacked outside the folder it belongs in";
    }
    if (name.find('\\') != std::string::npos) {
        return "holds a backslash, which may lead outside the folder it is unpacked into";
    }
    if (name.find('\0') != std::string::npos) {
        return "holds a zero byte in its name";
    }
    return "climbs out with \"..\": it would be unpacked outside the folder it belongs in";
}

// An entry name as messages quote it: control characters shown as '?', a very long name shortened.
std::string quotedEntry(const std::string& name) {
    constexpr std::size_t shownBytes = 200;
    std::string shown = name.substr(0, utf8PrefixLength(name, shownBytes));
    for (char& c : shown) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative,
        // count as less than 0x20 and be shown as '?'.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    // Replacing characters above keeps the length, so a shorter `shown` can only mean that the
    // name was cut.
    return "\"" + shown + (shown.size() < name.size() ? "...\"" : "\"");
}

// Builds the error for the caller to throw. `why` continues the sentence after the entry's name,
// so it starts with a verb and has no full stop.
ZipFile::Error entryRefused(const std::string& name, const std::string& why) {
    return ZipFile::Error("The received build was refused: its entry " + quotedEntry(name) + " " + why + ".");
}

// An archive that cannot be opened: the line on standard error names the file, the message says why.
ZipFile::Error unreadable(const std::string& label, const std::string& why) {
    std::cerr << "Could not initialize ZIP reader for file: " << label << std::endl;
    return ZipFile::Error("The received build is not a readable zip archive (" + why + ").");
}

ZipFile::Error emptyArchive(const std::string& label) {
    std::cerr << "Could not initialize ZIP reader for file: " << label << std::endl;
    return ZipFile::Error("The received build is empty: no archive came with it.");
}

// The wanted entries' contents (see ZipFile::extractFiles), every entry judged first.
std::map<std::string, std::vector<char>> extractWanted(zip_t* archive, const std::set<std::string>& wanted,
                                                       std::size_t maxSize, std::size_t maxTotal) {
    // Judge every entry before taking anything out, so that a hostile archive yields nothing at all.
    zip_int64_t count = zip_get_num_entries(archive, 0);
    // Names are compared byte for byte. Without this check, two entries of one name would leave it
    // open which content is meant.
    std::set<std::string> seen;
    std::vector<std::pair<zip_uint64_t, std::string>> chosen;
    std::size_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_uint64_t index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        // The raw flag gives the name's bytes as stored, without conversion, and the same bytes
        // are judged, compared with `wanted` and used as the key of the result. The valid bits
        // tell whether libzip really filled in the name and the size.
        if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0 ||
            (stat.valid & ZIP_STAT_SIZE) == 0) {
            std::cerr << "Failed to get file stat for file " << i << std::endl;
            throw ZipFile::Error("The received build is damaged: its entry number " + std::to_string(i + 1) +
                                 " cannot be read (" + archiveError(archive) + ").");
        }
        std::string name = stat.name;
        if (!ZipFile::isSafeEntryName(name)) {
            throw entryRefused(name, entryNameProblem(name));
        }
        if (const std::string problem = entryKindProblem(archive, index); !problem.empty()) {
            throw entryRefused(name, problem);
        }
        if (!seen.insert(name).second) {
            throw ZipFile::Error("The received build was refused: it holds two entries named " + quotedEntry(name) +
                                 ".");
        }
        // Every entry counts, wanted or not: a real result holds nothing else of any size.
        if (stat.size > maxSize) {
            throw ZipFile::TooLargeError("The received build's " + name + " is larger than " +
                                         ZipFile::describeSize(maxSize) + ".");
        }
        // Each size was held against maxSize first, so one huge declared size cannot make this sum
        // wrap under the default caps. Two entries of 12 MiB each pass the 16 MiB cap but fail
        // here, as 24 MiB is over 20.
        total += static_cast<std::size_t>(stat.size);
        if (total > maxTotal) {
            throw ZipFile::TooLargeError("The received build is larger than " + ZipFile::describeSize(maxTotal) +
                                         " in all.");
        }
        // back() needs a name that is not empty, which isSafeEntryName has ensured. A trailing
        // slash marks a folder, which has no content to return.
        if (name.back() == '/' || wanted.count(name) == 0) {
            continue;
        }
        chosen.emplace_back(index, name);
    }

    // A wanted name that the archive lacks is no error here: it is just absent from the result,
    // and the caller has to notice.
    std::map<std::string, std::vector<char>> contents;
    for (const auto& [index, name] : chosen) {
        zip_stat_t stat;
        zip_stat_index(archive, index, 0, &stat);
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive, index, 0));
        if (!file) {
            std::cerr << "Failed to extract file: " << name << std::endl;
            throw ZipFile::Error("The received build is damaged: its entry " + quotedEntry(name) +
                                 " cannot be unpacked (" + archiveError(archive) + ").");
        }
        // The first pass has already held this size against maxSize, which bounds the allocation.
        // An empty entry skips the first read but still goes through the end check below.
        std::vector<char> content(static_cast<std::size_t>(stat.size));
        zip_int64_t got = content.empty() ? 0 : zip_fread(file.get(), content.data(), content.size());
        char extra = 0;
        // The declared size must be the whole entry: a longer stream means a lying directory.
        if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size || zip_fread(file.get(), &extra, 1) != 0) {
            std::cerr << "Failed to extract file: " << name << std::endl;
            const std::string why =
                got < 0 ? zipReason(zip_file_get_error(file.get())) : "it is not as long as it says";
            throw ZipFile::Error("The received build is damaged: its entry " + quotedEntry(name) +
                                 " cannot be unpacked (" + why + ").");
        }
        contents.emplace(name, std::move(content));
    }
    return contents;
}

} // namespace

// Refuses the characters and the leading slash that are never allowed, then walks the components
// between slashes. Only a component that is exactly ".." is refused: "a/../b" fails, while "a/..b"
// passes.
bool ZipFile::isSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return false;
    }
    std::size_t start = 0;
    // The last component ends at name.size(), which sets start to one past it and stops the loop.
    // For "a/.." the components are [0, 1) and [2, 4), and the second is refused.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        if (name.compare(start, end - start, "..") == 0) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::string ZipFile::describeSize(std::size_t bytes) {
    constexpr std::size_t mebibyte = 1024 * 1024;
    // 20971520 gives "20 MiB" and 1500 gives "1500 bytes"; nothing is rounded, so the message
    // states the exact cap.
    return bytes % mebibyte == 0 ? std::to_string(bytes / mebibyte) + " MiB" : std::to_string(bytes) + " bytes";
}

std::map<std::string, std::vector<char>> ZipFile::extractFiles(const std::string& archivePath,
                                                               const std::set<std::string>& wanted, std::size_t maxSize,
                                                               std::size_t maxTotal) {
    int code = 0;
    // libzip takes an empty file for an empty archive; for a received build it is no archive at all.
    std::int64_t size = 0;
    if (const ReadResult read = ostrel::file_reading::measure(archivePath, size); !read.ok()) {
        // A system error code is put into words here; without one, the reader's own reason is
        // used.
        throw unreadable(archivePath, read.code() ? ostrel::system_error_text::reasonOf(read.code()) : read.reason());
    }
    if (size == 0) {
        throw emptyArchive(archivePath);
    }
    Archive archive(zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive) {
        // zip_open reports only a number, so an error object is built from it to get its words.
        // This comes straight after the failed open, because for a system error libzip also takes
        // the current errno.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string why = zipReason(&error);
        zip_error_fini(&error);
        throw unreadable(archivePath, why);
    }
    return extractWanted(archive.get(), wanted, maxSize, maxTotal);
}

std::map<std::string, std::vector<char>> ZipFile::extractFilesFromBytes(const std::string& bytes,
                                                                        const std::string& label,
                                                                        const std::set<std::string>& wanted,
                                                                        std::size_t maxSize, std::size_t maxTotal) {
    if (bytes.empty()) {
        throw emptyArchive(label);
    }
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the memory with the caller: libzip reads `bytes` in place, so it must stay
    // unchanged until the archive is closed, which happens before this function returns.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    Archive archive(source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    // The reason must be taken before zip_error_fini, which releases the error's text.
    const std::string why = archive ? std::string() : zipReason(&error);
    zip_error_fini(&error);
    if (!archive) {
        // A failed open does not take the source over, so it is still freed here. After a
        // successful open the archive owns it, and freeing it as well would release it twice.
        if (source != nullptr) {
            zip_source_free(source);
        }
        throw unreadable(label, why);
    }
    return extractWanted(archive.get(), wanted, maxSize, maxTotal);
}

std::string ZipFile::packFiles(const std::map<std::string, std::string>& files) {
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFreer> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    // Declared after `buffer`, so a throw below discards the archive first and drops the buffer's
    // kept reference afterwards.
    Archive archive(buffer ? zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error) : nullptr);
    if (!archive) {
        const std::string reason = zipReason(&error);
        zip_error_fini(&error);
        throw Error("Could not initialize ZIP writer in memory: " + reason);
    }
    zip_error_fini(&error);
    // The archive took the buffer over; kept, it outlives the close that fills it.
    zip_source_keep(buffer.get());

    for (const auto& [name, content] : files) {
        // The content is not copied, and libzip reads it only in zip_close, so the strings in
        // `files` must stay in place until then.
        zip_source_t* source = zip_source_buffer(archive.get(), content.data(), content.size(), 0);
        zip_int64_t index = source == nullptr ? -1 : zip_file_add(archive.get(), name.c_str(), source, 0);
        if (index < 0) {
            // zip_file_add takes the source over only when it succeeds.
            if (source != nullptr) {
                zip_source_free(source);
            }
            throw Error("Could not add file to ZIP: " + name + ": " + archiveError(archive.get()));
        }
        if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) != 0) {
            throw Error("Could not compress " + name + ": " + archiveError(archive.get()));
        }
    }
    // The entries are compressed and written here, so errors in reading or deflating them show up
    // only now. After a failure the archive is still open, and its deleter discards it.
    if (zip_close(archive.get()) != 0) {
        throw Error("Could not finalize ZIP archive in memory: " + archiveError(archive.get()));
    }
    archive.release(); // closed: nothing left to discard

    zip_stat_t stat;
    zip_stat_init(&stat);
    // The finished size is needed to allocate the result in one piece, and the source must be
    // opened before it can be read.
    if (zip_source_stat(buffer.get(), &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 ||
        zip_source_open(buffer.get()) != 0) {
        throw Error("Could not read the ZIP archive made in memory");
    }
    std::string packed(static_cast<std::size_t>(stat.size), '\0');
    const zip_int64_t got = packed.empty() ? 0 : zip_source_read(buffer.get(), packed.data(), packed.size());
    zip_source_close(buffer.get());
    // A short read is an error too, since the rest of `packed` would be left as zero bytes.
    if (got < 0 || static_cast<std::size_t>(got) != packed.size()) {
        throw Error("Could not read the ZIP archive made in memory");
    }
    return packed;
}
