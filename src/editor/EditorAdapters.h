#pragma once

#include "editor/EditorEvents.h"

class CircuitEditor;
class DesignEditor;
class MonitorEditor;

// The handle through which a tab's root widget, tool bar and one-shot modes reach the editor: it sets modes and
// takes every key event, keeps the editor-wide shortcuts and hands every other key to the current mode.
//
// Undo and redo (Control+Z, Control+Y) set the move mode, step through the history, copy the entry into the live
// document, save it and rebuild the widgets and markers from it; they neither normalise nor record.
class CircuitEditorAdapter {
public:
    explicit CircuitEditorAdapter(CircuitEditor* editor) : editor(editor) {}
    virtual ~CircuitEditorAdapter() = default;

    void setState(EditorState state);
    // Escape: move mode. Control+W: wire mode, or back to the move mode from it. Control+F: zoom to fit.
    void getKeyEvent(KeyEvent key);

private:
    CircuitEditor* editor;
};

class MonitorEditorAdapter {
public:
    explicit MonitorEditorAdapter(MonitorEditor* editor) : editor(editor) {}
    virtual ~MonitorEditorAdapter() = default;

    void setState(EditorState state);
    // Escape: move mode; Control+Z and Control+Y undo and redo.
    void getKeyEvent(KeyEvent key);

private:
    MonitorEditor* editor;
};
