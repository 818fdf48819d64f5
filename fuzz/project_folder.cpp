// A whole project folder as the studio opens it: two circuits (one placing the other as a sheet), the build's
// interface description and a Verilog block's source, read into the project's spec. The spec never raises: a part
// that cannot be read is left out.
//
// Input: the four files one after the other, split at the line "#-8<-".

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "project/ProjectReading.h"
#include "project/ProjectService.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"
#include "project/Workspace.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCut = "\n#-8<-\n";
const char* const kFiles[] = {"circuit/main.yml", "circuit/filter.yml", "build/interface.yml",
                              "blocks/adder_missing.v"};

struct Folder {
    Folder() {
        root = fs::temp_directory_path() / ("ostrel-fuzz-project-" + std::to_string(::getpid()));
        project = root / "demo";
        for (const char* f : kFiles) {
            fs::create_directories((project / f).parent_path());
        }
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
    fs::path project;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ostrel_fuzz::silenceLog();
    static Folder folder;
    static const std::shared_ptr<ProjectReading> reading = std::make_shared<ProjectReading>();

    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (const char* f : kFiles) {
        const std::size_t cut = rest.find(kCut);
        const std::string_view part = rest.substr(0, cut);
        std::ofstream(folder.project / f, std::ios::binary | std::ios::trunc)
            .write(part.data(), static_cast<std::streamsize>(part.size()));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + kCut.size());
    }

    Workspace workspace;
    ProjectService service{workspace, reading};
    if (!service.loadProject(folder.project.string())) {
        ostrel_fuzz::fail("the project folder was refused");
    }
    const std::shared_ptr<const ProjectSpec> spec = service.getProjectSpec({"projects", "demo"});
    if (!spec) {
        ostrel_fuzz::fail("no spec for a loaded project");
    }
    return 0;
}
