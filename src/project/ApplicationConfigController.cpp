#include "project/ApplicationConfigController.h"

#include <exception>
#include <functional>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "core/Logger.h"
#include "core/SystemErrorText.h"
#include "core/files/ContentDigest.h"
#include "core/files/DiskEntries.h"
#include "core/files/FileReading.h"
#include "core/files/FileWriting.h"
#include "core/files/PathText.h"
#include "core/files/ReadableFile.h"
#include "core/files/StudioPlaces.h"
#include "project/ResourceService.h"

namespace {

const char* const APPLICATION_NAME = "OstrelStudio";
const char* const CONFIG_FILE_NAME = "app_cfg.yml";

std::string defaultConfigPath() {
    try {
        return ostrel::path_text::joinPaths({ostrel::studio_places::getConfigPath(APPLICATION_NAME), CONFIG_FILE_NAME});
    } catch (const std::exception& error) {
        ostrel::log << ostrel::WARNING << "No folder for the studio's settings ("
                    << ostrel::system_error_text::textOf(error) << "); using the working folder" << std::endl;
        return CONFIG_FILE_NAME;
    }
}

// Beside the executable, where an older studio kept its settings; empty when the executable cannot be located.
std::string defaultLegacyPath() {
    try {
        return ostrel::path_text::joinPaths({ostrel::studio_places::getExePath(), CONFIG_FILE_NAME});
    } catch (const std::exception&) {
        return {};
    }
}

std::unique_ptr<ApplicationConfig> copyOf(const ApplicationConfig& source) {
    auto copy = std::make_unique<ApplicationConfig>();
    copy->projects = source.projects;
    copy->tokenId = source.tokenId;
    copy->darkMode = source.darkMode;
    copy->deviceNames = source.deviceNames;
    copy->buildService = source.buildService;
    return copy;
}

// A write of the user's own file, which a dotfile manager may have made a link: the links at its name are followed,
// and `write` replaces the file they lead to beside itself, so that the links stay. Refused, naming the link, when
// they lead nowhere or round in a loop.
WriteResult throughLinks(const std::string& path, const std::function<WriteResult(const std::string& target)>& write) {
    std::string target;
    if (const EntryResult followed = ostrel::disk_entries::followLinks(path, target); !followed.ok()) {
        return WriteResult::refusal(followed.reason());
    }
    return write(target);
}

// Owner-only once written, whatever the file kept; a WARNING when that cannot be done.
void keepToOwner(const std::string& path) {
    if (const EntryResult restricted = ostrel::disk_entries::restrictToOwner(path); !restricted.ok()) {
        ostrel::log << ostrel::WARNING << "Could not restrict permissions on " << path << ": " << restricted.reason()
                    << std::endl;
    }
}

} // namespace

ApplicationConfigController::ApplicationConfigController(ResourceService& resourceService)
    : ApplicationConfigController(resourceService, defaultConfigPath(), defaultLegacyPath()) {}

ApplicationConfigController::ApplicationConfigController(ResourceService& resourceService, std::string configPath,
                                                         std::string legacyPath)
    : configPath(std::move(configPath)), resourceService(resourceService), legacyPath(std::move(legacyPath)) {
    // The migration needs neither reader nor writer; it runs before they exist.
    migrateLegacyConfig();
    parser = std::make_unique<ApplicationConfigParser>();
    serializer = std::make_unique<ApplicationConfigSerializer>();
}

ApplicationConfigController::~ApplicationConfigController() = default;

void ApplicationConfigController::migrateLegacyConfig() {
    bool there = false;
    if (const EntryResult looked = ostrel::disk_entries::pathExists(configPath, there); !looked.ok()) {
        notMigrated(looked.message());
        return;
    }
    if (there || legacyPath.empty() || legacyPath == configPath) {
        return;
    }
    if (const EntryResult looked = ostrel::disk_entries::pathExists(legacyPath, there); !looked.ok() || !there) {
        if (!looked.ok()) {
            notMigrated(looked.message());
        }
        return;
    }
    ostrel::log << ostrel::INFO << "Migrating settings from " << legacyPath << " to " << configPath << std::endl;
    // Owner-only from the moment the copy exists: the file may hold the build token. A link at the settings' name is
    // followed; one to nowhere is not made a file through.
    const WriteResult copied = throughLinks(configPath, [&](const std::string& target) {
        WriteResult result =
            ostrel::file_writing::copyFile(legacyPath, target, ostrel::file_writing::Access::OwnerOnly);
        if (result.ok() && exists(target)) {
            keepToOwner(target);
        }
        return result;
    });
    if (!copied.ok()) {
        notMigrated(copied.reason());
    }
}

void ApplicationConfigController::notMigrated(const std::string& reason) {
    ostrel::log << ostrel::WARNING << "Could not migrate settings: " << reason << " -- starting from defaults"
                << std::endl;
    // Told at the first load: the defaults the studio starts from would otherwise hide the user's old settings.
    migrationProblem = "The studio's settings could not be moved from " + legacyPath + " to " + configPath + ": " +
                       reason + ". The studio starts from the default settings; " + legacyPath + " is left as it is.";
}

void ApplicationConfigController::load() {
    readSettings();
    if (!migrationProblem.empty()) {
        problem = migrationProblem + (problem.empty() ? "" : " " + problem);
        migrationProblem.clear();
    }
}

void ApplicationConfigController::readSettings() {
    problem.clear();
    if (const std::string fault = linkFault(configPath); !fault.empty()) {
        // Nothing to read there, and nothing is made through the link: the user is told where it leads.
        config = std::make_unique<ApplicationConfig>();
        backupPending = false;
        problem = "The studio's settings cannot be read or saved: " + fault +
                  ". The studio starts from the default settings, and changed settings are not saved until the link "
                  "leads to a file.";
        ostrel::log << ostrel::ERROR << problem << std::endl;
        return;
    }
    // Nothing there yet: the default file is not made over one another program makes meanwhile.
    known = FileLooks::lookAt(configPath);
    if (!exists(configPath)) {
        ostrel::log << ostrel::DEBUG << "Studio config not found! Creating default." << std::endl;
        if (!write(ApplicationConfig()) && writeRefused) {
            // A link to nowhere at the file's name: nothing is read, and every save will be refused as this one.
            problem = "The studio's settings could not be made: " + savingProblem +
                      ". The studio starts from the default settings, and changed settings are not saved.";
            ostrel::log << ostrel::ERROR << problem << std::endl;
        }
        // A file another program made meanwhile is read below, as any other.
        metChange = false;
    }
    ostrel::log << ostrel::DEBUG << "Loading studio config." << std::endl;
    // What is read is the file as it was opened: its status then, and the bytes it held, taken before they are read.
    const ReadableFile file(configPath);
    std::unique_ptr<ResourceDTO> dto;
    if (file.isOpen()) {
        known = FileLooks::ofDocument(configPath, *file.stamp(), file.stampTakenAt(),
                                      [&file] { return ostrel::content_digest::ofOpenFile(file.descriptor()); });
        dto = resourceService.loadOpened(*parser, file, configPath);
    } else {
        known = FileLooks::lookAt(configPath);
        dto = resourceService.load(*parser, configPath);
    }
    const auto* read = dto ? dynamic_cast<const ApplicationConfig*>(dto->resource.get()) : nullptr;
    if (read != nullptr) {
        config = copyOf(*read);
        backupPending = false;
        ostrel::log << ostrel::DEBUG << "Studio config loaded." << std::endl;
        return;
    }
    config = std::make_unique<ApplicationConfig>();
    if (!exists(configPath)) {
        // Nothing there to lose: the default file could not be written (already logged).
        return;
    }
    backupPending = true;
    // What the defaults mean to the user: no project reopened, no build token, units under their first names.
    const std::string defaults = "the studio starts from the default settings: no project is reopened, there is no "
                                 "build token, and units take new names.";
    if (keepUnreadableFile()) {
        problem = "The studio's settings " + configPath + " could not be read. The file was kept as " +
                  getBackupPath() + ", and " + defaults;
    } else {
        problem = "The studio's settings " + configPath +
                  " could not be read, nor kept as a backup. The file is left " + "as it is, and " + defaults +
                  " Changed settings are not saved over it.";
        if (!backupProblem.empty()) {
            problem += " The backup was not made: " + backupProblem + ".";
        }
    }
    ostrel::log << ostrel::ERROR << problem << std::endl;
}

bool ApplicationConfigController::save() {
    savingProblem.clear();
    metChange = false;
    if (!config) {
        ostrel::log << ostrel::ERROR << "Error saving resource: the studio's settings were never loaded" << std::endl;
        savingProblem = "the settings were never read";
        return false;
    }
    if (!stillAsKnown()) {
        changedMeanwhile();
        return false;
    }
    if (backupPending && exists(configPath) && !keepUnreadableFile()) {
        ostrel::log << ostrel::ERROR << "The studio's settings are not saved: " << configPath
                    << " could not be read nor kept as " << getBackupPath() << ", and saving would lose it."
                    << std::endl;
        savingProblem =
            "the file there could not be read nor kept as " + getBackupPath() + ", and saving would lose it";
        return false;
    }
    backupPending = false;
    if (write(*copyOf(*config))) {
        return true;
    }
    if (metChange) {
        changedMeanwhile();
    }
    return false;
}

bool ApplicationConfigController::stillAsKnown() const {
    if (known.path.empty()) {
        return true;
    }
    // Nothing there now (removed, or a link that leads nowhere): the save writes over no one's settings, and the
    // links at the name decide whether it can be made.
    const FileLooks::Look now = FileLooks::lookAt(configPath);
    return (now.known && !now.stamp) || known.stillHeld(now);
}

void ApplicationConfigController::changedMeanwhile() {
    ostrel::log << ostrel::WARNING << "The studio's settings are not saved: another program changed " << configPath
                << " after the studio read it. It is read again." << std::endl;
    readSettings();
    metChange = true;
    savingProblem = "another program changed the file after the studio read it";
}

std::string ApplicationConfigController::linkFault(const std::string& path) const {
    std::string target;
    const EntryResult followed = ostrel::disk_entries::followLinks(path, target);
    return followed.reason();
}

bool ApplicationConfigController::exists(const std::string& path) const {
    bool there = false;
    if (const EntryResult looked = ostrel::disk_entries::pathExists(path, there); !looked.ok()) {
        // Taken as present, so that a file that cannot be checked is never written over as if it were missing.
        ostrel::log << ostrel::WARNING << "Cannot check " << path << ": " << looked.message() << std::endl;
        return true;
    }
    return there;
}

bool ApplicationConfigController::write(const ApplicationConfig& content) {
    writeRefused = false;
    try {
        const std::vector<char> bytes = serializer->serialize(content);
        std::string written = configPath;
        FileLooks::Look writtenAs;
        // Looked at again once the new content is on disk, just before it takes the file's name.
        const ostrel::file_writing::Guard guard{[this]() -> std::string {
                                                    if (stillAsKnown()) {
                                                        return {};
                                                    }
                                                    metChange = true;
                                                    return "another program changed " + configPath;
                                                },
                                                &writtenAs};
        const WriteResult result = throughLinks(configPath, [&](const std::string& target) {
            written = target;
            WriteResult answer =
                ostrel::file_writing::writeFile(target, bytes, ostrel::file_writing::Access::OwnerOnly, guard);
            if (answer.ok()) {
                keepToOwner(target);
            }
            return answer;
        });
        if (result.ok()) {
            known = std::move(writtenAs);
            return true;
        }
        if (metChange) {
            return false; // the caller reads the file anew and says why
        }
        if (result.refused()) {
            // A link that leads nowhere or round in a loop, or something swapped in at the name meanwhile.
            ostrel::log << ostrel::ERROR << "Error saving resource: " << result.reason() << "." << std::endl;
            writeRefused = true;
            savingProblem = result.reason();
        } else {
            tellFailure(written, result);
        }
    } catch (const std::exception& error) {
        ostrel::log << ostrel::ERROR << "Error saving resource: " << ostrel::system_error_text::textOf(error)
                    << std::endl;
        savingProblem = ostrel::system_error_text::textOf(error);
    }
    return false;
}

void ApplicationConfigController::tellFailure(const std::string& written, const WriteResult& result) {
    // The file a link leads to is replaced beside itself: when its folder refuses, the folder is what to name.
    const std::string folder = ostrel::path_text::getParentPath(written);
    const std::error_code code = result.code();
    const bool folderRefused = (code == std::errc::permission_denied || code == std::errc::operation_not_permitted ||
                                code == std::errc::read_only_file_system) &&
                               !ostrel::file_writing::mayWrite(folder.empty() ? "." : folder);
    const std::string why =
        folderRefused ? "the folder " + (folder.empty() ? "." : folder) + " cannot be written (" + result.reason() + ")"
                      : result.reason();
    const bool throughLink = written != configPath;
    ostrel::log << ostrel::ERROR << "Error saving resource: could not write " << written
                << (throughLink ? " (where the link " + configPath + " leads)" : std::string()) << ": " << why
                << std::endl;
    if (!throughLink) {
        savingProblem = why;
    } else if (folderRefused) {
        savingProblem = "it is a link to " + written + ", and " + why;
    } else {
        savingProblem = "it is a link to " + written + ", which could not be written: " + why;
    }
}

bool ApplicationConfigController::hasFile() const {
    std::int64_t size = -1;
    return ostrel::file_reading::measure(configPath, size).ok();
}

bool ApplicationConfigController::keepUnreadableFile() {
    // Only a file can be kept: the copy would "succeed" on a folder without copying anything.
    if (!hasFile()) {
        return false;
    }
    backupProblem.clear();
    const WriteResult kept = throughLinks(getBackupPath(), [&](const std::string& target) {
        return ostrel::file_writing::copyFile(configPath, target, ostrel::file_writing::Access::OwnerOnly);
    });
    if (!kept.ok()) {
        ostrel::log << ostrel::ERROR << "Could not keep " << configPath << " as " << getBackupPath() << ": "
                    << kept.reason() << std::endl;
        backupProblem = kept.reason();
        return false;
    }
    backupPending = false;
    return true;
}
