#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/BesideWindow.h"
#include "core/LifetimeGuard.h"

class AssetManager;
class NavigationService;
class ProjectService;
class TabBase;
class UIGraphicsAccesoryBuilder;

// The user's operations on a project's files (a new resource, a copy, a rename, a removal; the project's opening,
// rename and removal), their disk part beside the window on the project's looking thread (see BesideWindow) and what
// they change in the registry, the explorer and the tabs on the window's thread once it has answered. One project's run
// one at a time, in the order they were asked, each starting once those before it have ended, so that each starts from
// what the last one left; another project's never wait for them.
//
// While a disk part has not answered for BesideWindow's patience, the page of what it works on shows as a loading page
// saying that the disk does not answer and what is done once it does (see NavigationService::showWaiting): the user
// sees why nothing happens yet where they look. Once it answers, the operation shows what it shows as ever, and the
// page shown before comes back if it shows nothing; a user who went elsewhere meanwhile is left there (see Ending).
class ProjectOperations {
public:
    // Where an operation's note shows while its disk does not answer: the path of the page (a resource, a kind folder,
    // a project) and its words, "The disk of <folder> does not answer: <text>". None shows without a page (an
    // operation the user did not ask for).
    struct Note {
        std::vector<std::string> page;
        std::string folder;
        std::string text;
    };
    // An operation's part beside the window: its disk job, which shares or copies all it uses and touches nothing the
    // window may let go, and the note shown while it has not answered.
    template <class Answer> struct Step {
        std::function<Answer()> disk;
        Note note;
    };
    // How the wait ended for the user: `elsewhere` once the note was shown and the user has gone to another page
    // since, where the operation leaves them.
    struct Ending {
        bool elsewhere = false;
    };

    ProjectOperations(AssetManager& window, NavigationService& navigation, ProjectService& projectService,
                      UIGraphicsAccesoryBuilder& uiBuilder);
    ~ProjectOperations();

    ProjectOperations(const ProjectOperations&) = delete;
    ProjectOperations& operator=(const ProjectOperations&) = delete;

    // Asks for an operation on the project of that name (or of the name a project not yet open will have). `start`
    // runs on the window's thread once those asked before on the project have ended; it gives the step to run beside
    // the window, or none when the operation ends there (a refusal told at once). `end` takes the step's answer on the
    // window's thread.
    template <class Answer>
    void run(const std::string& project, std::function<std::optional<Step<Answer>>()> start,
             std::function<void(Answer, Ending)> end) {
        queue(project, [start = std::move(start), end = std::move(end)](Erased& erased) {
            std::optional<Step<Answer>> step = start();
            if (!step) {
                return false;
            }
            auto answer = std::make_shared<std::optional<Answer>>();
            erased.disk = [disk = std::move(step->disk), answer] { *answer = disk(); };
            erased.end = [end, answer](Ending ending) {
                if (*answer) {
                    end(std::move(**answer), ending);
                }
            };
            erased.done = [answer] { return answer->has_value(); };
            erased.note = std::move(step->note);
            return true;
        });
    }

    // Whether an operation on the project has been asked for and has not ended.
    bool underWay(const std::string& project) const;

private:
    // An operation once started, its answer's type hidden.
    struct Erased {
        std::function<void()> disk;
        std::function<void(Ending)> end;
        std::function<bool()> done;
        Note note;
    };
    // One project's operations.
    struct Line {
        std::deque<std::function<bool(Erased&)>> waiting;
        std::unique_ptr<BesideWindow<bool>> looks;
        // Looks on a thread the project no longer has, each answered.
        std::vector<std::unique_ptr<BesideWindow<bool>>> formerLooks;
        bool busy = false;
        Erased current;
        // Moves on with each operation started: a note due for an earlier one is not shown.
        std::uint64_t round = 0;
        bool noted = false;
        std::weak_ptr<TabBase> page;
    };

    void queue(const std::string& project, std::function<bool(Erased&)> begin);
    // Starts the project's next operation unless one is under way.
    void next(const std::string& project);
    void finish(const std::string& project);
    void noteLater(const std::string& project, std::uint64_t round);

    AssetManager& window;
    NavigationService& navigation;
    ProjectService& projectService;
    UIGraphicsAccesoryBuilder& uiBuilder;
    std::map<std::string, Line> lines;
    // Last: a note still due finds the operations gone.
    LifetimeGuard lifetime;
};
