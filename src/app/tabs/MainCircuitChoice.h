#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/LifetimeGuard.h"
#include "model/ProjectSpec.h"

class AssetManager;
class DocumentSaves;
class ProjectService;

// Writes the user's choice of a project's main circuit, the one a Build makes: `is_main: true` into the chosen
// circuit's file, then false into every other circuit marked so, in name order. Each is an ordinary save, checked
// against the file as the spec the choice was made on read it, so that no save writes over a change the user did not
// see; a circuit a tab holds open is changed in the tab's document and saved as the tab saves it (see OpenDocuments),
// so that the tab goes on from the file as written; any other is written beside the window with the documents' saves
// (see DocumentSaves), so that a stalled disk holds neither the window nor the quit's question. The writes stop at the
// first one refused.
//
// The outcome, refusals included, is handed to the window's thread later, never within the call.
class MainCircuitChoice {
public:
    struct Outcome {
        std::string chosen;
        // Whether any file was written.
        bool wrote = false;
        // Why the choice did not end as chosen, for the user; empty when it did.
        std::string refusal;
    };
    using Done = std::function<void(const Outcome&)>;

    // Begins the refusal of a choice that wrote nothing.
    static constexpr const char* kNotChanged = "The main circuit was not changed: ";

    // All must outlive the choice.
    MainCircuitChoice(ProjectService& projectService, DocumentSaves& saves, AssetManager& window);

    MainCircuitChoice(const MainCircuitChoice&) = delete;
    MainCircuitChoice& operator=(const MainCircuitChoice&) = delete;

    // Makes `circuit`, one of the spec's top candidates, the main circuit of the spec's project. False, writing and
    // answering nothing, while an earlier choice is being written.
    bool choose(std::shared_ptr<const ProjectSpec> spec, const std::string& circuit, Done done);
    // Whether a choice is being written: its outcome has not been handed over yet.
    bool pending() const { return writing; }

private:
    struct Write {
        std::string circuit;
        bool main = false;
    };
    using Written = std::function<void(const std::string& refusal)>;

    void writeNext();
    // Writes one circuit's flag, through its tab where a tab holds it open, else from the spec's reading of it.
    void writeFlag(const Write& write, Written written);
    // Hands the outcome over on the window's thread's next turn.
    void finish(const std::string& refusal);

    ProjectService& projectService;
    DocumentSaves& saves;
    AssetManager& window;
    // The choice being written.
    std::shared_ptr<const ProjectSpec> spec;
    std::vector<Write> writes;
    std::size_t next = 0;
    Outcome outcome;
    Done done;
    bool writing = false;
    // Last: an outcome still to be handed over finds the choice gone.
    LifetimeGuard lifetime;
};
