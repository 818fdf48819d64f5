#pragma once

#include <functional>
#include <memory>
#include <string>

#include "editor/EditorEvents.h"
#include "model/ProjectSpec.h"

class Design;
class WidgetBase;

// What the graphics layer and the editing modes call on the design editor of their tab.
class DesignEditorBase {
public:
    virtual ~DesignEditorBase() = default;

    // The edit cycle after an edit of the widgets: write them back into the document, rebuild, save, record.
    virtual void graphicsUpdated() = 0;
    // The document's project spec built afresh; it also replaces the cached one.
    virtual ProjectSpec getProjectSpec() = 0;
    // The cached project spec, fetched first when there is none yet; never null.
    virtual ProjectSpec* getCachedProjectSpec() = 0;
    // Takes the spec on the GUI thread: the editor's cached one, or null when the project's circuits could not be
    // read, with why in `failure` when that is known (the user has not been told; see unreadSpecEnding).
    using SpecHandler = std::function<void(const ProjectSpec* spec, const std::string& failure)>;
    // The document's project spec as getProjectSpec gives it, also cached, without keeping the GUI thread waiting
    // while the project's circuits are read: handed to `done` within this call when it is at hand, else later, and
    // never once the editor is gone. This default reads within the call.
    virtual void requestProjectSpec(SpecHandler done) {
        getProjectSpec();
        done(getCachedProjectSpec(), std::string());
    }
    // A request of a widget that no editing mode handles (the corner of a hierarchical sheet).
    virtual void specialEvent(WidgetBase* widget, WidgetEvent event) = 0;
    // Some widgets were drawn again in place outside an edit (a block whose source was read meanwhile got its pins):
    // the modes mark theirs again, as after a rebuild.
    virtual void widgetsRedrawn() {}
    // Answers whether the document is still what its file holds, on the GUI thread, once its file has been looked at
    // beside it (see ResourceTabControllerBase::askDocumentCurrent), never once the editor is gone; when another
    // program changed the file, the tab is shown anew from it (the user told) and false is answered: nothing is to
    // be done with the document as it stands.
    virtual void askDocumentCurrent(std::function<void(bool current)> done) { done(true); }
    // The name of the edited document, taken from its path.
    virtual std::string getResourceName() = 0;
    virtual void setState(EditorState state) = 0;
    virtual void updateDesign(std::shared_ptr<Design> design, bool save) = 0;
};

// How a message that the project's circuits could not be read goes on: with the cause a spec handler was given, or,
// when none is known, with what the user can do.
inline std::string unreadSpecEnding(const std::string& failure) {
    return failure.empty() ? std::string(". Try again; should it fail again, close the project and open it again.")
                           : ": " + failure + ".";
}
