#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/mark.h>

#include "model/files/designs/DesignFile.h"
#include "model/resources/Design.h"

// Reads a design file from the YAML parser's events (see YamlEvents.h), one widget at a time: a file of many items
// costs its items and never a node tree of the whole document, which takes fifty times the file's size.
//
// It gives exactly what `topLevelOf`, a read of the top level's "is_main" and `readItems` (DesignFile.h) give on the
// file's node tree, errors included. Those see the whole document before they check it, so a syntax error anywhere
// comes first; here the first error in their order is kept and raised by `finish`, after the parse.
namespace ostrel::design_file {

class DesignEventReader : public YAML::EventHandler {
public:
    // The items go into `design`; the top level's "is_main" into `isMain`, which is null for a kind of design that
    // has none (the key is then ignored like any other). Both must outlive the reader.
    DesignEventReader(Design& design, bool* isMain, ItemMaker makeItem, ItemFitter fitItem);

    // Raises the document's first error, as `topLevelOf`, the "is_main" read or `readItems` would have; the design
    // is not to be used then.
    void finish() const;

    void OnDocumentStart(const YAML::Mark& mark) override;
    void OnDocumentEnd() override;
    void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override;
    void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override;
    void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  const std::string& value) override;
    void OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value style) override;
    void OnSequenceEnd() override;
    void OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value style) override;
    void OnMapEnd() override;

    // What the reader keeps of one value of the document. A widget is kept whole while it is read, as a run of its
    // values in document order, each container followed by its contents; nothing else is kept.
    struct Value {
        enum class Kind { Null, Scalar, Sequence, Map };
        Kind kind = Kind::Null;
        std::string text; // of a scalar
        YAML::Mark mark;
        std::size_t end = 0; // in a run: the index past its contents (of a map its keys and values, alternating)
    };

private:
    // Where in the document the next value stands.
    enum class Place { Root, TopKey, TopValue, Widget, Rest };
    // What the top level's key names (its first "is_main" and "widgets" only).
    enum class Role { Other, IsMain, Widgets };

    // A value starts: a scalar or null is complete at once, a sequence or map ends with `end`.
    void begin(Value::Kind kind, const YAML::Mark& mark, const std::string& text);
    void end();
    // Passes over the contents of a sequence or map that has just started.
    void skipContents(const Value& value);
    // Whether the value starts the widgets list.
    bool placeTopValue(const Value& value);
    void readIsMain(const Value& value);
    // Adds a value to the widget's run.
    void keep(Value::Kind kind, const YAML::Mark& mark, const std::string& text);
    // Reads the widget's complete run into the design, or keeps its error.
    void readWidget();

    Design& design;
    bool* isMain;
    ItemMaker makeItem;
    ItemFitter fitItem;

    Place place = Place::Root;
    Role role = Role::Other;
    bool seenIsMain = false;
    bool seenWidgets = false;
    std::size_t widgetIndex = 0;
    // Depth of a value being passed over; 0 when none is.
    std::size_t skipped = 0;
    // The widget being collected: its values, of which the first `kept` are in use (the rest are kept for their
    // memory, so that reading a widget allocates next to nothing), and its open containers, innermost last.
    std::vector<Value> run;
    std::size_t kept = 0;
    std::vector<std::size_t> open;

    // In the order the tree readers check them.
    std::exception_ptr topLevelError;
    std::exception_ptr isMainError;
    std::exception_ptr widgetsError;
};

} // namespace ostrel::design_file
