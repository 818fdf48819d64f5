/*
 * Builds zip archives through libzip with entry names and Unix modes of the caller's choosing, and
 * turns a libzip failure into a std::runtime_error. Nothing reaches the disk until zip_close runs.
 */
#pragma once

#include <sys/stat.h>
#include <zip.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel_test {

struct CraftedEntry {
    std::string name;
    std::string content;
    unsigned mode = S_IFREG | 0644; // Unix mode stored in the entry's external attributes
};

// Writes an archive holding exactly the given entries, names taken as they are (hostile ones included).
inline void craftZip(const std::string& path, const std::vector<CraftedEntry>& entries) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) {
        throw std::runtime_error("cannot create " + path);
    }
    for (const CraftedEntry& entry : entries) {
        zip_int64_t index = -1;
        // A name ending in a slash becomes a directory entry, and its content is ignored.
        if (!entry.name.empty() && entry.name.back() == '/') {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            // The last argument 0 leaves the buffer with the caller, so the entries must live
            // until zip_close. A successful add hands the source to the archive; a failed one
            // leaves it to be freed here.
            zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
            index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
            if (index < 0) {
                zip_source_free(source);
            }
        }
        // The Unix mode sits in the upper 16 bits: 0100644, which is 0x81A4, is stored as
        // 0x81A40000.
        if (index < 0 || zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                                          zip_uint32_t{entry.mode} << 16) != 0) {
            // The text belongs to the archive, so it is copied before the discard.
            std::string error = zip_strerror(archive);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + entry.name + ": " + error);
        }
    }
    if (zip_close(archive) != 0) {
        std::string error = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("cannot write " + path + ": " + error);
    }
}

} // namespace ostrel_test
