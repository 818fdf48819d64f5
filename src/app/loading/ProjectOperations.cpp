#include "app/loading/ProjectOperations.h"

#include <exception>

#include "app/DocumentOpener.h"
#include "app/NavigationService.h"
#include "core/Logger.h"
#include "project/ProjectService.h"
#include "project/RefusalText.h"
#include "ui/AssetManager.h"
#include "ui/MessageKind.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

ProjectOperations::ProjectOperations(AssetManager& window, NavigationService& navigation,
                                     ProjectService& projectService, UIGraphicsAccesoryBuilder& uiBuilder)
    : window(window), navigation(navigation), projectService(projectService), uiBuilder(uiBuilder) {}

// A disk part still under way ends on its looking thread; its answer is dropped with its line.
ProjectOperations::~ProjectOperations() = default;

bool ProjectOperations::underWay(const std::string& project) const {
    const auto line = lines.find(project);
    return line != lines.end() && (line->second.busy || !line->second.waiting.empty());
}

void ProjectOperations::queue(const std::string& project, std::function<bool(Erased&)> begin) {
    lines[project].waiting.push_back(std::move(begin));
    next(project);
}

void ProjectOperations::next(const std::string& project) {
    // Lines are never erased: a line's looks may be answering as it asks for the next one.
    Line& line = lines[project];
    while (!line.busy && !line.waiting.empty()) {
        std::function<bool(Erased&)> begin = std::move(line.waiting.front());
        line.waiting.pop_front();
        Erased started;
        if (!begin(started)) {
            continue; // ended on the window's thread
        }
        line.busy = true;
        line.current = std::move(started);
        line.noted = false;
        const std::uint64_t round = ++line.round;
        // A project closed and opened again under its name, or renamed, looks on a thread of its own. The looks let
        // go are kept: this may run within their answer.
        LookingThread& looking = projectService.lookingThread(project);
        if (!line.looks || !line.looks->postsTo(looking)) {
            if (line.looks) {
                line.formerLooks.push_back(std::move(line.looks));
            }
            line.looks = std::make_unique<BesideWindow<bool>>(window, looking);
        }
        noteLater(project, round);
        // A disk that answers at once (a look run inline) ends the operation, and starts the next, before this returns.
        line.looks->ask(
            [disk = line.current.disk, project] {
                try {
                    disk();
                } catch (const std::exception& error) {
                    ostrel::log << ostrel::ERROR << "An operation on the project " << quotedName(project)
                                << " failed: " << error.what() << std::endl;
                } catch (...) {
                    ostrel::log << ostrel::ERROR << "An operation on the project " << quotedName(project) << " failed."
                                << std::endl;
                }
                return true;
            },
            [this, project](bool) { finish(project); });
    }
}

void ProjectOperations::finish(const std::string& project) {
    Line& line = lines[project];
    Erased done = std::move(line.current);
    line.current = Erased{};
    line.busy = false;
    ++line.round;
    const bool noted = line.noted;
    const std::weak_ptr<TabBase> page = line.page;
    line.noted = false;
    line.page.reset();

    Ending ending;
    if (noted) {
        const bool ours = navigation.isWaitingPage(page);
        ending.elsewhere = !(ours && navigation.waitingInSight());
        if (ours && ending.elsewhere) {
            navigation.dropWaiting(); // left behind: let go where it stands
        }
    }
    if (done.done()) {
        done.end(ending);
    } else {
        const std::string text = "An operation on the project " + quotedName(project) +
                                 " could not be done: an error came up while its files were looked at. Nothing "
                                 "more was changed.";
        uiBuilder.showMessage(MessageKind::Error, "Not done", text);
    }
    // The operation showed nothing in the note's place: the page shown before it comes back.
    if (noted && navigation.isWaitingPage(page)) {
        navigation.dropWaiting();
    }
    next(project);
}

void ProjectOperations::noteLater(const std::string& project, std::uint64_t round) {
    window.executeAfter(static_cast<int>(BesideWindow<bool>::kPatience.count()), lifetime, [this, project, round] {
        Line& line = lines[project];
        if (!line.busy || line.round != round) {
            return;
        }
        const Note& note = line.current.note;
        if (note.page.empty()) {
            return; // nothing the user asked for waits
        }
        const std::string text = "The disk of " + note.folder + DocumentOpener::kStalledNote + note.text;
        ostrel::log << ostrel::WARNING << text << std::endl;
        if (navigation.showWaiting(note.page, text)) {
            line.noted = true;
            line.page = navigation.waitingPage();
        }
    });
}
