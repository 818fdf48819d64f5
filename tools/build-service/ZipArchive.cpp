/*
 * Converts between zip bytes in memory and named entries through libzip, without touching the file
 * system. Reading opens the bytes as a read-only source and unpacks entry by entry under a running
 * size limit; writing collects entries into a growing buffer source, closes the archive and reads
 * the buffer back. Much of the care goes into libzip's reference counts: an opened archive takes
 * over one reference to its source, so an extra one is taken wherever the source is also held
 * here. Failures are reported as ArchiveError.
 */
#include "ZipArchive.h"

#include <zip.h>

#include <memory>

namespace build_service {

namespace {

struct SourceDeleter {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

struct ArchiveDiscarder {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Copies the message before zip_error_fini, which may release the text it points to; the error
// must not be used afterwards without a new init.
std::string errorText(zip_error_t& error) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

} // namespace

std::map<std::string, std::string> ZipArchive::read(const std::string& bytes) {
    if (bytes.empty()) {
        throw ArchiveError("Archive is empty");
    }
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the data. The source only refers to the caller's bytes, which
    // must stay unchanged until the archive is discarded.
    std::unique_ptr<zip_source_t, SourceDeleter> source(
        zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
    if (!source) {
        throw ArchiveError("Cannot read archive: " + errorText(error));
    }
    std::unique_ptr<zip_t, ArchiveDiscarder> archive(zip_open_from_source(source.get(), ZIP_RDONLY, &error));
    if (!archive) {
        throw ArchiveError("Not a zip archive: " + errorText(error));
    }
    zip_source_keep(source.get()); // the archive releases its reference on discard; ours goes with `source`
    zip_error_fini(&error);

    std::map<std::string, std::string> entries;
    std::size_t total = 0;
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
            (stat.valid & ZIP_STAT_NAME) == 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
            throw ArchiveError("Cannot read entry " + std::to_string(i) + " of the archive");
        }
        std::string name = stat.name;
        if (!name.empty() && name.back() == '/') {
            continue;
        }
        total += stat.size;
        // Checked on the declared size, before anything is allocated: with two entries of 40 MiB
        // the second brings the total to 80 MiB and is refused. Testing the single size as well
        // catches a huge value that would wrap the sum.
        if (stat.size > maxUnpackedSize || total > maxUnpackedSize) {
            throw ArchiveError("Archive unpacks to more than " + std::to_string(maxUnpackedSize) + " bytes");
        }
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0));
        if (!file) {
            throw ArchiveError("Cannot open entry " + name + " of the archive");
        }
        std::string content(stat.size, '\0');
        zip_int64_t got = content.empty() ? 0 : zip_fread(file.get(), content.data(), content.size());
        // A short read means the data does not match the declared size, so the entry is refused
        // rather than returned padded with zeros.
        if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) {
            throw ArchiveError("Cannot extract entry " + name + " of the archive");
        }
        // If a name occurs twice, the later entry replaces the earlier one, though both have
        // counted towards the total.
        entries[name] = std::move(content);
    }
    return entries;
}

std::string ZipArchive::write(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceDeleter> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) {
        throw ArchiveError("Cannot create archive: " + errorText(error));
    }
    zip_source_keep(buffer.get()); // kept past zip_close to read the result back
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        zip_source_free(buffer.get()); // the reference the archive would have taken
        throw ArchiveError("Cannot create archive: " + errorText(error));
    }
    zip_error_fini(&error);
    for (const auto& [name, content] : entries) {
        // The content is not copied here; libzip reads it during zip_close, so the entries must
        // stay alive until then.
        zip_source_t* data = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (data == nullptr || zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add takes over the source only when it succeeds, for instance not when the
            // name is already in the archive. The error text is copied before the discard destroys
            // it.
            zip_source_free(data);
            std::string why = zip_strerror(archive);
            zip_discard(archive);
            throw ArchiveError("Cannot add " + name + " to the archive: " + why);
        }
    }
    if (zip_close(archive) != 0) {
        std::string why = zip_strerror(archive);
        // A failed zip_close leaves the archive open, so it still has to be discarded.
        zip_discard(archive);
        throw ArchiveError("Cannot finish the archive: " + why);
    }
    zip_stat_t stat;
    // The size is known only once zip_close has written the archive into the buffer.
    if (zip_source_stat(buffer.get(), &stat) != 0 || zip_source_open(buffer.get()) != 0) {
        throw ArchiveError("Cannot read the finished archive");
    }
    std::string bytes(stat.size, '\0');
    zip_int64_t got = bytes.empty() ? 0 : zip_source_read(buffer.get(), bytes.data(), bytes.size());
    zip_source_close(buffer.get());
    if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) {
        throw ArchiveError("Cannot read the finished archive");
    }
    return bytes;
}

} // namespace build_service
