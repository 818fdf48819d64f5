#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "core/files/FileWriting.h"
#include "core/files/WriteResult.h"
#include "model/files/DocumentRead.h"
#include "model/resources/ResourceDTO.h"

class LoadProgress;
class ReadableFile;
class ResourceParser;
class ResourceRepository;
class ResourceSerializer;

// Reads and writes documents through the reader or writer the caller chooses. The path is always the full path of
// the file; the path stored inside a document is never consulted here.
class ResourceService {
public:
    explicit ResourceService(ResourceRepository& repository);
    virtual ~ResourceService();

    ResourceService(const ResourceService&) = delete;
    ResourceService& operator=(const ResourceService&) = delete;

    // Three outcomes: a handle with a document; a handle without one (the reader rejected the file and logged why,
    // and a WARNING "The file <path> was not read: <reason>." names it; the handle's `refusal` holds the reason when
    // the reader gave one; or the file could not be opened, `unopened` is set and `refusal` names it and says why: a
    // pipe, a device or anything else but a regular file is refused at once, never waited on);
    // no handle (the reader failed, or an error came up around it; "Error loading resource: " logged).
    // With `progress`, reading reports how far into the file it has got, and a cancelled load stops at the reader's
    // next refill and gives no handle (logged at INFO); the progress is not completed here.
    std::unique_ptr<ResourceDTO> load(ResourceParser& parser, const std::string& path,
                                      LoadProgress* progress = nullptr);
    // `load` of a file opened already (see ReadableFile): the file is not opened again, whether the reader reads
    // opened files itself or is handed a stream over it. A file that was not opened gives the handle of a file that
    // could not be opened, as `load` does.
    std::unique_ptr<ResourceDTO> loadOpened(ResourceParser& parser, const ReadableFile& file, const std::string& path,
                                            LoadProgress* progress = nullptr);
    // Writes the handle's document in the writer's format. False, with "Error saving resource: " logged, when it
    // could not be written; a file already there then keeps its old content, and `failure`, when given, receives
    // why in the system's words ("Permission denied", "No space left on device"). A link at the path is never written
    // through nor replaced: `failure` then names it and where it leads. The studio's settings, which hold
    // the build token, are written readable by their owner only from the moment the file exists, token or not, and
    // the token is never logged. `guard` says what the write looks at last and tells back (see file_writing::Guard):
    // a refusal of its last look is a failure as any other, its reason in `failure`.
    bool save(ResourceSerializer& serializer, const std::string& path, const ResourceDTO& resourceDTO,
              std::string* failure = nullptr, const ostrel::file_writing::Guard& guard = {});
    // Writes the writer's empty document into a new file; fails as `save` does, and also when anything is at the
    // path already: a link there is refused, never written through, and `failure` names it. Empty settings are
    // owner-only as well.
    bool create(ResourceSerializer& serializer, const std::string& path, std::string* failure = nullptr);
    // `create` of a new file that starts with `document`, of the writer's kind, in place of the empty document.
    bool create(ResourceSerializer& serializer, const std::string& path, const Resource& document,
                std::string* failure = nullptr);
    // Copies the file at sourcePath into a new file at path, as `create` makes one.
    bool duplicate(const std::string& sourcePath, const std::string& path, std::string* failure = nullptr);

private:
    // The reader's answer for the stream, whose file holds `size` bytes (-1 when unknown), counted in `progress`.
    static DocumentRead readStream(ResourceParser& parser, std::istream& stream, std::int64_t size,
                                   LoadProgress* progress);
    // The handle a reader's answer gives, as `load` describes it.
    static std::unique_ptr<ResourceDTO> handleOf(const std::string& path, DocumentRead read, LoadProgress* progress);
    // The write's answer as a yes or no: a refusal or a failure is logged and told through `failure`.
    bool written(const std::string& path, std::string* failure, const WriteResult& result);

    ResourceRepository& repository;
};
