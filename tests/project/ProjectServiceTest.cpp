/*
 * Runs the project service on real folders in a temporary directory and checks what it answers,
 * what it registers and what it leaves on disk. A test usually writes files first and loads the
 * folder after, because loading is what fills the registry. A file added after that stays
 * unregistered until it is opened by name or the folder is loaded again, and a file removed after
 * it stays registered. Several tests use this to part the registry from the disk. Paths are
 * segment lists such as projects, demo, circuit, main, and refusals are compared word for word
 * where the user reads them. The later tests follow the project's spec through caching, saving,
 * renaming and a second thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <complex>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "model/resources/Configuration.h"
#include "model/resources/Log.h"
#include "model/resources/Monitor.h"
#include "model/resources/Project.h"
#include "project/ProjectService.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"
#include "project/Workspace.h"
#include "support/LogCapture.h"
#include "support/ProjectStack.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using ostrel_test::LogCapture;
using ostrel_test::readFile;
using ostrel_test::writeFile;

namespace {

using Segments = std::vector<std::string>;

// A description with enough fields to be read as one signal, gain at address 8. The test of
// unreadable parts writes an entry with a name and a type alone, and there the spec ends up
// without signals.
const char* const INTERFACE_YML = "translators:\n"
                                  "  - name: gain\n"
                                  "    type: Integer\n"
                                  "    address: 8\n"
                                  "    default_value: 1\n"
                                  "    w: true\n"
                                  "    public: false\n";

// googletest makes a new fixture for each test, so no test sees the projects or files of another.
// The services come from the base class and the folder is a member, so the folder's object is
// destroyed before the services are.
class ProjectServiceTest : public testing::Test, public ostrel_test::ProjectStack {
protected:
    // A circuit file of the given items, as the studio writes it.
    void writeCircuit(const fs::path& file, const std::vector<DesignItem>& items) {
        Circuit circuit;
        // Items are keyed by their Name attribute: an item without one makes at() throw, and of
        // two items with the same name the later one replaces the earlier.
        for (const DesignItem& item : items) {
            circuit.items[item.attributes.at("Name")] = item;
        }
        // The file is made by the studio's own serializer, so the tests do not depend on how the
        // file format is spelled.
        const std::vector<char> bytes = StudioCircuitSerializer().serialize(circuit);
        writeFile(file, std::string(bytes.begin(), bytes.end()));
    }

    // Makes an item through the factory, as a placed one would be, then gives it its name, its
    // port and its orientation. The type must be one the factory knows.
    DesignItem item(const std::string& type, const std::string& name, const std::string& portText = "",
                    std::complex<double> orientation = {1.0, 0.0}) {
        auto made = circuitFactory.createItem(type);
        // An ASSERT macro returns without a value and so cannot stand in a function that returns
        // one. The failure is recorded here, and the next line falls back to an empty item instead
        // of dereferencing null.
        EXPECT_NE(made, nullptr) << type;
        DesignItem placed = made ? *made : DesignItem{};
        placed.attributes["Name"] = name;
        // Without a port text the attribute stays as the factory left it, which is what items that
        // have no port need.
        if (!portText.empty()) {
            placed.attributes["Port"] = portText;
        }
        placed.orientation = orientation;
        return placed;
    }

    // The project of the worked example: a top circuit placing the sheet sub.
    fs::path writeExampleProject(const std::string& name = "demo") {
        const fs::path folder = dir / name;
        // This circuit has no hierarchical pins, so the spec takes it as the top sheet. Its ports
        // come back in the spec as digital port 3 and analog input 7.
        writeCircuit(
            folder / "circuit" / "top.yml",
            {item("DigitalOutput", "DO1", "3"), item("AnalogInput", "AI1", "7"), item("HierarchicalSheet", "S1")});
        // The orientation decides the side a pin is listed on: "in" with 1 ends up among the
        // sheet's left pins, "out" with -1 among its right pins. Port 31 of AO1 shows that the
        // items of a lower sheet count as well.
        writeCircuit(folder / "circuit" / "sub.yml",
                     {item("HierarchicalPin", "in", "", {1.0, 0.0}), item("HierarchicalPin", "out", "", {-1.0, 0.0}),
                      item("AnalogOutput", "AO1", "31")});
        return folder;
    }

    // The project comes last because it has a default, though it stands second in the path:
    // resource("log", "run") gives projects, demo, log, run.
    static Segments resource(const std::string& kind, const std::string& name, const std::string& project = "demo") {
        return {"projects", project, kind, name};
    }

    ostrel_test::TempDir dir;
    // A shorter name for the base's service, not a second one: changes made through it show in
    // workspace, which the tests also read directly.
    ProjectService& service = projectService;
};

} // namespace

// Two files have an extension that does not belong to their folder, notes.txt among the circuits
// and stray.yml among the logs. Neither may show up in the sets of names compared below.
TEST_F(ProjectServiceTest, LoadingAFolderRegistersFilesOfEachKindsExtensionAndMakesMissingFolders) {
    const fs::path folder = dir / "demo";
    writeCircuit(folder / "circuit" / "main.yml", {});
    writeFile(folder / "circuit" / "notes.txt", "not a circuit");
    writeFile(folder / "log" / "run.oslog", "");
    writeFile(folder / "log" / "stray.yml", "");

    ASSERT_TRUE(service.loadProject(folder.string()));

    for (const char* kind : {"circuit", "configuration", "monitor", "logsetup", "log"}) {
        EXPECT_TRUE(fs::is_directory(folder / kind)) << kind;
    }
    const ProjectDTO dto = service.getProject("demo");
    // A path is kept as a root and segments, and the leading "projects" is not part of the place
    // on disk. With the temporary directory as root, projects and demo give the URL <root>/demo.
    EXPECT_EQ(dto.path.segments, (Segments{"projects", "demo"}));
    EXPECT_EQ(dto.path.root, dir.str());
    EXPECT_EQ(dto.path.getUrl(), folder.string());
    // Kinds without files still have an entry, an empty set, so the at() calls below do not throw
    // for them.
    ASSERT_EQ(dto.resources.size(), 5u);
    EXPECT_EQ(dto.resources.at("circuit"), std::set<std::string>{"main"});
    EXPECT_EQ(dto.resources.at("log"), std::set<std::string>{"run"});
    for (const char* kind : {"configuration", "monitor", "logsetup"}) {
        EXPECT_TRUE(dto.resources.at(kind).empty()) << kind;
    }
    // The registered record carries the complete path and its kind's writer; logs have no writer.
    const Project& project = *workspace.projects.at("demo");
    const ProjectResource& main = *project.resources.at("circuit").at("main");
    EXPECT_EQ(main.path.getUrl(), (folder / "circuit" / "main.yml").string());
    EXPECT_NE(main.serializer, nullptr);
    const ProjectResource& run = *project.resources.at("log").at("run");
    EXPECT_EQ(run.path.extension, "oslog");
    EXPECT_EQ(run.serializer, nullptr);

    // An unknown project is answered with an empty record rather than an exception, so callers
    // recognise it by its empty segments.
    EXPECT_TRUE(service.getProject("other").path.segments.empty());
    EXPECT_TRUE(service.getProject("other").resources.empty());
}

// A project folder the user may not write, with kind folders missing: its files are listed and read, nothing is made
// in it, and every change is refused saying why.
TEST_F(ProjectServiceTest, AReadOnlyProjectMissingKindFoldersOpensReadOnly) {
    // The permissions are taken away after the files are written, and from the project folder
    // alone. The circuit and monitor folders keep their own, so what the disk refuses here is the
    // making of the three missing folders.
    const fs::path folder = dir / "shared";
    writeCircuit(folder / "circuit" / "main.yml", {item("Resistor", "R1")});
    writeFile(folder / "monitor" / "m1.yml", "widgets: []\n");
    fs::permissions(folder, fs::perms(0555));
    const std::string circuitBefore = readFile(folder / "circuit" / "main.yml");

    std::string refusal;
    // Filled beforehand to show that the load replaces the text instead of adding to it.
    std::string notice = "left from before";
    ASSERT_TRUE(service.loadProject(folder.string(), &refusal, &notice)) << refusal;
    // The missing kinds are named in the order configuration, logsetup, log, which is not the
    // alphabetical one, so a change in the order of the kinds changes this message.
    EXPECT_EQ(notice,
              "The project \"shared\" is opened read-only: its folder " + folder.string() +
                  " lacks the configuration, logsetup and log folders, which cannot be made (the project folder "
                  "is read-only). Its files can be viewed, but nothing in it is saved, created or renamed.");
    for (const char* kind : {"configuration", "logsetup", "log"}) {
        EXPECT_FALSE(fs::exists(folder / kind)) << kind;
    }
    const ProjectDTO dto = service.getProject("shared");
    EXPECT_EQ(dto.resources.at("circuit"), std::set<std::string>{"main"});
    EXPECT_EQ(dto.resources.at("monitor"), std::set<std::string>{"m1"});
    EXPECT_TRUE(dto.resources.at("log").empty());
    const auto read = service.loadResource(resource("circuit", "main", "shared"));
    ASSERT_TRUE(read && read->resource);
    EXPECT_EQ(static_cast<const Circuit&>(*read->resource).items.count("R1"), 1u);

    auto circuit = std::make_shared<Circuit>();
    // The circuit folder itself could still take a file. The save is turned down because the
    // project was marked read-only when it was opened.
    EXPECT_FALSE(service.saveResource(resource("circuit", "main", "shared"), ResourceDTO(circuit), &refusal));
    EXPECT_EQ(refusal, "Cannot save " + (folder / "circuit" / "main.yml").string() +
                           ": the project \"shared\" was opened read-only, as its folder cannot be written. Nothing "
                           "was changed.");
    EXPECT_FALSE(service.createResource(resource("circuit", "second", "shared"), &refusal));
    // rfind with position 0 can match at the start of the text only, so this asks whether the
    // refusal begins with these words. The rest of the message is left open.
    EXPECT_EQ(refusal.rfind("Cannot create \"second\": the project \"shared\" was opened read-only", 0), 0u) << refusal;
    EXPECT_FALSE(service.renameResource(resource("circuit", "main", "shared"), "renamed", &refusal));
    EXPECT_EQ(refusal.rfind("Cannot rename \"main\": the project \"shared\" was opened read-only", 0), 0u) << refusal;
    EXPECT_EQ(readFile(folder / "circuit" / "main.yml"), circuitBefore);
    EXPECT_FALSE(fs::exists(folder / "circuit" / "second.yml"));
    EXPECT_FALSE(fs::exists(folder / "circuit" / "renamed.yml"));

    // Once the folder may be written again, opening it again makes the folders and lifts the restriction.
    fs::permissions(folder, fs::perms(0755));
    // The notice still holds the text of the first load, so finding it empty afterwards shows that
    // a load without anything to tell clears it.
    ASSERT_TRUE(service.loadProject(folder.string(), &refusal, &notice));
    EXPECT_TRUE(notice.empty()) << notice;
    EXPECT_TRUE(fs::is_directory(folder / "log"));
    EXPECT_TRUE(service.saveResource(resource("circuit", "main", "shared"), ResourceDTO(circuit)));
}

// A plain file named like a kind folder, for each kind: the project opens with that kind empty and the others listed,
// the project names the file and why, nothing of that kind is created over it, and the rest of the project is
// written as usual. Opened again once the file has given way to a folder, the kind is listed again.
TEST_F(ProjectServiceTest, APlainFileInAKindFoldersPlaceLeavesOutThatKindOnly) {
    const std::vector<std::string> kinds{"circuit", "configuration", "monitor", "logsetup", "log"};
    // One file for each kind with the extension that kind lists, so a kind that is listed properly
    // holds exactly one name.
    const std::map<std::string, std::string> files{{"circuit", "circuit/main.yml"},
                                                   {"configuration", "configuration/c1.yml"},
                                                   {"monitor", "monitor/m1.yml"},
                                                   {"logsetup", "logsetup/s1.yml"},
                                                   {"log", "log/run.oslog"}};
    for (const std::string& kind : kinds) {
        SCOPED_TRACE(kind);
        // Each round has a project of its own, such as with_log_file, so the rounds do not meet in
        // the registry or on disk.
        const fs::path folder = dir / ("with_" + kind + "_file");
        for (const auto& [other, file] : files) {
            if (other != kind) {
                // The kind under test gets no file, because writing one would need the folder
                // whose place the plain file is to take. The circuit alone gets content; the
                // others may be empty, since the test lists them without reading them.
                writeFile(folder / file, other == "circuit" ? "is_main: true\nwidgets: []\n" : "");
            }
        }
        const std::string notes = "notes the user keeps in a file named " + kind + "\n";
        writeFile(folder / kind, notes);
        const std::string name = folder.filename().string();

        std::string refusal;
        std::string notice;
        ASSERT_TRUE(service.loadProject(folder.string(), &refusal, &notice)) << refusal;
        // The notice stays empty because the project is not read-only. The reason for the missing
        // kind is found in leftOutKinds instead.
        EXPECT_TRUE(notice.empty()) << notice;
        const ProjectDTO dto = service.getProject(name);
        for (const std::string& other : kinds) {
            // The blocked kind has an entry with no names in it, while the other four have the one
            // file written above.
            EXPECT_EQ(dto.resources.at(other).size(), other == kind ? 0u : 1u) << other;
        }
        EXPECT_EQ(dto.leftOutKinds,
                  (std::map<std::string, std::string>{{kind, (folder / kind).string() + " is a file, not a folder"}}));

        // Nothing of the kind is made over the file; the other kinds take new files.
        if (kind != "log") {
            // Logs are passed over here because creating one is refused whatever stands on disk,
            // so a refusal would say nothing about the plain file.
            EXPECT_FALSE(service.createResource(resource(kind, "new", name), &refusal));
            EXPECT_EQ(refusal, "Cannot create \"new\": " + (folder / kind).string() +
                                   " is a file, not a folder. Nothing was "
                                   "changed.");
        }
        // Any kind but the blocked one will do: monitor in four of the rounds, and configuration
        // when monitor itself is blocked.
        const std::string other = kind == "monitor" ? "configuration" : "monitor";
        EXPECT_TRUE(service.createResource(resource(other, "new", name), &refusal)) << refusal;
        EXPECT_TRUE(fs::is_regular_file(folder / kind));
        // Compared after both attempts to create, so neither the refused one nor the one that went
        // through may have touched the user's text.
        EXPECT_EQ(readFile(folder / kind), notes);

        // The file gives way to a folder; opened again, the kind is listed and no longer left out.
        fs::remove(folder / kind);
        // The plain file had to go first, as a folder cannot be made under a name that a file
        // holds.
        writeFile(folder / files.at(kind), kind == "circuit" ? "is_main: true\nwidgets: []\n" : "");
        // The folder on disk is not enough by itself: the test loads the project again, and the
        // new entry replaces the one that left the kind out.
        ASSERT_TRUE(service.loadProject(folder.string(), &refusal, &notice)) << refusal;
        EXPECT_EQ(service.getProject(name).resources.at(kind).size(), 1u);
        EXPECT_TRUE(service.getProject(name).leftOutKinds.empty());
    }
}

TEST_F(ProjectServiceTest, ProjectFolderNamesAndPlaces) {
    // Nothing there, or not a folder: false and nothing registered.
    EXPECT_FALSE(service.loadProject((dir / "missing").string()));
    // An empty path must not be taken for the current directory.
    EXPECT_FALSE(service.loadProject(""));
    writeFile(dir / "plain.txt", "x");
    EXPECT_FALSE(service.loadProject((dir / "plain.txt").string()));
    EXPECT_TRUE(workspace.projects.empty());

    // The whole folder name is the project name, a dot included; a trailing separator changes nothing.
    fs::create_directories(dir / "demo.old");
    // Both parts of the name are easy to lose. std::filesystem gives an empty filename for a path
    // ending in a separator, and its stem would cut "demo.old" down to "demo".
    ASSERT_TRUE(service.loadProject((dir / "demo.old").string() + "/"));
    EXPECT_EQ(service.getProject("demo.old").path.getUrl(), (dir / "demo.old").string());
    // A project registered under the empty name would be the trace of a trailing separator taken
    // at its word.
    EXPECT_EQ(workspace.projects.count(""), 0u);
}

// Projects are keyed by the folder's own name, so home/demo and work/demo compete for the one key
// "demo". The first one opened keeps it.
TEST_F(ProjectServiceTest, AProjectNameOpenFromAnotherFolderIsRefusedButTheSameFolderReloads) {
    const fs::path first = dir / "home" / "demo";
    const fs::path second = dir / "work" / "demo";
    writeCircuit(first / "circuit" / "a.yml", {});
    writeCircuit(second / "circuit" / "b.yml", {});
    ASSERT_TRUE(service.loadProject(first.string()));

    LogCapture log;
    std::string refusal;
    EXPECT_FALSE(service.loadProject(second.string(), &refusal));
    EXPECT_NE(refusal.find("already open from " + first.string()), std::string::npos) << refusal;
    EXPECT_TRUE(log.contains("[ERROR]")) << log.text();
    // The refused load must leave the open project as it was, both its folder and its list of
    // circuits.
    EXPECT_EQ(service.getProject("demo").path.getUrl(), first.string());
    EXPECT_EQ(service.getProject("demo").resources.at("circuit"), std::set<std::string>{"a"});

    // The same folder again, however spelled, replaces the entry with what is on disk now.
    writeCircuit(first / "circuit" / "c.yml", {});
    // The extra "." makes the text differ from the first path while the folder is the same, so the
    // comparison cannot be one of plain strings. The new circuit c shows that the folder was
    // really listed again.
    ASSERT_TRUE(service.loadProject((dir / "home" / "." / "demo").string()));
    EXPECT_EQ(service.getProject("demo").resources.at("circuit"), (std::set<std::string>{"a", "c"}));
}

TEST_F(ProjectServiceTest, ResourceExistsOnlyForRegisteredFourSegmentPaths) {
    writeCircuit(dir / "demo" / "circuit" / "main.yml", {});
    ASSERT_TRUE(service.loadProject((dir / "demo").string()));
    EXPECT_TRUE(service.resourceExists(resource("circuit", "main")));
    // Starting from the registered path, each entry is wrong in one way: too short, a name in
    // another case, another kind, another project, another first segment, one segment too many,
    // and nothing at all.
    const std::vector<Segments> absent = {
        {"projects", "demo", "circuit"},
        {"projects", "demo"},
        {"projects", "demo", "circuit", "Main"},
        {"projects", "demo", "monitor", "main"},
        {"projects", "other", "circuit", "main"},
        {"devices", "demo", "circuit", "main"},
        {"projects", "demo", "circuit", "main", "x"},
        {},
    };
    for (const Segments& path : absent) {
        EXPECT_FALSE(service.resourceExists(path)) << testing::PrintToString(path);
    }
}

TEST_F(ProjectServiceTest, LoadingAResourceHasThreeOutcomes) {
    const fs::path folder = dir / "demo";
    writeCircuit(folder / "circuit" / "good.yml", {item("Resistor", "R1")});
    // The bracket is left open so that the YAML reader fails. Loading the project still registers
    // the file, because that step lists files without reading their content.
    writeFile(folder / "circuit" / "broken.yml", "widgets: [unclosed\n");
    writeCircuit(folder / "circuit" / "gone.yml", {});
    // The project is loaded while gone.yml still exists, so the name stays registered when the
    // file is removed next. Removed earlier, it would be just another unknown name.
    ASSERT_TRUE(service.loadProject(folder.string()));
    fs::remove(folder / "circuit" / "gone.yml");

    // Registered and readable: the document with its complete path.
    std::unique_ptr<ResourceDTO> good = service.loadResource(resource("circuit", "good"));
    ASSERT_NE(good, nullptr);
    // The pointer form of dynamic_cast gives null for a document of another type, which the next
    // check turns into a failure instead of a crash.
    const auto* circuit = dynamic_cast<const Circuit*>(good->resource.get());
    ASSERT_NE(circuit, nullptr);
    EXPECT_EQ(circuit->items.count("R1"), 1u);
    EXPECT_EQ(circuit->path.segments, resource("circuit", "good"));
    EXPECT_EQ(circuit->path.root, dir.str());
    EXPECT_EQ(circuit->path.extension, "yml");
    // Every load parses anew: two loads give two documents.
    EXPECT_NE(service.loadResource(resource("circuit", "good"))->resource, good->resource);

    // Rejected by the reader: a handle without a document.
    {
        // This capture ends with the block, so the error looked for here cannot be mistaken for
        // the one the missing file causes further down.
        LogCapture log;
        std::unique_ptr<ResourceDTO> broken = service.loadResource(resource("circuit", "broken"));
        ASSERT_NE(broken, nullptr);
        EXPECT_EQ(broken->resource, nullptr);
        EXPECT_TRUE(log.contains("[ERROR]")) << log.text();
    }
    // Not registered: no handle.
    EXPECT_EQ(service.loadResource(resource("circuit", "unknown")), nullptr);
    EXPECT_EQ(service.loadResource({"projects", "demo", "circuit"}), nullptr);
    // Its file vanished: a handle without a document, which says so.
    LogCapture log;
    std::unique_ptr<ResourceDTO> gone = service.loadResource(resource("circuit", "gone"));
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->resource, nullptr);
    // The flag tells a file that could not be opened from one that was opened and turned down by
    // its reader. Both come back as a handle without a document.
    EXPECT_TRUE(gone->unopened);
    // The text is taken from the standard library's own error code, so the test does not fix the
    // system's wording.
    EXPECT_EQ(gone->refusal, (folder / "circuit" / "gone.yml").string() + ": " +
                                 std::make_error_code(std::errc::no_such_file_or_directory).message());
    EXPECT_TRUE(log.contains("Error loading resource: ")) << log.text();
}

// A click opens the resource's file once, and every kind reads the file the click opened: another file renamed over
// its name meanwhile (a save from elsewhere, a damaged copy) is not what the tab shows.
TEST_F(ProjectServiceTest, EveryKindReadsTheFileTheClickOpened) {
    fs::create_directories(dir / "demo");
    ASSERT_TRUE(service.loadProject((dir / "demo").string()));
    for (const char* kind : {"circuit", "configuration", "monitor", "logsetup"}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(service.createResource(resource(kind, "opened")));
        // The file is opened here, before it is replaced, and the later load is given this result
        // instead of the path.
        const OpenedResource opened = service.openResourceFile(resource(kind, "opened"));
        ASSERT_TRUE(opened.file);
        const fs::path file = dir / "demo" / kind / "opened.yml";
        // The damaged text goes into a file of its own and is then renamed over the name. Written
        // straight into opened.yml it would change the very file that is open; a rename leaves
        // that file alone and gives the name to another.
        writeFile(dir / "demo" / kind / "other.tmp", "widgets: [unclosed\n");
        fs::rename(dir / "demo" / kind / "other.tmp", file);

        std::unique_ptr<ResourceDTO> dto = service.loadResource(opened);
        ASSERT_NE(dto, nullptr);
        EXPECT_NE(dto->resource, nullptr) << dto->refusal;
        EXPECT_FALSE(dto->unopened);
        // Read by its name, the file now there gives no document.
        const std::unique_ptr<ResourceDTO> byName = service.loadResource(resource(kind, "opened"));
        // Reading by name may fail with or without a handle; what counts is that no document comes
        // back, which proves that the damaged file is in place.
        EXPECT_TRUE(!byName || !byName->resource);
    }
}

// A new resource is registered and written in one step, and what was written must be readable
// again by its own kind's reader. The loop checks that for the four kinds that can be created.
TEST_F(ProjectServiceTest, CreatingUnderANameWritesTheKindsDefaultDocument) {
    fs::create_directories(dir / "demo");
    ASSERT_TRUE(service.loadProject((dir / "demo").string()));

    for (const char* kind : {"circuit", "configuration", "monitor", "logsetup"}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(service.createResource(resource(kind, "fresh")));
        EXPECT_TRUE(service.resourceExists(resource(kind, "fresh")));
        EXPECT_TRUE(fs::exists(dir / "demo" / kind / "fresh.yml"));
        std::unique_ptr<ResourceDTO> dto = service.loadResource(resource(kind, "fresh"));
        ASSERT_NE(dto, nullptr);
        ASSERT_NE(dto->resource, nullptr);
    }
    const auto circuit = service.loadResource(resource("circuit", "fresh"));
    EXPECT_TRUE(static_cast<const Circuit&>(*circuit->resource).items.empty());
    const auto configuration = service.loadResource(resource("configuration", "fresh"));
    EXPECT_TRUE(static_cast<const Configuration&>(*configuration->resource).signals.empty());

    // Refused, with nothing registered or written: unknown project or kind, a log, a file already on disk.
    EXPECT_FALSE(service.createResource(resource("circuit", "x", "other")));
    EXPECT_FALSE(service.createResource(resource("schematic", "x")));
    // Without a fourth segment there is no name to create a file under.
    EXPECT_FALSE(service.createResource({"projects", "demo", "circuit"}));
    EXPECT_FALSE(service.createResource(resource("log", "new")));
    EXPECT_FALSE(service.resourceExists(resource("log", "new")));
    EXPECT_FALSE(fs::exists(dir / "demo" / "log" / "new.oslog"));
    // Written after the load, so the registry does not know it. Creating must look at the disk
    // too, or it would replace the user's file with an empty default.
    writeFile(dir / "demo" / "circuit" / "handmade.yml", "is_main: true\nwidgets: []\n");
    EXPECT_FALSE(service.createResource(resource("circuit", "handmade")));
    EXPECT_EQ(readFile(dir / "demo" / "circuit" / "handmade.yml"), "is_main: true\nwidgets: []\n");
    // The refused create must not register the file it found either; openResource is the call that
    // does that.
    EXPECT_FALSE(service.resourceExists(resource("circuit", "handmade")));
}

TEST_F(ProjectServiceTest, NamesThatAreNotOneFileNameAreRefused) {
    fs::create_directories(dir / "demo");
    writeCircuit(dir / "demo" / "circuit" / "main.yml", {});
    ASSERT_TRUE(service.loadProject((dir / "demo").string()));
    // The name with the zero byte is given its length, since otherwise it would end at that byte
    // and become the valid name "nul". "latin\xE9" is not valid UTF-8, while "nel\xC2\x85" is
    // valid but encodes the control character U+0085, so a check of the bytes below 0x20 is not
    // enough.
    const std::vector<std::string> badNames = {
        "",          ".",           "..",      "a/b",       "../escape",  std::string("nul\0x", 5), "a\\b", "a\nb",
        "tab\there", "\x1b[31mred", "del\x7f", "latin\xE9", "nel\xC2\x85"};
    for (const std::string& name : badNames) {
        SCOPED_TRACE(testing::PrintToString(name));
        // The same names go through the four calls that turn a name into a path, so a rule kept in
        // just one of them would show here.
        EXPECT_FALSE(service.createResource(resource("circuit", name)));
        EXPECT_FALSE(service.openResource(resource("circuit", name)));
        EXPECT_FALSE(service.renameResource(resource("circuit", "main"), name));
        EXPECT_FALSE(service.renameProject("demo", name));
    }
    EXPECT_TRUE(fs::exists(dir / "demo" / "circuit" / "main.yml"));
    EXPECT_FALSE(fs::exists(dir / "escape.yml"));
    // No attempt may leave a trace in the registry either, neither a new name nor the loss of
    // "main" by a half-done rename.
    EXPECT_EQ(service.getProject("demo").resources.at("circuit"), std::set<std::string>{"main"});
    EXPECT_EQ(workspace.projects.size(), 1u);
}

TEST_F(ProjectServiceTest, FoldersAndFilesWhoseNamesCannotBeNamesAreLeftOut) {
    const fs::path folder = dir / "a\nb";
    fs::create_directories(folder);
    {
        LogCapture quiet;
        // The project's name would come from the folder, so a folder with a line break in its name
        // is refused as a whole. A file with such a name, below, costs the project that file
        // alone.
        EXPECT_FALSE(service.loadProject(folder.string()));
        EXPECT_TRUE(workspace.projects.empty());
    }

    writeCircuit(dir / "demo" / "circuit" / "main.yml", {});
    writeCircuit(dir / "demo" / "circuit" / "two\nlines.yml", {});
    writeCircuit(dir / "demo" / "circuit" / "latin\xE9.yml", {});
    // A link that loops, alone or in a pair, cannot stop the rest of the project from loading.
    fs::create_directories(dir / "demo" / "monitor");
    // The target is relative and resolves in the link's own folder, so stale.yml leads to itself.
    // Following it ends in an error from the file system, not in a missing file.
    fs::create_symlink("stale.yml", dir / "demo" / "circuit" / "stale.yml");
    fs::create_symlink("pong.yml", dir / "demo" / "monitor" / "ping.yml");
    fs::create_symlink("ping.yml", dir / "demo" / "monitor" / "pong.yml");
    // Started before the load, because the warnings checked below are written during it.
    LogCapture log;
    ASSERT_TRUE(service.loadProject((dir / "demo").string()));
    EXPECT_EQ(service.getProject("demo").resources.at("circuit"), std::set<std::string>{"main"});
    EXPECT_TRUE(service.getProject("demo").resources.at("monitor").empty());
    for (const fs::path& skipped : {dir / "demo" / "circuit" / "two\nlines.yml", dir / "demo" / "circuit" / "stale.yml",
                                    dir / "demo" / "monitor" / "ping.yml"}) {
        EXPECT_TRUE(log.contains("[WARNING] Skipping " + skipped.string())) << skipped << "\n" << log.text();
    }
}

// The registry decides whether a save may go ahead: the path must be registered, its kind must
// have a writer, and the document must be of that kind. Each of these is missing in one of the
// refused saves.
TEST_F(ProjectServiceTest, SavingWritesTheDocumentAndGuardsItsKind) {
    writeCircuit(dir / "demo" / "circuit" / "main.yml", {});
    writeFile(dir / "demo" / "log" / "run.oslog", "");
    ASSERT_TRUE(service.loadProject((dir / "demo").string()));

    auto circuit = std::make_shared<Circuit>();
    circuit->items["R1"] = item("Resistor", "R1");
    // The document was made here and not read from the file, so there is no earlier state of the
    // file to compare with and the save goes through.
    EXPECT_TRUE(service.saveResource(resource("circuit", "main"), ResourceDTO(circuit)));
    const auto reread = service.loadResource(resource("circuit", "main"));
    ASSERT_TRUE(reread && reread->resource);
    EXPECT_EQ(static_cast<const Circuit&>(*reread->resource).items.count("R1"), 1u);

    // Taken after the successful save, so the comparison below covers the refused saves alone.
    const std::string before = readFile(dir / "demo" / "circuit" / "main.yml");
    // A document of another kind is not handed to the circuit writer; an unregistered path writes nothing.
    EXPECT_FALSE(service.saveResource(resource("circuit", "main"), ResourceDTO(std::make_shared<Monitor>())));
    // A handle without a document, such as a failed load gives, must not empty the file.
    EXPECT_FALSE(service.saveResource(resource("circuit", "main"), ResourceDTO()));
    // Saving does not create: the circuit is fine, but its path is not registered, so no file may
    // appear.
    EXPECT_FALSE(service.saveResource(resource("circuit", "other"), ResourceDTO(circuit)));
    EXPECT_FALSE(fs::exists(dir / "demo" / "circuit" / "other.yml"));
    EXPECT_EQ(readFile(dir / "demo" / "circuit" / "main.yml"), before);
    // Logs have no writer: saving one is declined without harm.
    EXPECT_FALSE(service.saveResource(resource("log", "run"), ResourceDTO(std::make_shared<Log>())));
    EXPECT_TRUE(fs::exists(dir / "demo" / "log" / "run.oslog"));
}

// A save the disk refuses leaves the file as it was and says why, in the system's words.
TEST_F(ProjectServiceTest, ARefusedSaveKeepsTheFileAndNamesTheReason) {
    const fs::path file = dir / "demo" / "circuit" / "main.yml";
    writeCircuit(file, {item("Resistor", "R1")});
    ASSERT_TRUE(service.loadProject((dir / "demo").string()));
    const std::string before = readFile(file);
    auto circuit = std::make_shared<Circuit>();
    circuit->items["C1"] = item("Capacitor", "C1");

    // Each case carries the step that makes the disk refuse, the step that lifts it, and the
    // system's reason expected in the message.
    struct Case {
        const char* why;
        std::function<void()> refuse;
        std::function<void()> undo;
        const char* reason;
    };
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Replacing a file by a rename needs write permission on the folder only, so in the first case
    // the save is refused only if the file's own permission is respected.
    const std::vector<Case> cases = {
        {"the user made the file read-only (the folder stays writable)",
         [&] { fs::permissions(file, fs::perms(0444)); }, [&] { fs::permissions(file, fs::perms(0644)); },
         "Permission denied"},
        // A file-size limit fails the write after its first bytes, as a full disk would; it binds root too.
        {"the disk takes no more",
         [&] {
             rlimit small = saved;
             // Only the soft limit is lowered. A process without privileges may raise it again up
             // to the hard limit, but could not undo a lowered hard limit. Sixteen bytes are fewer
             // than the circuit needs, so the write fails part of the way through.
             small.rlim_cur = 16;
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] { setrlimit(RLIMIT_FSIZE, &saved); }, "File too large"},
    };
    // Going over the file-size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that the save can report.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string refusal;
        c.refuse();
        const bool written = service.saveResource(resource("circuit", "main"), ResourceDTO(circuit), &refusal);
        // Lifted before the checks, because the size limit holds for the whole process and would
        // also hit anything googletest writes to a file.
        c.undo();
        EXPECT_FALSE(written);
        EXPECT_EQ(refusal,
                  "Could not write " + file.string() + ": " + c.reason + ". The file keeps its previous content.");
        EXPECT_EQ(readFile(file), before);
    }
    std::signal(SIGXFSZ, savedSignal);
    // The same document now goes through, so the refusals came from the two conditions and not
    // from the circuit.
    EXPECT_TRUE(service.saveResource(resource("circuit", "main"), ResourceDTO(circuit)));
}

// What can stand at a circuit's name when it is saved. A project received from someone else may hold a link there
// to a file outside it: a save never writes through a link, wherever it leads, and says so; a hard link is replaced
// under the circuit's name only, so the file its other name keeps is not written either.
TEST_F(ProjectServiceTest, ASaveNeverWritesThroughALinkAtTheDocumentsName) {
    const fs::path file = dir / "demo" / "circuit" / "main.yml";
    // Beside the project folder and not in it, so that anything changed here was reached through a
    // link.
    const fs::path outside = dir / "outside";
    writeCircuit(file, {item("Resistor", "R1")});
    // Loaded while a plain file stands at the name. The path is registered from then on, and what
    // is planted there later is met by the save itself.
    ASSERT_TRUE(service.loadProject((dir / "demo").string()));
    auto circuit = std::make_shared<Circuit>();
    circuit->items["C1"] = item("Capacitor", "C1");

    // linkTo is set for the symbolic links and also chooses the outcome: with it the save must be
    // refused and name that target, without it the save must succeed.
    const struct {
        const char* what;
        std::function<void()> plant;
        std::optional<fs::path> linkTo;
    } cases[] = {
        {"a link to a file outside", [&] { fs::create_symlink(outside / "notes.yml", file); }, outside / "notes.yml"},
        {"a link to nowhere", [&] { fs::create_symlink(outside / "gone.yml", file); }, outside / "gone.yml"},
        {"a link to a folder", [&] { fs::create_directory_symlink(outside, file); }, outside},
        {"a hard link to a file outside", [&] { fs::create_hard_link(outside / "notes.yml", file); }, std::nullopt},
        {"a plain file", [&] { writeCircuit(file, {item("Resistor", "R1")}); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts afresh. Neither remove_all nor remove follows symbolic links, so
        // taking away the file of the last round does not touch what it led to.
        fs::remove_all(outside);
        writeFile(outside / "notes.yml", "the user's own notes\n");
        fs::remove(file);
        c.plant();
        // Taken after planting, so whatever differs later was done by the save.
        const auto outsideBefore = ostrel_test::entriesBelow(outside);

        std::string refusal;
        const bool saved = service.saveResource(resource("circuit", "main"), ResourceDTO(circuit), &refusal);

        EXPECT_EQ(readFile(outside / "notes.yml"), "the user's own notes\n");
        EXPECT_EQ(ostrel_test::entriesBelow(outside), outsideBefore);
        // One entry means the circuit's name and nothing else: a temporary file left behind by a
        // refused or a finished save would make it two.
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1)
            << "something was left beside the circuit";
        if (c.linkTo) {
            EXPECT_FALSE(saved);
            EXPECT_EQ(refusal, "Could not write " + file.string() + ": " + file.string() + " is a link to " +
                                   c.linkTo->string() +
                                   "; nothing is written through it or over it. The file keeps its previous content. "
                                   "Replace the link by a copy of the file to edit it here.");
            // An assertion that stops the test, because read_symlink throws when the path is not a
            // link.
            ASSERT_TRUE(fs::is_symlink(file));
            EXPECT_EQ(fs::read_symlink(file), *c.linkTo);
        } else {
            EXPECT_TRUE(saved) << refusal;
            EXPECT_FALSE(fs::is_symlink(file));
            // The hard link starts with a count of 2. A count of 1 shows that a new file took over
            // the name; writing into the shared file would have kept 2 and changed the notes.
            EXPECT_EQ(fs::hard_link_count(file), 1u);
            EXPECT_NE(readFile(file).find("C1"), std::string::npos);
        }
    }
}

// openResource registers a file that is already on disk without loading the whole project again.
// Unlike createResource it takes logs, and it makes no file itself: the first call fails while
// there is none.
TEST_F(ProjectServiceTest, OpeningAFileThatAppearedLater) {
    fs::create_directories(dir / "demo");
    ASSERT_TRUE(service.loadProject((dir / "demo").string()));
    EXPECT_FALSE(service.openResource(resource("log", "run1")));
    EXPECT_FALSE(service.resourceExists(resource("log", "run1")));
    writeFile(dir / "demo" / "log" / "run1.oslog", "");
    EXPECT_TRUE(service.openResource(resource("log", "run1")));
    EXPECT_TRUE(service.resourceExists(resource("log", "run1")));
    // The caller gave no extension; the record gets "oslog" from its kind.
    EXPECT_EQ(workspace.projects.at("demo")->resources.at("log").at("run1")->path.getUrl(),
              (dir / "demo" / "log" / "run1.oslog").string());
    EXPECT_FALSE(service.openResource(resource("log", "run1", "other")));
    EXPECT_FALSE(service.openResource(resource("schematic", "run1")));
}

TEST_F(ProjectServiceTest, RenamingAResourceOntoAnExistingNameIsRefused) {
    writeCircuit(dir / "demo" / "circuit" / "main.yml", {item("Resistor", "R1")});
    writeCircuit(dir / "demo" / "circuit" / "other.yml", {});
    ASSERT_TRUE(service.loadProject((dir / "demo").string()));

    EXPECT_FALSE(service.renameResource(resource("circuit", "main"), "other"));
    // A resource's own name counts as taken too, so renaming to the same name is refused rather
    // than reported as done.
    EXPECT_FALSE(service.renameResource(resource("circuit", "main"), "main"));
    EXPECT_FALSE(service.renameResource(resource("circuit", "missing"), "x"));
    // A file of the new name on disk but not registered: the file system refuses to overwrite it.
    writeFile(dir / "demo" / "circuit" / "stray.yml", "stray");
    // A plain POSIX rename would silently replace stray.yml, so the move has to be one that does
    // not overwrite. The registry cannot help here, as it does not know the file.
    EXPECT_FALSE(service.renameResource(resource("circuit", "main"), "stray"));
    EXPECT_EQ(readFile(dir / "demo" / "circuit" / "stray.yml"), "stray");
    // After the refused attempts the old name must still be registered, which the rename below
    // depends on.
    EXPECT_TRUE(service.resourceExists(resource("circuit", "main")));

    ASSERT_TRUE(service.renameResource(resource("circuit", "main"), "renamed"));
    EXPECT_FALSE(fs::exists(dir / "demo" / "circuit" / "main.yml"));
    EXPECT_FALSE(service.resourceExists(resource("circuit", "main")));
    const auto dto = service.loadResource(resource("circuit", "renamed"));
    ASSERT_TRUE(dto && dto->resource);
    EXPECT_EQ(static_cast<const Circuit&>(*dto->resource).items.count("R1"), 1u);
    // The document carries the new name, so the registered path moved along with the file.
    EXPECT_EQ(dto->resource->path.getName(), "renamed");
}

// A rename the file system refuses says the system's reason: here another program took the file away meanwhile.
TEST_F(ProjectServiceTest, ARefusedRenameGivesTheSystemsReason) {
    writeCircuit(dir / "demo" / "circuit" / "main.yml", {});
    ASSERT_TRUE(service.loadProject((dir / "demo").string()));
    // Removed after the load, so the name passes the registry's check and the failure comes from
    // the move itself.
    fs::remove(dir / "demo" / "circuit" / "main.yml");
    std::string refusal;
    LogCapture quiet;
    EXPECT_FALSE(service.renameResource(resource("circuit", "main"), "renamed", &refusal));
    const fs::path circuits = dir / "demo" / "circuit";
    EXPECT_EQ(refusal, "Cannot rename \"main\" to \"renamed\": the file system refused to move " +
                           (circuits / "main.yml").string() + " to " + (circuits / "renamed.yml").string() + ": " +
                           std::make_error_code(std::errc::no_such_file_or_directory).message() + ".");
    EXPECT_FALSE(fs::exists(circuits / "renamed.yml"));
}

TEST_F(ProjectServiceTest, RenamingAProjectMovesItsFolderAndEveryPath) {
    writeCircuit(dir / "demo" / "circuit" / "main.yml", {});
    fs::create_directories(dir / "other");
    ASSERT_TRUE(service.loadProject((dir / "demo").string()));
    ASSERT_TRUE(service.loadProject((dir / "other").string()));

    // Three refusals from the registry alone: the new name belongs to another open project, the
    // new name is the present one, and the project to rename is not open.
    EXPECT_FALSE(service.renameProject("demo", "other"));
    EXPECT_FALSE(service.renameProject("demo", "demo"));
    EXPECT_FALSE(service.renameProject("missing", "x"));
    // This folder is on disk but not open as a project. It is empty on purpose: a POSIX rename may
    // replace an empty folder without an error, so the test checks that "taken" is still empty and
    // demo still in its place.
    fs::create_directories(dir / "taken");
    EXPECT_FALSE(service.renameProject("demo", "taken"));
    EXPECT_TRUE(fs::exists(dir / "demo" / "circuit" / "main.yml"));
    EXPECT_TRUE(fs::is_empty(dir / "taken"));

    ASSERT_TRUE(service.renameProject("demo", "demo2"));
    EXPECT_FALSE(fs::exists(dir / "demo"));
    const ProjectDTO moved = service.getProject("demo2");
    EXPECT_EQ(moved.path.segments, (Segments{"projects", "demo2"}));
    EXPECT_EQ(moved.path.root, dir.str());
    EXPECT_TRUE(service.getProject("demo").path.segments.empty());
    // The project's name is part of each resource's own path, so moving the folder is not enough:
    // this record has to change from demo/circuit/main.yml to demo2/circuit/main.yml, or the load
    // below would look in a folder that is gone.
    const ProjectResource& main = *workspace.projects.at("demo2")->resources.at("circuit").at("main");
    EXPECT_EQ(main.path.getUrl(), (dir / "demo2" / "circuit" / "main.yml").string());
    const auto dto = service.loadResource(resource("circuit", "main", "demo2"));
    ASSERT_TRUE(dto && dto->resource);
}

TEST_F(ProjectServiceTest, BuildStateAndModificationTimes) {
    writeCircuit(dir / "demo" / "circuit" / "main.yml", {});
    writeCircuit(dir / "demo" / "circuit" / "doomed.yml", {});
    ASSERT_TRUE(service.loadProject((dir / "demo").string()));

    EXPECT_FALSE(service.isProjectBuilt("demo"));
    EXPECT_FALSE(service.isProjectBuilt("other"));
    // The image's presence is what counts as built; its content here is just a word.
    writeFile(dir / "demo" / "build" / "Ostrel.bin", "image");
    EXPECT_TRUE(service.isProjectBuilt("demo"));

    const auto onDisk = fs::last_write_time(dir / "demo" / "circuit" / "main.yml");
    // The file clock may count from another epoch than the system clock, so the time is converted
    // before it is expressed in nanoseconds. The service's number must be on the system clock's
    // scale.
    const auto expected =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::file_clock::to_sys(onDisk).time_since_epoch())
            .count();
    EXPECT_EQ(service.getResourceLastModTime(resource("circuit", "main")), expected);
    // Zero is the answer for a file that cannot be looked up, so a real time has to differ from
    // it.
    EXPECT_GT(expected, 0);

    fs::remove(dir / "demo" / "circuit" / "doomed.yml");
    LogCapture log;
    EXPECT_EQ(service.getResourceLastModTime(resource("circuit", "doomed")), 0);
    EXPECT_TRUE(log.contains("Resource or project not found: " + (dir / "demo" / "circuit" / "doomed.yml").string()))
        << log.text();
    EXPECT_EQ(service.getResourceLastModTime(resource("circuit", "main", "other")), 0);
    // For a project that is not open there is neither a root nor an extension, so the path in the
    // message begins with a slash and ends in a bare dot.
    EXPECT_TRUE(log.contains("Resource or project not found: /other/circuit/main.")) << log.text();
    // A name that would step out of the project is not looked up.
    writeFile(dir / "demo" / "outside.yml", "x");
    // Joined to the circuit folder, this name would lead to the existing demo/outside.yml. The
    // zero therefore comes from refusing the name and not from a missing file.
    EXPECT_EQ(service.getResourceLastModTime(resource("circuit", "../outside")), 0);
}

TEST_F(ProjectServiceTest, SpecOfTheExampleProjectIsBuiltAndCached) {
    const fs::path folder = writeExampleProject();
    ASSERT_TRUE(service.loadProject(folder.string()));

    // A copy for the first checks. The cached object is handed out as a shared pointer to const
    // and is compared by address further down.
    const ProjectSpec spec = *service.getProjectSpec({"projects", "demo"});
    EXPECT_EQ(spec.projectName, "demo");
    EXPECT_EQ(spec.projectUrl, folder.string());
    EXPECT_EQ(spec.topSheet, "top");
    // In this test the port states appear as 1 for a digital output, 2 for a digital input and 0
    // for a port nothing uses.
    EXPECT_EQ(spec.digitalPortStates[3], 1);
    EXPECT_TRUE(spec.analogInputsUsed[7]);
    EXPECT_TRUE(spec.analogOutputsUsed[31]);
    ASSERT_EQ(spec.sheets.count("sub"), 1u);
    EXPECT_EQ(spec.sheets.at("sub").leftPins, std::vector<std::string>{"in"});
    EXPECT_EQ(spec.sheets.at("sub").rightPins, std::vector<std::string>{"out"});
    EXPECT_EQ(spec.sheets.at("sub").itemNames, (std::set<std::string>{"AO1", "in", "out"}));
    EXPECT_EQ(spec.circuits.at("top")->path.getUrl(), (folder / "circuit" / "top.yml").string());
    // There is no build folder yet, and a missing interface description leaves the signals empty
    // rather than failing the spec.
    EXPECT_TRUE(spec.interface.signals.empty());

    // Served from the cache until a save, a create or a new build drops it, or until a file it was read from is
    // not as it was then: an interface description that has appeared since is read.
    const std::shared_ptr<const ProjectSpec> cached = service.getProjectSpec({"projects", "demo"});
    // Equal pointers show that the same object was served and not an equal one built again.
    EXPECT_EQ(service.getProjectSpec({"projects", "demo"}), cached);
    writeFile(folder / "build" / "interface.yml", INTERFACE_YML);
    // No call dropped the cache here. The new file by itself makes the kept spec out of date.
    const ProjectSpec built = *service.getProjectSpec({"projects", "demo"});
    ASSERT_EQ(built.interface.signals.count("gain"), 1u);
    EXPECT_EQ(built.interface.signals.at("gain").address, 8);
    service.invalidateProjectSpecCache("demo");
    EXPECT_EQ(service.getProjectSpec({"projects", "demo"})->interface.signals.count("gain"), 1u);

    ASSERT_TRUE(service.createResource(resource("circuit", "another")));
    EXPECT_EQ(service.getProjectSpec({"projects", "demo"})->circuits.count("another"), 1u);

    auto changed = std::make_shared<Circuit>();
    changed->items["DI9"] = item("DigitalInput", "DI9", "9");
    ASSERT_TRUE(service.saveResource(resource("circuit", "another"), ResourceDTO(changed)));
    // DI9 sits in the circuit "another", so this also shows that a save drops the spec: port 9 is
    // now a digital input, state 2.
    EXPECT_EQ(service.getProjectSpec({"projects", "demo"})->digitalPortStates[9], 2);

    // Every request until the next change shares one spec; a caller who wants to change it makes its own copy.
    const std::shared_ptr<const ProjectSpec> shared = service.getProjectSpec({"projects", "demo"});
    EXPECT_EQ(service.getProjectSpec({"projects", "demo"}), shared);
    // The spec is handed out as const, so the changes go into a copy by value; the two checks
    // below make sure that they do not reach the shared one.
    ProjectSpec copy = *shared;
    copy.currentSheet = "top";
    copy.digitalPortStates[0] = 2;
    EXPECT_TRUE(service.getProjectSpec({"projects", "demo"})->currentSheet.empty());
    EXPECT_EQ(service.getProjectSpec({"projects", "demo"})->digitalPortStates[0], 0);
    // A spec someone still holds is never changed by a later save: the next request gets a new one.
    changed->items["DI9"] = item("DigitalInput", "DI9", "12");
    ASSERT_TRUE(service.saveResource(resource("circuit", "another"), ResourceDTO(changed)));
    // The old spec is still held, so its address cannot be used again and a different pointer
    // really means a new object. The input moved from port 9 to port 12: the new spec has state 2
    // at 12, while the held one keeps 2 at 9 and 0 at 12.
    const std::shared_ptr<const ProjectSpec> after = service.getProjectSpec({"projects", "demo"});
    EXPECT_NE(after, shared);
    EXPECT_EQ(after->digitalPortStates[12], 2);
    EXPECT_EQ(shared->digitalPortStates[9], 2);
    EXPECT_EQ(shared->digitalPortStates[12], 0);
}

TEST_F(ProjectServiceTest, ReloadingOrRenamingAProjectDropsItsCachedSpec) {
    const fs::path folder = writeExampleProject();
    ASSERT_TRUE(service.loadProject(folder.string()));
    // Asking for the spec here also fills the cache, without which the reload and the rename would
    // have nothing to drop.
    EXPECT_EQ(service.getProjectSpec({"projects", "demo"})->circuits.size(), 2u);

    writeCircuit(folder / "circuit" / "third.yml", {});
    ASSERT_TRUE(service.loadProject(folder.string()));
    EXPECT_EQ(service.getProjectSpec({"projects", "demo"})->circuits.size(), 3u);

    ASSERT_TRUE(service.renameProject("demo", "renamed"));
    // The spec carries the project's name, so one kept from before the rename would still say
    // "demo".
    const ProjectSpec renamed = *service.getProjectSpec({"projects", "renamed"});
    EXPECT_EQ(renamed.projectName, "renamed");
    EXPECT_EQ(renamed.circuits.size(), 3u);
    // The old name no longer describes anything.
    const ProjectSpec old = *service.getProjectSpec({"projects", "demo"});
    // The old name gets an empty spec and not a null pointer, so it can be dereferenced like any
    // other.
    EXPECT_TRUE(old.projectName.empty());
    EXPECT_TRUE(old.circuits.empty());
    EXPECT_EQ(old.digitalPortCount, 0);
}

TEST_F(ProjectServiceTest, PartsThatCannotBeReadAreLeftOutOfTheSpec) {
    const fs::path folder = writeExampleProject();
    writeFile(folder / "circuit" / "broken.yml", "widgets: [unclosed\n");
    // This text is valid YAML, but its x is a list, so it fails when the item is read and not when
    // the text is parsed. Together with broken.yml it covers both stages.
    writeFile(folder / "circuit" / "bad_port.yml", "widgets:\n  - type_: Resistor\n    x: [1]\n");
    writeFile(folder / "build" / "interface.yml", "translators:\n  - name: gain\n    type: Integer\n");
    ASSERT_TRUE(service.loadProject(folder.string()));

    LogCapture log;
    // Declared outside the macro because the spec is looked at after the call and is assigned
    // again further down.
    ProjectSpec spec;
    ASSERT_NO_THROW(spec = *service.getProjectSpec({"projects", "demo"}));
    EXPECT_EQ(spec.topSheet, "top");
    // Four circuit files are on disk and two are left, top and sub. One bad file costs its own
    // entry and not the whole spec.
    EXPECT_EQ(spec.circuits.size(), 2u);
    EXPECT_EQ(spec.circuits.count("broken"), 0u);
    EXPECT_EQ(spec.sheets.count("broken"), 0u);
    EXPECT_EQ(spec.circuits.count("bad_port"), 0u);
    EXPECT_TRUE(spec.interface.signals.empty());
    // Port 31 belongs to AO1 in sub, so the sheets that could be read still count in full.
    EXPECT_TRUE(spec.analogOutputsUsed[31]);
    EXPECT_TRUE(log.contains("[ERROR] The circuit broken of project demo could not be read")) << log.text();
    EXPECT_TRUE(log.contains("[ERROR] The build's interface description")) << log.text();

    // A folder standing where the interface file belongs is no file either.
    fs::remove(folder / "build" / "interface.yml");
    fs::create_directories(folder / "build" / "interface.yml");
    // Dropped by hand, so that the spec is certainly read again with the folder in the file's
    // place.
    service.invalidateProjectSpecCache("demo");
    EXPECT_NO_THROW(spec = *service.getProjectSpec({"projects", "demo"}));
    EXPECT_EQ(spec.topSheet, "top");
    EXPECT_TRUE(spec.interface.signals.empty());
}

TEST_F(ProjectServiceTest, AnUnknownProjectHasAnEmptySpecThatIsNotKept) {
    ProjectSpec spec = *service.getProjectSpec({"projects", "later"});
    EXPECT_TRUE(spec.projectName.empty());
    // A known project has an entry for each of its digital ports here, so callers must not index
    // this list before they know that the project is open.
    EXPECT_TRUE(spec.digitalPortStates.empty());
    // Asking for a spec must not register the project as a side effect.
    EXPECT_TRUE(workspace.projects.empty());

    const fs::path folder = writeExampleProject("later");
    ASSERT_TRUE(service.loadProject(folder.string()));
    // The same request as at the start now finds the project. Had the empty answer been cached, it
    // would come back here.
    spec = *service.getProjectSpec({"projects", "later"});
    EXPECT_EQ(spec.projectName, "later");
    EXPECT_EQ(spec.topSheet, "top");
}

TEST_F(ProjectServiceTest, SameFilesGiveTheSameSpecWhateverTheLoadOrder) {
    // Several circuits without pins: the top sheet is the first by name, not the first the registry yields.
    const fs::path folder = dir / "demo";
    // Written in an order that is not alphabetical. None of the five has pins, so each could be
    // the top sheet, and the name alone must decide for "alpha".
    for (const char* name : {"zeta", "mid", "alpha", "omega", "beta"}) {
        writeCircuit(folder / "circuit" / (std::string(name) + ".yml"), {item("Resistor", "R1")});
    }
    ASSERT_TRUE(service.loadProject(folder.string()));
    EXPECT_EQ(service.getProjectSpec({"projects", "demo"})->topSheet, "alpha");
}

TEST_F(ProjectServiceTest, SpecsCanBeFetchedFromAnotherThreadWhileTheGuiThreadWorks) {
    const fs::path folder = writeExampleProject();
    ASSERT_TRUE(service.loadProject(folder.string()));

    // The reading thread only counts, and the counts are checked once it has ended. They are
    // atomic because both threads use them.
    std::atomic<bool> stop{false};
    std::atomic<int> fetched{0};
    std::atomic<int> wrong{0};
    std::thread writeThread([&] {
        while (!stop.load()) {
            const std::shared_ptr<const ProjectSpec> spec = service.getProjectSpec({"projects", "demo"});
            // These two facts hold however the saves and the reads interleave: top is the top
            // sheet before and after each save, and the spec has 40 digital ports. Anything else
            // would be a spec seen half-built.
            if (spec->topSheet != "top" || spec->digitalPortStates.size() != 40u) {
                ++wrong;
            }
            ++fetched;
        }
    });
    auto changed = std::make_shared<Circuit>();
    changed->items["AO1"] = item("AnalogOutput", "AO1", "31");
    // The pin keeps sub a lower sheet. Without any pin it would be a candidate for the top sheet,
    // and as "sub" sorts before "top" it would win and make the reading thread count errors.
    changed->items["in"] = item("HierarchicalPin", "in");
    // Each round creates one resource and saves a circuit, so the spec is dropped again and again
    // while the other thread asks for it.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(service.createResource(resource("logsetup", "setup" + std::to_string(i))));
        ASSERT_TRUE(service.saveResource(resource("circuit", "sub"), ResourceDTO(changed)));
        ASSERT_TRUE(service.resourceExists(resource("circuit", "top")));
        service.getProject("demo");
    }
    // The loop above may end before the other thread has done much. Waiting for five specs makes
    // sure that it really read some before it is stopped.
    while (fetched.load() < 5) {
        std::this_thread::yield();
    }
    stop = true;
    // Joined before the count is read, so no later fetch can add to it.
    writeThread.join();
    EXPECT_EQ(wrong.load(), 0);
    // Names setup0 to setup39 make 40: no create was lost to the reads going on beside it.
    EXPECT_EQ(service.getProject("demo").resources.at("logsetup").size(), 40u);
    // Whatever the write thread built meanwhile, what is served at the end holds the saved circuit.
    const std::unique_ptr<ResourceDTO> saved = service.loadResource(resource("circuit", "sub"));
    ASSERT_TRUE(saved && saved->resource);
    // Compared with the document read back and not with the one saved, so both sides come from the
    // file. A spec begun before the last save and stored after it would fail here.
    EXPECT_TRUE(service.getProjectSpec({"projects", "demo"})->circuits.at("sub")->items ==
                dynamic_cast<const Circuit&>(*saved->resource).items);
}
