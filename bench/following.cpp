#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "app/BesideWindow.h"
#include "app/tabs/ProjectFilesLook.h"
#include "core/Logger.h"
#include "core/files/FileLooks.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/resources/BuildLayout.h"
#include "project/FolderFollower.h"
#include "project/ProjectReading.h"
#include "project/ProjectService.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"
#include "project/Workspace.h"

// What following a project of 2,000 circuits with its page shown costs the window's thread each second: the
// explorer's round over the kind folders and the page's look at the files its port use was counted from and at its
// last build. Before, both looked at the disk on the window's thread (`Before`: the same looks, made where they are
// asked); now the window copies what it asks about, the looking thread looks, and the window takes in the answers
// (`Beside`: only the window's own turns are timed, not its idle waits). Each round checks that nothing was found
// changed and that the build is up to date: a look that saw nothing would be fast and wrong.

namespace {

constexpr int kCircuits = 2000;
// The aim for the window's share of a second's following.
constexpr double kAimSeconds = 0.001;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using FolderRounds = std::vector<std::pair<FolderFollower::Round, std::vector<FolderFollower::Found>>>;

// The window's timer: functions due at their time, run by the window's turns.
class Window : public AssetManager {
public:
    void loadIcon(const std::string&, const std::string&, double) override {}
    void loadFont(const std::string&, const std::string&, int, int, bool) override {}
    void loadColor(const std::string&, const std::string&) override {}
    IconAsset* getIcon(const std::string&) const override { return nullptr; }
    FontAsset* getFont(const std::string&) const override { return nullptr; }
    ColorAsset* getColor(const std::string&) const override { return nullptr; }
    int getmPx() const override { return 1; }
    using AssetManager::executeAfter;
    void executeAfter(int milliseconds, std::weak_ptr<void> owner, std::function<void()> function) const override {
        queue.emplace(Clock::now() + std::chrono::milliseconds(milliseconds),
                      [owner = std::move(owner), function = std::move(function)] {
                          if (owner.lock()) {
                              function();
                          }
                      });
    }
    // Waits, untimed, for the next function to fall due, then runs it; its time is the window's.
    Clock::duration turn() const {
        if (queue.empty()) {
            return {};
        }
        const auto next = queue.begin();
        std::this_thread::sleep_until(next->first);
        std::function<void()> function = std::move(next->second);
        queue.erase(next);
        const Clock::time_point start = Clock::now();
        function();
        return Clock::now() - start;
    }

private:
    mutable std::multimap<Clock::time_point, std::function<void()>> queue;
};

struct Fixture {
    Fixture() {
        ostrel::log.setThreshold(ostrel::WARNING);
        folder = fs::temp_directory_path() / ("ostrel_bench_following_" + std::to_string(::getpid())) / "big";
        fs::create_directories(folder / "circuit");
        for (int c = 0; c < kCircuits; ++c) {
            std::ofstream(folder / "circuit" / ("sheet" + std::to_string(c) + ".yml"))
                << "is_main: false\nwidgets: []\n";
        }
        // A build newer than every circuit: the page lists and looks at each circuit to tell.
        const std::string image = build_layout::imagePath(folder.string());
        fs::create_directories(fs::path(image).parent_path());
        std::ofstream(image) << "image";
        const auto newer = fs::last_write_time(folder / "circuit" / "sheet0.yml") + std::chrono::hours(1);
        fs::last_write_time(image, newer);
        ok = service.loadProject(folder.string());
        // What the page counted its port use from: the circuit folder and every circuit.
        FileLooks counted;
        counted.add((folder / "circuit").string());
        for (int c = 0; c < kCircuits; ++c) {
            counted.add((folder / "circuit" / ("sheet" + std::to_string(c) + ".yml")).string());
        }
        asked = {"big", folder.string(), std::move(counted), std::nullopt, {}};
    }
    ~Fixture() { fs::remove_all(folder.parent_path()); }

    // Whether a round found what is there: nothing changed, the build up to date.
    bool sound(const ProjectFilesLook& page) const {
        return ok && told == 0 && !page.folderGone && !page.countedChanged && page.buildChecked &&
               page.lastBuildState == 0 &&
               service.getProject("big").resources.at("circuit").size() == static_cast<std::size_t>(kCircuits);
    }

    fs::path folder;
    std::shared_ptr<ProjectReading> reading = std::make_shared<ProjectReading>();
    ResourceService& resourceService = reading->resources();
    CircuitItemFactory& circuitFactory = reading->circuitItems();
    MonitorItemFactory& monitorFactory = reading->monitorItems();
    Workspace workspace;
    ProjectService service{workspace, reading};
    ProjectFilesLook::Asked asked;
    std::size_t told = 0;
    bool ok = false;
};

void report(benchmark::State& state, double windowSeconds, std::int64_t rounds) {
    const double perRound = rounds > 0 ? windowSeconds / static_cast<double>(rounds) : 0.0;
    state.counters["window_ms_per_second"] = perRound * 1000.0;
    state.counters["within_aim"] = perRound < kAimSeconds ? 1.0 : 0.0;
    state.counters["circuits"] = kCircuits;
}

// The looks made on the window's thread, as the explorer and the page made them before.
void BM_FollowingOnTheWindow(benchmark::State& state) {
    Fixture fixture;
    double windowSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        fixture.service.followFolders("big");
        const ProjectFilesLook page = ProjectFilesLook::take(fixture.asked);
        const Clock::duration took = Clock::now() - start;
        windowSeconds += std::chrono::duration<double>(took).count();
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        if (!fixture.sound(page)) {
            state.SkipWithError("a round found a change that was not made, or no up-to-date build");
            return;
        }
    }
    report(state, windowSeconds, state.iterations());
}
BENCHMARK(BM_FollowingOnTheWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same looks made beside the window: its share is the copies it asks with and the answers it takes in.
void BM_FollowingBesideTheWindow(benchmark::State& state) {
    Fixture fixture;
    Window window;
    FolderFollower& follower = fixture.service.folderFollower();
    BesideWindow<FolderRounds> folderLooks(window, fixture.service.lookingThread("big"));
    BesideWindow<ProjectFilesLook> pageLooks(window, fixture.service.lookingThread("big"));
    fixture.service.resourceListChanges().addCallback([&fixture](const ResourceListChange&) { ++fixture.told; });
    double windowSeconds = 0;
    for (auto _ : state) {
        std::optional<ProjectFilesLook> page;
        Clock::time_point start = Clock::now();
        std::optional<FolderFollower::Round> round = follower.roundOf("big");
        folderLooks.ask(
            [round = std::move(*round)] {
                return FolderRounds{{round, FolderFollower::look(round)}};
            },
            [&follower](const FolderRounds& looked) {
                for (const auto& [asked, found] : looked) {
                    follower.apply(asked, found);
                }
                follower.announce();
            });
        pageLooks.ask([asked = fixture.asked] { return ProjectFilesLook::take(asked); },
                      [&page](const ProjectFilesLook& answer) { page = answer; });
        Clock::duration took = Clock::now() - start;
        while (folderLooks.pending() || pageLooks.pending()) {
            took += window.turn();
        }
        windowSeconds += std::chrono::duration<double>(took).count();
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        if (!page || !fixture.sound(*page)) {
            state.SkipWithError("a round found a change that was not made, or no up-to-date build");
            return;
        }
    }
    report(state, windowSeconds, state.iterations());
}
BENCHMARK(BM_FollowingBesideTheWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
