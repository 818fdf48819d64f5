#pragma once

#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "editor/DesignEditorController.h"
#include "ui/AssetManager.h"

namespace graphics_test {

// Runs the zero-delay calls posted so far: they run first in, first out, so once a call posted now has run, so
// have they.
inline bool settle(const AssetManager& manager) {
    auto done = std::make_shared<bool>(false);
    manager.executeAfter(0, std::weak_ptr<void>(done), [done] { *done = true; });
    return QTest::qWaitFor([&] { return *done; });
}

// An editing mode that writes down what reaches it.
class RecordingMode : public CircuitEditorController {
public:
    void start(EditorState) override {}
    void stop() override {}
    void receiveEvent(std::string name, WidgetEvent event) override {
        log.push_back("widget " + name + " " + std::to_string(static_cast<int>(event)));
    }
    void receiveEvent(BoardEvent event) override {
        log.push_back("board " + std::to_string(static_cast<int>(event.type)));
    }
    void receiveEvent(NodePainter* node, WidgetEvent event) override {
        nodes.push_back(node);
        log.push_back("node " + std::to_string(static_cast<int>(event)));
    }
    std::vector<std::string> log;
    std::vector<NodePainter*> nodes;
};

} // namespace graphics_test
