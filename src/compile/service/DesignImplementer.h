#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/ProjectSpec.h"

// What a build back end reports to the project tab.
struct ImplementationStatus {
    // 0 idle, 1 queued, 2 building, 3 finished, 4 cancelling (set by the controller only), 5 cancelled, 6 failed.
    std::int32_t state = 0;
    // Percent of the build; 100 when finished; -1 when the service's status could not be read.
    double progress = 0.0;
    std::string message;
};

// A build back end. The project tab's controller makes one per build, calls start() once, then update() and
// getStatus() periodically while the state is 1 or 2, and on Cancel stop(), after which the status is the build's
// last; all on the GUI thread. A back end that asks another machine answers start() and stop() later: while
// answerPending(), the controller calls update() again a moment later until the answer has been taken in.
class DesignImplementer {
public:
    // The spec is shared read-only with the project's cache; none stands for an empty spec.
    explicit DesignImplementer(std::shared_ptr<const ProjectSpec> projectSpec)
        : projectSpec(projectSpec ? std::move(projectSpec) : std::make_shared<const ProjectSpec>()) {}
    virtual ~DesignImplementer() = default;

    DesignImplementer(const DesignImplementer&) = delete;
    DesignImplementer& operator=(const DesignImplementer&) = delete;

    // The files outside the project folder (as path_text::resolvedPath gives them) that the user agreed
    // this build may read and send; any other file outside the project stops the build. Set before start().
    void allowSourcesOutsideProject(std::vector<std::string> files) { allowedOutsideSources = std::move(files); }

    virtual void start() = 0;
    virtual void stop() = 0;
    // What the page says between the Cancel press and the answer to stop(): what is done, and what follows should the
    // back end not answer.
    virtual std::string cancellingMessage() const { return "The build is being cancelled."; }
    virtual void resume() {}
    virtual void pause() {}
    virtual void update() {}
    // Whether start() or stop() waits on the back end's answer, or a final answer is still being taken in (a result
    // being kept): until update() has taken it in, getStatus() gives the status from before.
    virtual bool answerPending() const { return false; }
    virtual ImplementationStatus getStatus() { return status; }

protected:
    std::shared_ptr<const ProjectSpec> projectSpec; // never null
    ImplementationStatus status;
    std::vector<std::string> allowedOutsideSources;
};
