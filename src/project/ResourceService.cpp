#include "project/ResourceService.h"

#include <cstdint>
#include <exception>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/LoadProgress.h"
#include "core/Logger.h"
#include "core/SystemErrorText.h"
#include "core/files/FileReading.h"
#include "core/files/FileWriting.h"
#include "core/files/ReadableFile.h"
#include "model/files/ApplicationConfigSerializer.h"
#include "model/files/ResourceParser.h"
#include "model/files/ResourceSerializer.h"
#include "model/resources/ApplicationConfig.h"
#include "project/ProgressReadBuffer.h"
#include "project/ResourceRepository.h"

namespace {

const char* const REDACTED_TOKEN = "<redacted>";

std::string_view textOf(const std::vector<char>& bytes) {
    return std::string_view(bytes.data(), bytes.size());
}

// Whether a document holds the build token, a secret.
bool holdsToken(const Resource& resource) {
    const auto* config = dynamic_cast<const ApplicationConfig*>(&resource);
    return config != nullptr && !config->tokenId.empty();
}

// The settings file is owner-only whatever it holds now: a token set later is written into the same file, which
// must never have been readable by others.
ostrel::file_writing::Access accessFor(const Resource& resource) {
    return dynamic_cast<const ApplicationConfig*>(&resource) != nullptr ? ostrel::file_writing::Access::OwnerOnly
                                                                        : ostrel::file_writing::Access::Default;
}

ostrel::file_writing::Access accessFor(const ResourceSerializer& serializer) {
    return dynamic_cast<const ApplicationConfigSerializer*>(&serializer) != nullptr
               ? ostrel::file_writing::Access::OwnerOnly
               : ostrel::file_writing::Access::Default;
}

// The bytes to show in the debug dump. The build token is a secret: an application configuration is shown as the
// writer would write it with the token replaced, so the log never holds it.
std::vector<char> dumpOf(ResourceSerializer& serializer, const Resource& resource, const std::vector<char>& bytes) {
    if (!holdsToken(resource)) {
        return bytes;
    }
    ApplicationConfig redacted = static_cast<const ApplicationConfig&>(resource);
    redacted.tokenId = REDACTED_TOKEN;
    return serializer.serialize(redacted);
}

// Puts a progress buffer between a stream and its file for as long as it lives. The reader sees the stream as ever;
// only what it reads through the stream's buffer is counted.
class ProgressReading {
public:
    ProgressReading(std::istream& stream, LoadProgress& progress, std::uint64_t size)
        : stream(stream), original(stream.rdbuf()), buffer(*original, progress, size) {
        stream.rdbuf(&buffer);
    }
    ~ProgressReading() { stream.rdbuf(original); }

    ProgressReading(const ProgressReading&) = delete;
    ProgressReading& operator=(const ProgressReading&) = delete;

private:
    std::istream& stream;
    std::streambuf* original;
    ProgressReadBuffer buffer;
};

bool debugEnabled() {
    return ostrel::log.threshold() <= ostrel::DEBUG;
}

void tell(std::string* failure, const std::string& why) {
    if (failure != nullptr) {
        *failure = why;
    }
}

// A handle with no document, holding why the file was not loaded.
std::unique_ptr<ResourceDTO> notLoaded(const std::string& reason) {
    ostrel::log << ostrel::ERROR << "Error loading resource: " << reason << std::endl;
    auto handle = std::make_unique<ResourceDTO>();
    handle->refusal = reason;
    return handle;
}

// A reader that raises, or a load the user cancelled, gives no handle: logged, never thrown at the caller.
template <typename Load> std::unique_ptr<ResourceDTO> guardedLoad(const std::string& path, Load load) {
    try {
        return load();
    } catch (const LoadCancelled&) {
        ostrel::log << ostrel::INFO << "Loading of " << path << " cancelled." << std::endl;
    } catch (const std::exception& error) {
        ostrel::log << ostrel::ERROR << "Error loading resource: " << ostrel::system_error_text::textOf(error)
                    << std::endl;
    } catch (...) {
        ostrel::log << ostrel::ERROR << "Error loading resource: unknown error" << std::endl;
    }
    return nullptr;
}

// A serializer or a writer that raises refuses the save: logged and told, never thrown at the caller.
template <typename Save> bool guardedSave(std::string* failure, Save save) {
    std::string reason = "unknown error";
    try {
        return save();
    } catch (const std::exception& error) {
        reason = ostrel::system_error_text::textOf(error);
    } catch (...) {
    }
    ostrel::log << ostrel::ERROR << "Error saving resource: " << reason << std::endl;
    tell(failure, reason);
    return false;
}

} // namespace

ResourceService::ResourceService(ResourceRepository& repository) : repository(repository) {}

ResourceService::~ResourceService() = default;

std::unique_ptr<ResourceDTO> ResourceService::load(ResourceParser& parser, const std::string& path,
                                                   LoadProgress* progress) {
    return guardedLoad(path, [&]() -> std::unique_ptr<ResourceDTO> {
        DocumentRead read = nullptr;
        if (parser.readsOpenedFiles()) {
            // The reader reads the opened file itself, to map it rather than read it through a stream.
            return loadOpened(parser, ReadableFile(path), path, progress);
        } else {
            std::string why;
            std::unique_ptr<std::istream> stream = repository.load(path, &why);
            read = stream ? readStream(parser, *stream, repository.getSize(path), progress)
                          : DocumentRead::unopenedFile(std::move(why));
        }
        return handleOf(path, std::move(read), progress);
    });
}

std::unique_ptr<ResourceDTO> ResourceService::loadOpened(ResourceParser& parser, const ReadableFile& file,
                                                         const std::string& path, LoadProgress* progress) {
    return guardedLoad(path, [&]() -> std::unique_ptr<ResourceDTO> {
        if (parser.readsOpenedFiles()) {
            return handleOf(path, parser.readOpened(file, progress), progress);
        }
        std::unique_ptr<std::istream> stream;
        if (const ReadResult opened = ostrel::file_reading::streamOf(file, path, stream); !opened.ok()) {
            return handleOf(path, DocumentRead::unopenedFile(opened.reason()), progress);
        }
        return handleOf(path, readStream(parser, *stream, file.size(), progress), progress);
    });
}

DocumentRead ResourceService::readStream(ResourceParser& parser, std::istream& stream, std::int64_t size,
                                         LoadProgress* progress) {
    if (progress != nullptr) {
        ProgressReading reading(stream, *progress, size < 0 ? 0 : static_cast<std::uint64_t>(size));
        return parser.read(stream, static_cast<std::uint64_t>(size));
    }
    return parser.read(stream, static_cast<std::uint64_t>(size));
}

std::unique_ptr<ResourceDTO> ResourceService::handleOf(const std::string& path, DocumentRead read,
                                                       LoadProgress* progress) {
    if (read.unopened()) {
        // The file vanished behind the studio's back, or something that is not a file took its name: the user is told
        // which.
        std::unique_ptr<ResourceDTO> refused = notLoaded(read.reason());
        refused->unopened = true;
        return refused;
    }
    if (progress != nullptr && progress->isCancelled()) {
        // A reader that took the cancellation for a read error gave what it had: not wanted.
        ostrel::log << ostrel::INFO << "Loading of " << path << " cancelled." << std::endl;
        return nullptr;
    }
    if (read.failed()) {
        // Not read, which says nothing of what the file holds: the user is told why, never that it is damaged.
        std::unique_ptr<ResourceDTO> failed = notLoaded(read.reason());
        failed->failed = true;
        return failed;
    }
    if (read.refused()) {
        // The reader's own line says what was wrong but not in which file: its stream has no name.
        if (read.reason().empty()) {
            ostrel::log << ostrel::WARNING << "The file " << path << " was not read." << std::endl;
        } else {
            ostrel::log << ostrel::WARNING << "The file " << path << " was not read: " << read.reason() << std::endl;
        }
        auto refused = std::make_unique<ResourceDTO>();
        refused->refusal = read.reason();
        return refused;
    }
    return std::make_unique<ResourceDTO>(std::shared_ptr<Resource>(read.take()));
}

bool ResourceService::save(ResourceSerializer& serializer, const std::string& path, const ResourceDTO& resourceDTO,
                           std::string* failure, const ostrel::file_writing::Guard& guard) {
    return guardedSave(failure, [&] {
        if (!resourceDTO.resource) {
            ostrel::log << ostrel::ERROR << "Error saving resource: no document to write to " << path << std::endl;
            tell(failure, "there is no document to write");
            return false;
        }
        const std::vector<char> bytes = serializer.serialize(*resourceDTO.resource);
        if (debugEnabled()) {
            ostrel::log << ostrel::DEBUG << "Serialized data:" << std::endl;
            ostrel::log << ostrel::DEBUG << textOf(dumpOf(serializer, *resourceDTO.resource, bytes)) << std::endl;
        }
        const ostrel::file_writing::Access access = accessFor(*resourceDTO.resource);
        return written(path, failure, repository.save(path, bytes, access, guard));
    });
}

bool ResourceService::create(ResourceSerializer& serializer, const std::string& path, std::string* failure) {
    return guardedSave(failure, [&] {
        const std::vector<char> bytes = serializer.serialize();
        if (debugEnabled()) {
            ostrel::log << ostrel::DEBUG << "Serialized new data:" << std::endl;
            ostrel::log << ostrel::DEBUG << textOf(bytes) << std::endl;
        }
        const ostrel::file_writing::Access access = accessFor(serializer);
        return written(path, failure, repository.create(path, bytes, access));
    });
}

bool ResourceService::create(ResourceSerializer& serializer, const std::string& path, const Resource& document,
                             std::string* failure) {
    return guardedSave(failure, [&] {
        const std::vector<char> bytes = serializer.serialize(document);
        if (debugEnabled()) {
            ostrel::log << ostrel::DEBUG << "Serialized new data:" << std::endl;
            ostrel::log << ostrel::DEBUG << textOf(dumpOf(serializer, document, bytes)) << std::endl;
        }
        return written(path, failure, repository.create(path, bytes, accessFor(document)));
    });
}

bool ResourceService::duplicate(const std::string& sourcePath, const std::string& path, std::string* failure) {
    return written(path, failure, repository.createCopy(sourcePath, path));
}

bool ResourceService::written(const std::string& path, std::string* failure, const WriteResult& result) {
    if (result.refused()) {
        ostrel::log << ostrel::ERROR << "Error saving resource: " << result.reason() << "." << std::endl;
    } else if (result.failed()) {
        ostrel::log << ostrel::ERROR << "Error saving resource: could not write " << path << ": " << result.reason()
                    << std::endl;
    }
    if (!result.ok()) {
        tell(failure, result.reason());
    }
    return result.ok();
}
