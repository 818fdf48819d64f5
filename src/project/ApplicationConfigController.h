#pragma once

#include <memory>
#include <string>

#include "core/files/FileLooks.h"
#include "model/files/ApplicationConfigParser.h"
#include "model/files/ApplicationConfigSerializer.h"
#include "model/resources/ApplicationConfig.h"

class ResourceService;
class WriteResult;

// Owns the per-user settings file "app_cfg.yml" and the one current configuration of the running studio. Holders
// change `config` in place and call `save()`.
//
// The file holds the build token, so it is readable by its owner only from the moment it exists: the default file
// of the first start, a file migrated from beside the executable and every saved file are all created with mode 0600
// and renamed into place. A file that cannot be read is kept as "app_cfg.yml.bak" before anything overwrites it.
// The folder is the user's own, and dotfile managers make its files links: a symbolic link at either name is
// followed, and the file it leads to is replaced atomically beside itself, so that the link stays. A link that leads
// nowhere or round in a loop is neither followed nor replaced, and the user is told where it leads.
//
// Another program may write the file while the studio runs (a dotfile manager, a second studio, the user's editor). A
// save never writes over a change it did not read: the file is looked at before the write and again just before the
// new file takes its name, its bytes compared where its status cannot tell (a write of the same length within the
// disk's clock tick). Where it changed, nothing is written and the file is read anew: the studio then holds the
// settings the file has, so that no later save undoes that change either, and the change that was not saved is made
// again by the user.
class ApplicationConfigController {
public:
    // The file "app_cfg.yml" in the per-user configuration folder "OstrelStudio"; a file left beside the executable
    // by an older studio is moved there at once.
    explicit ApplicationConfigController(ResourceService& resourceService);
    // The file at `configPath`, migrated from `legacyPath` (none when empty).
    ApplicationConfigController(ResourceService& resourceService, std::string configPath, std::string legacyPath);
    ~ApplicationConfigController();

    ApplicationConfigController(const ApplicationConfigController&) = delete;
    ApplicationConfigController& operator=(const ApplicationConfigController&) = delete;

    // Copies the legacy file to the configuration file when there is none yet; the legacy file is left as it is.
    // Runs at construction; running it again changes nothing once the file exists.
    void migrateLegacyConfig();
    // Makes sure the file exists, reads it and makes it the current configuration. A file that cannot be read is
    // kept as the backup file, an ERROR says so, and the studio goes on with the defaults; loadProblem() then says
    // so for the user, as it does for a legacy file that could not be migrated.
    void load();
    // What the last load() could not do, written for the user (a legacy file not migrated, the file unreadable, where
    // it was kept and what the studio goes on with); empty when the settings were read.
    const std::string& loadProblem() const { return problem; }
    // Rewrites the whole file from the current configuration, owner-only. False when it was not written: the write
    // failed, nothing was loaded yet, an unreadable file could not be backed up first (it is then left alone), or
    // another program changed the file since the studio last read or wrote it (it is then read anew: see
    // changedElsewhere).
    bool save();
    // Whether the last save() wrote nothing because another program had changed the file: `config` is then what the
    // file holds now, and loadProblem() says what could not be read of it.
    bool changedElsewhere() const { return metChange; }
    // Why the last save() wrote nothing, in the system's words where it gave them, naming the file a link at the
    // settings' name leads to and the folder that refused; empty after a save that wrote.
    const std::string& saveProblem() const { return savingProblem; }
    // Whether a file holding settings is at the settings' name, links followed: what a failed save() left as it was.
    bool hasFile() const;

    const std::string& getConfigPath() const { return configPath; }
    // Where an unreadable file is kept.
    std::string getBackupPath() const { return configPath + ".bak"; }

    // The current configuration; empty until the first `load()`.
    std::unique_ptr<ApplicationConfig> config;

private:
    void readSettings();
    // Logs why the legacy file was not copied and keeps it for the user, who is told at the next load().
    void notMigrated(const std::string& reason);
    bool exists(const std::string& path) const;
    // Why the links at the path's name cannot be followed to a file (they lead nowhere or round in a loop); empty
    // when they can, or when no link is there.
    std::string linkFault(const std::string& path) const;
    bool write(const ApplicationConfig& content);
    // Whether the file still holds what the studio last read or wrote (`known`), or nothing is there to write over;
    // may read its bytes.
    bool stillAsKnown() const;
    // Reads the file anew after another program's change met a save, and says why nothing was saved.
    void changedMeanwhile();
    // Logs and keeps for the user why the system did not let `written`, the settings' file or where their link
    // leads, be written.
    void tellFailure(const std::string& written, const WriteResult& result);
    bool keepUnreadableFile();

    std::string configPath;
    ResourceService& resourceService;
    std::unique_ptr<ApplicationConfigParser> parser;
    std::unique_ptr<ApplicationConfigSerializer> serializer;
    std::string legacyPath;
    // An unreadable file is still waiting to be backed up; it must not be overwritten until it is.
    bool backupPending = false;
    std::string problem;
    // Why the legacy file was not migrated, until load() tells it.
    std::string migrationProblem;
    std::string savingProblem;
    // The last write was refused for what stands at the file's name (a link to nowhere), not failed by the system.
    bool writeRefused = false;
    // Why the last attempt to keep an unreadable file as the backup made none.
    std::string backupProblem;
    // The file as the studio last read or wrote it (its status, and its bytes for where the status cannot tell); no
    // path before the first look.
    FileLooks::Look known;
    // The last save met another program's change.
    bool metChange = false;
};
