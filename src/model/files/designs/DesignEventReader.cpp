#include "model/files/designs/DesignEventReader.h"

#include <charconv>
#include <memory>
#include <system_error>
#include <utility>

#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/node/convert.h>
#include <yaml-cpp/node/node.h>

#include "core/PathSegmentName.h"
#include "model/files/designs/ItemPositions.h"
#include "model/files/yaml/YamlFile.h"

namespace ostrel::design_file {

// The checks below are those of readItems and its helpers (DesignFile.cpp), asked of a value instead of a node: the
// same conditions in the same order, with the same messages at the same marks.
namespace {

using Value = DesignEventReader::Value;
using Kind = Value::Kind;

bool isContainer(Kind kind) {
    return kind == Kind::Sequence || kind == Kind::Map;
}

[[noreturn]] void malformed(const Value& value, const std::string& message) {
    throw YAML::Exception(value.mark, message);
}

using Run = std::vector<Value>;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// In a run, the value of a map under its first key that is the scalar `key`, as a node's subscript finds it; kNone
// when there is none.
std::size_t find(const Run& run, std::size_t map, const char* key) {
    for (std::size_t at = map + 1; at < run[map].end;) {
        const std::size_t value = run[at].end;
        if (run[at].kind == Kind::Scalar && run[at].text == key) {
            return value;
        }
        at = run[value].end;
    }
    return kNone;
}

std::size_t required(const Run& run, std::size_t map, const char* key, const std::string& where) {
    if (run[map].kind != Kind::Map) {
        malformed(run[map], where + " is not a mapping");
    }
    const std::size_t value = find(run, map, key);
    if (value == kNone) {
        malformed(run[map], where + " has no \"" + key + "\"");
    }
    return value;
}

// A node of the value's shape, for the library's conversions, which look at the shape and a scalar's text only.
YAML::Node nodeOf(const Value& value) {
    switch (value.kind) {
    case Kind::Scalar:
        return YAML::Node(value.text);
    case Kind::Sequence:
        return YAML::Node(YAML::NodeType::Sequence);
    case Kind::Map:
        return YAML::Node(YAML::NodeType::Map);
    case Kind::Null:
        break;
    }
    return YAML::Node(YAML::NodeType::Null);
}

// As a node's as<std::string>(): a null reads "null", a sequence or map does not convert.
std::string textOf(const Value& value) {
    if (value.kind == Kind::Null) {
        return "null";
    }
    if (value.kind != Kind::Scalar) {
        throw YAML::TypedBadConversion<std::string>(value.mark);
    }
    return value.text;
}

// As a node's Scalar(): empty for anything but a scalar.
const std::string& scalarOf(const Value& value) {
    static const std::string none;
    return value.kind == Kind::Scalar ? value.text : none;
}

std::size_t skipDigits(const std::string& text, std::size_t at) {
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        ++at;
    }
    return at;
}

// The number of a plain decimal text (-?D+(.D+)?([eE][+-]?D+)?, D a digit), which is what positions are written as;
// nothing for any other text. Both this and the library's conversion round such a text correctly, so they agree;
// this one only spares a stream per number.
bool plainDecimal(const std::string& text, double& number) {
    std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
    std::size_t next = skipDigits(text, at);
    if (next == at) {
        return false;
    }
    if (next < text.size() && text[next] == '.') {
        at = next + 1;
        next = skipDigits(text, at);
        if (next == at) {
            return false;
        }
    }
    if (next < text.size() && (text[next] == 'e' || text[next] == 'E')) {
        at = next + 1 < text.size() && (text[next + 1] == '+' || text[next + 1] == '-') ? next + 2 : next + 1;
        next = skipDigits(text, at);
        if (next == at) {
            return false;
        }
    }
    if (next != text.size()) {
        return false;
    }
    const char* const last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, number);
    return error == std::errc() && end == last; // out of range: the library decides
}

double numberOf(const Value& value, const char* key, const std::string& where) {
    double number = 0.0;
    if (value.kind == Kind::Scalar && plainDecimal(value.text, number)) {
        return number;
    }
    if (!YAML::convert<double>::decode(nodeOf(value), number)) {
        malformed(value, "\"" + std::string(key) + "\" of " + where + " is not a number");
    }
    return number;
}

} // namespace

DesignEventReader::DesignEventReader(Design& design, bool* isMain, ItemMaker makeItem, ItemFitter fitItem)
    : design(design), isMain(isMain), makeItem(std::move(makeItem)), fitItem(std::move(fitItem)) {}

void DesignEventReader::finish() const {
    for (const std::exception_ptr& error : {topLevelError, isMainError, widgetsError}) {
        if (error) {
            std::rethrow_exception(error);
        }
    }
}

void DesignEventReader::OnDocumentStart(const YAML::Mark&) {}

void DesignEventReader::OnDocumentEnd() {}

void DesignEventReader::OnNull(const YAML::Mark& mark, YAML::anchor_t) {
    begin(Kind::Null, mark, std::string());
}

void DesignEventReader::OnAlias(const YAML::Mark& mark, YAML::anchor_t) {
    // Refused before it gets here (see YamlEvents.h); an alias of a scalar would read as a null.
    begin(Kind::Null, mark, std::string());
}

void DesignEventReader::OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t, const std::string& value) {
    begin(Kind::Scalar, mark, value);
}

void DesignEventReader::OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                                        YAML::EmitterStyle::value) {
    begin(Kind::Sequence, mark, std::string());
}

void DesignEventReader::OnSequenceEnd() {
    end();
}

void DesignEventReader::OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                                   YAML::EmitterStyle::value) {
    begin(Kind::Map, mark, std::string());
}

void DesignEventReader::OnMapEnd() {
    end();
}

void DesignEventReader::begin(Kind kind, const YAML::Mark& mark, const std::string& text) {
    if (skipped > 0) {
        skipped += isContainer(kind) ? 1 : 0;
        return;
    }
    if (!open.empty()) { // inside a widget
        if (isContainer(kind)) {
            open.push_back(kept);
        }
        keep(kind, mark, text);
        return;
    }
    Value value{kind, kind == Kind::Scalar ? text : std::string(), mark, 0};
    switch (place) {
    case Place::Root:
        if (kind == Kind::Map) {
            place = Place::TopKey;
            return;
        }
        if (kind != Kind::Null) {
            topLevelError =
                std::make_exception_ptr(YAML::Exception(mark, "a design file holds a mapping at its top level"));
        }
        place = Place::Rest;
        break;
    case Place::TopKey:
        role = Role::Other;
        if (kind == Kind::Scalar && isMain != nullptr && !seenIsMain && text == "is_main") {
            role = Role::IsMain;
            seenIsMain = true;
        } else if (kind == Kind::Scalar && !seenWidgets && text == "widgets") {
            role = Role::Widgets;
            seenWidgets = true;
        }
        place = Place::TopValue;
        break;
    case Place::TopValue:
        place = Place::TopKey;
        if (placeTopValue(value)) {
            return;
        }
        break;
    case Place::Widget:
        if (widgetsError) {
            break; // the list has failed already: the rest is not read
        }
        kept = 0;
        if (isContainer(kind)) {
            open.push_back(kept);
        }
        keep(kind, mark, text);
        if (open.empty()) {
            readWidget();
        }
        return;
    case Place::Rest:
        break;
    }
    skipContents(value);
}

void DesignEventReader::end() {
    if (skipped > 0) {
        --skipped;
        return;
    }
    if (!open.empty()) {
        run[open.back()].end = kept;
        open.pop_back();
        if (open.empty()) {
            readWidget();
        }
        return;
    }
    // The end of the widgets list, or of the top level.
    place = place == Place::Widget ? Place::TopKey : Place::Rest;
}

void DesignEventReader::skipContents(const Value& value) {
    if (isContainer(value.kind)) {
        skipped = 1;
    }
}

bool DesignEventReader::placeTopValue(const Value& value) {
    if (role == Role::IsMain) {
        readIsMain(value);
    } else if (role == Role::Widgets) {
        if (value.kind == Kind::Sequence) {
            place = Place::Widget;
            widgetIndex = 0;
            return true;
        }
        if (value.kind != Kind::Null) {
            widgetsError = std::make_exception_ptr(YAML::Exception(value.mark, "\"widgets\" is not a list"));
        }
    }
    return false;
}

void DesignEventReader::readIsMain(const Value& value) {
    bool read = false;
    if (!YAML::convert<bool>::decode(nodeOf(value), read)) {
        isMainError = std::make_exception_ptr(YAML::Exception(value.mark, "\"is_main\" is neither true nor false"));
        return;
    }
    *isMain = read;
}

void DesignEventReader::keep(Kind kind, const YAML::Mark& mark, const std::string& text) {
    if (kept == run.size()) {
        run.emplace_back();
    }
    Value& value = run[kept];
    value.kind = kind;
    value.text.assign(kind == Kind::Scalar ? text : std::string());
    value.mark = mark;
    value.end = ++kept;
}

void DesignEventReader::readWidget() {
    const std::size_t index = widgetIndex++;
    const std::size_t widget = 0;
    try {
        const std::string where = "widget " + std::to_string(index + 1);

        const Value& typeNode = run[required(run, widget, "type_", where)];
        const std::string typeName = yaml_file::checkedText(textOf(typeNode), typeNode.mark);
        std::unique_ptr<DesignItem> item = makeItem(typeName);
        if (!item) {
            malformed(typeNode, "unknown item type \"" + typeName + "\"");
        }
        const Value& x = run[required(run, widget, "x", where)];
        item->x = numberOf(x, "x", where);
        const Value& y = run[required(run, widget, "y", where)];
        item->y = numberOf(y, "y", where);

        const std::size_t attributes = required(run, widget, "attributes", where);
        // A key written twice: the orientation comes from the first, the attribute map keeps the last.
        const Value& orient = run[required(run, attributes, "orient", "\"attributes\" of " + where)];
        item->orientation = orientationAt(yaml_file::checkedText(textOf(orient), orient.mark), orient.mark);
        for (std::size_t at = attributes + 1; at < run[attributes].end;) {
            const Value& key = run[at];
            const Value& entry = run[key.end];
            at = entry.end;
            const std::string& value = scalarOf(entry);
            if (!isValidUtf8(value)) {
                malformed(entry, "the attribute value \"" + yaml_file::printable(value) + "\" is not valid UTF-8");
            }
            item->attributes.insert_or_assign(yaml_file::checkedName(textOf(key), key.mark, "attribute name"), value);
        }
        if (const auto name = item->attributes.find("Name");
            name != item->attributes.end() && !isPlainText(name->second)) {
            malformed(run[attributes], "the item name \"" + yaml_file::printable(name->second) +
                                           "\" holds a control character or invalid UTF-8");
        }
        if (!onBoard(item->x)) {
            malformed(x, offBoardReason("x", where, *item, scalarOf(x)));
        }
        if (!onBoard(item->y)) {
            malformed(y, offBoardReason("y", where, *item, scalarOf(y)));
        }

        fitItem(*item);
        std::string name = item->attributes["Name"];
        design.items.insert_or_assign(std::move(name), std::move(*item));
    } catch (...) {
        widgetsError = std::current_exception();
    }
}

} // namespace ostrel::design_file
