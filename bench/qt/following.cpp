#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "app/ControlBarController.h"
#include "app/ExplorerController.h"
#include "app/NavigationService.h"
#include "app/StartUpController.h"
#include "app/loading/ProjectLoadController.h"
#include "app/loading/ProjectOperations.h"
#include "app/loading/ResourceLoadController.h"
#include "app/saving/DocumentSaves.h"
#include "app/tabs/ProjectTabController.h"
#include "app/tabs/TabController.h"
#include "app/tabs/WelcomeTabController.h"
#include "core/Logger.h"
#include "core/ResourceCache.h"
#include "core/system/ThreadClock.h"
#include "device/DeviceConfigService.h"
#include "device/DeviceRegistry.h"
#include "device/DeviceService.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/resources/BuildLayout.h"
#include "project/ApplicationConfigController.h"
#include "project/ProjectReading.h"
#include "project/ProjectService.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"
#include "project/Workspace.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "support/StudioSettings.h"
#include "tabs/qt/project/QtProjectTab.h"
#include "ui/BackgroundResourceServiceBase.h"
#include "widgets/qt/tree/QtTreeWidget.h"
#include "widgets/qt/tree/TreeNode.h"
#include "widgets/theme/AssetsLoader.h"

// What following a project's files costs the window's thread each second: a project folder of N circuits opened at
// start, its page (the toolkit's QtProjectTab with its ProjectTabController) shown or not, the explorer
// (ExplorerController over the toolkit's explorer presenter) following every project's folders, the real project
// service, the event loop turning idle as the studio's does. What is timed is the processor time of the window's
// thread over a stretch of seconds; the looks themselves run on the project's looking thread. With
// OSTREL_BENCH_STUDIO=1 the whole studio of the composition root runs instead, with all else that ticks in it.
//
// Each run checks what was followed: the page says the build is up to date and counts every circuit, the explorer
// lists every circuit, and nothing was told changed during the stretches; then a circuit another program adds is listed
// and told once, and, on the page shown, the build is then told older than a circuit. A follower that had stopped
// looking would be fast and wrong.
//
// Run under xvfb-run -a (QT_QPA_PLATFORM=xcb), as scripts/bench runs it.

namespace {

namespace fs = std::filesystem;

constexpr int kStretchSeconds = 10;
constexpr int kPatienceMs = 60000;
const char* const kProject = "big";

// The processor time the whole process has used.
std::chrono::nanoseconds processTime() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

// How often the calling thread has gone to sleep and been woken.
long threadWakeups() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// Turns the event loop as the studio's does, sleeping while nothing is due, for the time given.
void turnFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The measured stretch, apart for a profiler to find: the event loop turning for the time given, and the processor
// time the window's thread took meanwhile.
[[gnu::noinline]] std::chrono::nanoseconds followForAStretch(int milliseconds) {
    const auto start = ThreadProcessorClock::now();
    turnFor(milliseconds);
    return ThreadProcessorClock::now() - start;
}

// Turns the event loop until the condition holds; false when it did not within the patience.
bool turnUntil(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > kPatienceMs) {
            return false;
        }
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

std::string circuitName(int index) {
    return "sheet" + std::to_string(index);
}

// A project of `circuits` circuits, each written an hour before its build's image, which is an hour old: the build is
// up to date. The first circuit is the main one.
void makeProject(const fs::path& folder, int circuits) {
    fs::create_directories(folder / "circuit");
    const auto now = fs::file_time_type::clock::now();
    for (int c = 0; c < circuits; ++c) {
        const fs::path file = folder / "circuit" / (circuitName(c) + ".yml");
        std::ofstream(file) << "is_main: " << (c == 0 ? "true" : "false") << "\nwidgets: []\n";
        fs::last_write_time(file, now - std::chrono::hours(2));
    }
    const fs::path image = build_layout::imagePath(folder.string());
    fs::create_directories(image.parent_path());
    std::ofstream(image) << "image";
    fs::last_write_time(image, now - std::chrono::hours(1));
}

// The control bar's logs to register once a unit stops: none without units.
class NoLogsToRegister : public BackgroundResourceServiceBase {
public:
    void loadLogWhenDeviceStopped(std::string, std::string, std::string) override {}
};

// What follows the project's files in the studio, made as the composition root makes it: the project service, the
// explorer's controller over the toolkit's explorer presenter, the navigation that shows the project's page in the
// main window's tab area, the page made by the toolkit with its controller. Left out: what ticks in the studio for
// other ends (the control bar, the bus, the logs to register), which a project's size changes nothing of.
class Following : public WelcomeTabFactory,
                  public ProjectTabFactory,
                  public DeviceTabFactory,
                  public ResourceTabFactory {
public:
    Following(QtUIBuilder& toolkit, const std::string& configPath)
        : toolkit(toolkit), appConfig(resourceService, configPath, "") {
        toolkit.setCircuitItemFactory(&circuitFactory);
        toolkit.setMonitorItemFactory(&monitorFactory);
        welcomeTab = toolkit.createWelcomeTab(std::make_unique<WelcomeTabController>(projectLoad));
        explorer.periodicTask();
    }
    ~Following() override {
        tabCache.setReleaser(nullptr);
        tabCache.removeByKeyPrefix("/");
        welcomeTab.reset();
        tabController.releaseAll();
    }

    std::shared_ptr<WelcomeTab> getWelcomeTab() override { return welcomeTab; }
    std::unique_ptr<ProjectTab> createProjectTab(const ProjectDTO& project) override {
        return toolkit.createProjectTab(project,
                                        std::make_unique<ProjectTabController>(project, projectService, resourceService,
                                                                               appConfig, assets, toolkit, saves));
    }
    std::unique_ptr<DeviceTab> createDeviceTab(const DeviceDTO&) override { return nullptr; }
    std::unique_ptr<ResourceTab> createResourceTab(std::unique_ptr<ResourceDTO>, std::string) override {
        return nullptr;
    }
    std::unique_ptr<ResourceTab> createLoadingTab(const std::vector<std::string>&,
                                                  std::shared_ptr<const LoadProgress>) override {
        return nullptr;
    }

    QtUIBuilder& toolkit;
    AssetManager& assets = *toolkit.getAssetManager();
    ExplorerPresenter& presenter = *toolkit.getExplorerPresenter();
    std::shared_ptr<ProjectReading> reading = std::make_shared<ProjectReading>();
    ResourceService& resourceService = reading->resources();
    CircuitItemFactory& circuitFactory = reading->circuitItems();
    MonitorItemFactory& monitorFactory = reading->monitorItems();
    Workspace workspace;
    DeviceRegistry units;
    ProjectService projectService{workspace, reading};
    DeviceService deviceService{units, projectService};
    DeviceConfigService deviceConfig{deviceService, projectService};
    NoLogsToRegister background;
    ResourceCache<TabBase> tabCache;
    DocumentSaves saves{projectService, assets};
    TabController tabController{*toolkit.getTabLayout(), assets};
    ControlBarController controlBar{assets, deviceConfig, deviceService, background};
    NavigationService navigation{tabController, tabCache, resourceService, projectService, deviceService, controlBar,
                                 presenter,     *this,    *this,           *this,          *this};
    ProjectOperations operations{assets, navigation, projectService, toolkit};
    ResourceLoadController resourceLoad{assets, navigation, presenter, projectService, operations, toolkit};
    ApplicationConfigController appConfig;
    ProjectLoadController projectLoad{navigation, projectService, operations, appConfig,
                                      assets,     presenter,      toolkit,    &units};
    StartUpController startUp{navigation, projectLoad, appConfig, toolkit};
    ExplorerController explorer{assets,       presenter,   navigation, projectService, deviceService,
                                resourceLoad, projectLoad, appConfig,  toolkit};
    std::shared_ptr<WelcomeTab> welcomeTab;
};

// A run's studio, with its settings and projects in a scratch folder: the parts that follow the files, or with
// OSTREL_BENCH_STUDIO=1 the whole studio of the composition root.
class Studio {
public:
    explicit Studio(int circuits) {
        const fs::path settings = folder.path() / "settings";
        setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
        unsetenv("OSTREL_SIMULATED_UNITS");
        makeProject(projectFolder(), circuits);
        const fs::path settingsFile = ostrel_test::studioSettingsFile(settings);
        fs::create_directories(settingsFile.parent_path());
        std::ofstream(settingsFile) << ostrel_test::studioSettings({projectFolder()});
        auto ui = std::make_unique<QtUIBuilder>(0, nullptr, loader);
        toolkit = ui.get();
        if (const char* whole = std::getenv("OSTREL_BENCH_STUDIO"); whole != nullptr && std::string(whole) == "1") {
            Builder::Options options;
            options.configPath = settingsFile.string();
            builder = std::make_unique<Builder>(std::move(ui), options);
            navigation = &builder->getNavigationService();
            projectService = &builder->getProjectService();
            builder->getStartUpController().run();
        } else {
            ownToolkit = std::move(ui);
            following = std::make_unique<Following>(*toolkit, settingsFile.string());
            navigation = &following->navigation;
            projectService = &following->projectService;
            following->startUp.run();
        }
        toolkit->getMainWindow().resize(1600, 1000);
        toolkit->getMainWindow().show();
        projectService->resourceListChanges().addCallback(
            [this](const ResourceListChange& change) { told.push_back(change); });
    }
    ~Studio() {
        builder.reset();
        following.reset();
        ownToolkit.reset();
        QApplication::processEvents();
    }

    fs::path projectFolder() const { return folder.path() / kProject; }

    QtProjectTab* page() const {
        return dynamic_cast<QtProjectTab*>(navigation->getTabCache().get({"projects", kProject}).get());
    }
    std::string lastBuild() const {
        QtProjectTab* shown = page();
        return shown != nullptr ? shown->lastBuildValue->label->text().toStdString() : std::string();
    }
    // The page has counted the circuits and says the build is up to date.
    bool pageCounted() const {
        QtProjectTab* shown = page();
        return shown != nullptr && shown->topCircuitValue->label->text().toStdString() == circuitName(0) &&
               lastBuild().rfind("Up to date", 0) == 0 && shown->shownCircuitNotes.empty();
    }
    std::size_t rowsListed() const {
        TreeNode* circuits = toolkit->getExplorerTree().findNodeById({"root", "projects", kProject, "circuit"});
        return circuits != nullptr ? circuits->children.size() : 0;
    }

    bench::ScratchDir folder;
    AssetsLoader loader{"light"};
    QtUIBuilder* toolkit = nullptr;
    std::unique_ptr<QtUIBuilder> ownToolkit;
    std::unique_ptr<Following> following;
    std::unique_ptr<Builder> builder;
    NavigationService* navigation = nullptr;
    ProjectService* projectService = nullptr;
    std::vector<ResourceListChange> told;
};

// Another program adds a circuit newer than the build: the explorer lists it, the change is told once, and a shown
// page says the build is older than a circuit. Empty when so, else what went wrong.
std::string followsAChange(Studio& studio, int circuits, bool pageShown) {
    const std::string added = circuitName(circuits);
    std::ofstream(studio.projectFolder() / "circuit" / (added + ".yml")) << "is_main: false\nwidgets: []\n";
    const std::vector<std::string> row = {"root", "projects", kProject, "circuit", added};
    if (!turnUntil([&] { return studio.toolkit->getExplorerTree().findNodeById(row) != nullptr; })) {
        return "the explorer did not list the circuit another program added";
    }
    if (pageShown && !turnUntil([&] { return studio.lastBuild().rfind("Obsolete", 0) == 0; })) {
        return "the page did not tell the build older than the circuit added; it says " + studio.lastBuild();
    }
    // A folder changed within its clock tick is listed again: the change is still told only once.
    turnFor(3000);
    if (studio.told.size() != 1 || !studio.told[0].added || studio.told[0].segments.back() != added) {
        return "the change was not told exactly once";
    }
    return {};
}

// Arguments: the project's circuits; whether its page is shown.
void BM_Following(benchmark::State& state) {
    const int circuits = static_cast<int>(state.range(0));
    const bool pageShown = state.range(1) != 0;
    Studio studio(circuits);
    if (!turnUntil([&] { return studio.toolkit->getMainWindow().isVisible(); })) {
        state.SkipWithError("the window did not show");
        return;
    }
    // The listed project opens beside the window: its page is there to show once the explorer lists its circuits.
    if (!turnUntil([&] { return studio.rowsListed() == static_cast<std::size_t>(circuits); })) {
        state.SkipWithError("the explorer did not list the circuits");
        return;
    }
    studio.navigation->navigateToPath({"projects", kProject});
    if (!turnUntil([&] { return studio.pageCounted(); })) {
        state.SkipWithError("the page did not count the circuits");
        return;
    }
    if (!pageShown) {
        studio.navigation->navigateToWelcome();
    }
    // The opening's leftovers, and the folder's clock tick, pass first.
    turnFor(3000);

    double windowSeconds = 0.0;
    double processSeconds = 0.0;
    long wakeups = 0;
    for (auto _ : state) {
        const long wakeupsStart = threadWakeups();
        const auto processStart = processTime();
        const double window = std::chrono::duration<double>(followForAStretch(kStretchSeconds * 1000)).count();
        windowSeconds += window;
        processSeconds += std::chrono::duration<double>(processTime() - processStart).count();
        wakeups += threadWakeups() - wakeupsStart;
        state.SetIterationTime(window / kStretchSeconds);
    }
    if (!studio.told.empty() || studio.rowsListed() != static_cast<std::size_t>(circuits) ||
        (pageShown && !studio.pageCounted())) {
        state.SkipWithError("a stretch found a change that was not made, or lost what was counted");
        return;
    }
    if (const std::string fault = followsAChange(studio, circuits, pageShown); !fault.empty()) {
        state.SkipWithError(fault.c_str());
        return;
    }
    const double seconds = static_cast<double>(state.iterations()) * kStretchSeconds;
    state.counters["window_ms_per_second"] = windowSeconds * 1e3 / seconds;
    state.counters["process_ms_per_second"] = processSeconds * 1e3 / seconds;
    state.counters["window_wakeups_per_second"] = static_cast<double>(wakeups) / seconds;
    state.counters["circuits"] = circuits;
}

} // namespace

// aim BM_Following: the window's share of following 2,000 circuits under 1 ms a second with the page shown
BENCHMARK(BM_Following)
    ->ArgsProduct({{2000, 1}, {1, 0}})
    ->ArgNames({"circuits", "page_shown"})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The studio's own lines would cost the window more than what is measured.
    ostrel::log.setThreshold(ostrel::WARNING);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
