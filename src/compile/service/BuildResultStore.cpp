#include "compile/service/BuildResultStore.h"

#include "compile/service/ZipFile.h"
#include "core/Logger.h"
#include "core/SystemErrorText.h"
#include "model/resources/BuildLayout.h"

#include <map>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

// The result's entries in the scratch folder: the archive as received, the build unpacked from it, and the previous
// build while the new one is swapped in.
constexpr const char* receivedArchiveName = "build.zip";
constexpr const char* unpackedBuildName = "build.new";
constexpr const char* previousBuildName = "build.old";

// A result that is kept nowhere: why, for the user.
class ResultNotKept : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

BuildResultStore::Outcome BuildResultStore::store(const std::string& payload) {
    const std::string notKept = std::string(resultNotKept) + "the result was not kept: ";
    // The folder may have gone while the service built: it is not made again for the result.
    if (const std::string problem = folders.problem(); !problem.empty()) {
        ostrel::log << ostrel::ERROR << "Build result not kept: " << problem << std::endl;
        return {false, false, notKept + problem};
    }
    std::string reason;
    bool archiveRefused = false;
    try {
        // Every file and folder below is made new, without following a link: one planted while the service built
        // cannot lead the result anywhere else. Nor can the project folder itself, moved away and replaced: the
        // result goes only to the folder the build started in, and only while it is still the project's.
        const ConfinedFolder& project = folders.project();
        if (const std::string moved = folders.moved(); !moved.empty()) {
            throw ResultNotKept(moved);
        }
        const ConfinedFolder scratch = folders.scratch();
        scratch.removeLeftover(receivedArchiveName);
        scratch.createFile(receivedArchiveName, payload);
        std::map<std::string, std::vector<char>> files = ZipFile::extractFilesFromBytes(
            payload, scratch.pathOf(receivedArchiveName), {build_layout::IMAGE, build_layout::INTERFACE});
        auto image = files.find(build_layout::IMAGE);
        if (image == files.end() || image->second.empty()) {
            throw ZipFile::Error(std::string("The received build holds no device image: its entry \"") +
                                 build_layout::IMAGE + (image == files.end() ? "\" is missing." : "\" is empty."));
        }

        // Unpack beside the build folder and swap it in only once everything is written.
        scratch.removeLeftover(unpackedBuildName);
        const ConfinedFolder newBuild = scratch.createFolder(unpackedBuildName);
        for (const auto& [name, content] : files) {
            newBuild.createFile(name, std::string_view(content.data(), content.size()));
        }
        replaceBuildFolder(project, scratch);
    } catch (const ZipFile::Error& error) {
        reason = ostrel::system_error_text::textOf(error);
        archiveRefused = true;
    } catch (const ResultNotKept& error) {
        reason = notKept + ostrel::system_error_text::textOf(error);
    } catch (const BuildFolders::OutsideProject& error) {
        reason = notKept + folders.leadsOutside(error.path);
    } catch (const ConfinedFolder::Refused& error) {
        reason = notKept + ostrel::system_error_text::textOf(error) + " Remove it and build again.";
    } catch (const std::system_error& error) {
        reason = std::string(resultNotKept) +
                 "the result could not be stored: " + ostrel::system_error_text::textOf(error) + ".";
    } catch (const std::exception& error) {
        ostrel::log << ostrel::ERROR
                    << "Build result refused, previous build kept: " << ostrel::system_error_text::textOf(error)
                    << std::endl;
        return {};
    }
    if (!reason.empty()) {
        ostrel::log << ostrel::ERROR << "Build result refused, previous build kept: " << reason << std::endl;
        return {false, archiveRefused, reason};
    }
    return {true, false, {}};
}

void BuildResultStore::replaceBuildFolder(const ConfinedFolder& project, const ConfinedFolder& scratch) {
    // A build folder that leads elsewhere is not replaced: named, rather than swapped for a folder of our own.
    folders.pathBelow(build_layout::BUILD_FOLDER);
    scratch.removeLeftover(previousBuildName);
    const bool hadBuild = project.has(build_layout::BUILD_FOLDER);
    if (hadBuild) {
        project.move(build_layout::BUILD_FOLDER, scratch, previousBuildName);
    }
    try {
        scratch.move(unpackedBuildName, project, build_layout::BUILD_FOLDER);
    } catch (const std::exception&) {
        try {
            if (hadBuild) {
                scratch.move(previousBuildName, project, build_layout::BUILD_FOLDER);
            }
        } catch (const std::exception& error) {
            ostrel::log << ostrel::ERROR << "The previous build remains in " << scratch.pathOf(previousBuildName)
                        << ": " << ostrel::system_error_text::textOf(error) << std::endl;
        }
        throw;
    }
    if (hadBuild) {
        try {
            scratch.removeAll(previousBuildName);
        } catch (const std::exception& error) {
            ostrel::log << ostrel::WARNING << "Could not remove the previous build from "
                        << scratch.pathOf(previousBuildName) << ": " << ostrel::system_error_text::textOf(error)
                        << std::endl;
        }
    }
}
