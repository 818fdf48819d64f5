#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/CircuitGraphicsBase.h"
#include "editor/DesignEditorController.h"
#include "editor/WidgetPainter.h"
#include "model/resources/Circuit.h"
#include "model/resources/Resource.h"
#include "support/ManualAssetManager.h"
#include "support/ScriptedAccessoryBuilder.h"
#include "ui/tabs/ResourceTabControllerBase.h"

namespace editor_test {

// A board whose cursor the test sets.
class FakeBoard : public DesignBoard {
public:
    void* getShowable() override { return nullptr; }
    Position<double> getCursorPosition() override { return cursor; }
    double getZoom() override { return 1.0; }
    void centerAt(double, double, double) override {}
    void drawRectangle(Position<double>, Position<double>) override {}
    void clearRectangle() override {}
    void showResizeMarkers(Position<double>, double, double) override {}
    void hideResizeMarkers() override {}
    BoardDimensions getDimensions() override { return {}; }
    void setPlaceCursor() override {}
    void setNormalCursor() override {}
    BoardEventsController* receiver() const { return boardReceiver; }

    Position<double> cursor;
};

// What happened to the drawings, shared by every painter of one test: painted and erased item names, and the names
// of painters destroyed while their drawing was still on the board.
struct Drawings {
    std::map<std::string, int> onBoard; // name -> drawings of that name on the board
    std::vector<std::string> ghosts;
    int paints = 0;
};

class FakePainter : public WidgetPainter {
public:
    explicit FakePainter(Drawings& drawings) : drawings(drawings) {}
    ~FakePainter() override {
        if (painted) {
            drawings.ghosts.push_back(drawnName);
        }
    }
    void paint() override {
        ++drawings.paints;
        erase();
        drawnName = item->attributes["Name"];
        ++drawings.onBoard[drawnName];
        painted = true;
    }
    void updatePosition() override {}
    void updateSize() override {}
    void highlight() override { ++highlights; }
    void unhighlight() override {}
    void hoover() override {}
    void setHint() override {}
    void removeHint() override {}
    void erase() override {
        if (painted) {
            --drawings.onBoard[drawnName];
            painted = false;
        }
    }
    // Input on the drawing.
    void press(WidgetEvent event) { onEvent(this, event); }

    Drawings& drawings;
    std::string drawnName;
    bool painted = false;
    int highlights = 0;
};

// The record comes first among the bases of FakeCircuitGraphics, so that it outlives the drawings the graphics own:
// their painters still write to it as the graphics go.
struct DrawingsRecord {
    Drawings drawings;
};

// The circuit graphics without a board: fake painters, and marker refreshes counted.
class FakeCircuitGraphics : public DrawingsRecord, public CircuitGraphicsBase {
public:
    FakeCircuitGraphics(FakeBoard& board, double* gridStep, ostrel_test::ManualAssetManager& assets,
                        ostrel_test::ScriptedAccessoryBuilder& builder, DesignItemFactory& factory)
        : CircuitGraphicsBase(board, gridStep, assets, builder, factory), fakeBoard(&board) {}

    WidgetBase* buildWidgetFromItem(DesignItem& item) override {
        return fileWidget(item, std::make_unique<FakePainter>(drawings), true);
    }
    void updateWidget(WidgetBase* widget) override { updated.push_back(widget->getName()); }
    void refreshDesign() override { refreshNodes(); }
    DesignBoard* getBoard() override { return fakeBoard; }
    void refreshNodes() override { ++nodeRefreshes; }
    void removeAllHints() override {}

    FakePainter& painterOf(const std::string& name) {
        return static_cast<FakePainter&>(*getWidgetByName(name)->painter);
    }

    FakeBoard* fakeBoard;
    std::vector<std::string> updated;
    int nodeRefreshes = 0;
};

// An editing mode that writes what reaches it into a shared log.
class RecordingController : public CircuitEditorController {
public:
    RecordingController(std::string id, std::vector<std::string>& log) : id(std::move(id)), log(&log) {}
    void start(EditorState state) override {
        log->push_back(id + " start " + std::to_string(state.mode));
        if (onStart) {
            onStart();
        }
    }
    void stop() override { log->push_back(id + " stop"); }
    void keyEvent(KeyEvent key) override {
        log->push_back(id + " key " + std::to_string(key.code) + (key.released ? " up" : " down"));
    }
    void receiveEvent(std::string name, WidgetEvent event) override {
        log->push_back(id + " widget " + name + " " + std::to_string(static_cast<int>(event)));
    }
    void receiveEvent(BoardEvent event) override {
        log->push_back(id + " board " + std::to_string(static_cast<int>(event.type)));
    }
    void receiveEvent(NodePainter*, WidgetEvent event) override {
        log->push_back(id + " node " + std::to_string(static_cast<int>(event)));
    }

    std::string id;
    std::vector<std::string>* log;
    std::function<void()> onStart;
};

// The tab's resource controller: saves are recorded (a copy of the document each), or refused when asked to.
class RecordingResources : public ResourceTabControllerBase {
public:
    void setTab(ResourceTab*) override {}
    // Answered within the call.
    void saveResource(std::vector<std::string> path, std::shared_ptr<Resource> resource, SaveAnswer answered) override {
        savedPaths.push_back(path);
        auto design = std::dynamic_pointer_cast<Design>(resource);
        saved.push_back(design ? *design : Design{});
        if (onSave) {
            onSave(*resource);
        }
        answered(!refuseSaves);
    }
    // The test's spec, named after the project asked for when the test named none, as the service names every
    // project it reads.
    std::shared_ptr<const ProjectSpec> getProjectSpec(std::vector<std::string> path) override {
        specRequests.push_back(path);
        auto answer = std::make_shared<ProjectSpec>(spec);
        if (answer->projectName.empty() && path.size() > 1) {
            answer->projectName = path[1];
        }
        return answer;
    }
    void browseToResource(std::vector<std::string> path) override { browsed.push_back(path); }

    std::vector<std::vector<std::string>> savedPaths;
    std::vector<Design> saved;
    std::vector<std::vector<std::string>> specRequests;
    std::vector<std::vector<std::string>> browsed;
    ProjectSpec spec;
    bool refuseSaves = false;
    std::function<void(const Resource&)> onSave;
};

} // namespace editor_test
