/*
 * Converts the placed items of a design between their YAML form and memory. On reading, readItems
 * checks each list element, has the caller's callbacks create, vet and fit the item, and stores it
 * under its name; most refusals carry the position of the offending node. On writing there are two
 * routes that must yield the same bytes: writeItems drives a YAML emitter, while appendItems
 * builds the text by hand and falls back to an emitter for an item with a text that might need
 * quoting. A change to the layout in emitItem therefore has to be repeated in appendPlainItem.
 */
#include "model/files/designs/DesignFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/PathSegmentName.h"
#include "model/files/designs/ItemPositions.h"
#include "model/files/yaml/YamlFile.h"

namespace ostrel::design_file {

namespace {

constexpr const char* kBadOrientation = "Invalid format for complex number.";

// Compares against the ASCII range directly, so neither the locale nor a negative char from a
// non-ASCII byte can affect the answer.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t skipDigits(std::string_view text, std::size_t at) {
    while (at < text.size() && isDigit(text[at])) {
        ++at;
    }
    return at;
}

// A number of the form -?\d+(\.\d+)? starting at `at`: where its integer digits end, and where the whole number
// ends; `end` is npos when there is no number.
struct NumberSpan {
    // For "-12.5" read from 0, digitsEnd is 3 and end is 5. The parser needs both: end to look for
    // what follows the number, digitsEnd to know where a new attempt may start.
    std::size_t digitsEnd = std::string_view::npos;
    std::size_t end = std::string_view::npos;
};

NumberSpan numberAt(std::string_view text, std::size_t at) {
    std::size_t pos = at < text.size() && text[at] == '-' ? at + 1 : at;
    const std::size_t digitsEnd = skipDigits(text, pos);
    if (digitsEnd == pos) {
        return {};
    }
    std::size_t end = digitsEnd;
    // The point belongs to the number only when a digit follows it: "12." ends at 2, and the point
    // is left to whatever comes next.
    if (end + 1 < text.size() && text[end] == '.' && isDigit(text[end + 1])) {
        end = skipDigits(text, end + 1);
    }
    return {digitsEnd, end};
}

double partValue(std::string_view text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole slice has to be consumed. Digits too large for a double arrive here as a range
    // error and raise the same message as a text without any number pair.
    if (error != std::errc() || end != text.data() + text.size()) {
        throw std::runtime_error(kBadOrientation);
    }
    return value;
}

// Tells where a malformed element sits; the YAML library's exception carries the line and column.
[[noreturn]] void malformed(const YAML::Node& node, const std::string& message) {
    throw YAML::Exception(node.Mark(), message);
}

YAML::Node required(const YAML::Node& map, const char* key, const std::string& where) {
    // Tested before the lookup, so that a scalar or a list in the mapping's place gets this
    // message instead of the library's own subscript error.
    if (!map.IsMap()) {
        malformed(map, where + " is not a mapping");
    }
    YAML::Node value = map[key];
    // An undefined value has no position of its own, so the error is placed at the mapping. A key
    // written with a null value counts as defined and is returned.
    if (!value.IsDefined()) {
        malformed(map, where + " has no \"" + key + "\"");
    }
    return value;
}

double numberOf(const YAML::Node& node, const char* key, const std::string& where) {
    double value = 0.0;
    // decode reports failure by its result instead of throwing, which lets the message name the
    // key and the item. YAML's infinities and NaN do decode; readItems turns them away later
    // through onBoard.
    if (!YAML::convert<double>::decode(node, value)) {
        malformed(node, "\"" + std::string(key) + "\" of " + where + " is not a number");
    }
    return value;
}

} // namespace

std::string formatOrientation(const std::complex<double>& orientation) {
    // Fixed notation of a double needs at most 309 integer digits, a sign, a point and six decimals.
    char buffer[2 * 320 + 2];
    char* const last = buffer + sizeof buffer;
    // Each part takes at most 1 + 309 + 1 + 6 = 317 characters, below the 320 reserved for it, so
    // the result's error code needs no look. The plus is written even before a negative imaginary
    // part, as parseOrientation expects.
    char* at = std::to_chars(buffer, last, orientation.real(), std::chars_format::fixed, 6).ptr;
    *at++ = '+';
    at = std::to_chars(at, last, orientation.imag(), std::chars_format::fixed, 6).ptr;
    *at++ = 'j';
    return std::string(buffer, at);
}

// Tries a number pair at successive starts and returns the first that fits. In "1.2.3+4j" the
// attempt at 0 reads 1.2 and finds no plus after it; the search resumes at the point, then reads
// 2.3 and 4 from position 2 and returns (2.3, 4).
std::complex<double> parseOrientation(const std::string& text) {
    const std::string_view view(text);
    std::size_t start = 0;
    while (start < view.size()) {
        const NumberSpan real = numberAt(view, start);
        if (real.end == std::string_view::npos) {
            ++start;
            continue;
        }
        if (real.end < view.size() && view[real.end] == '+') {
            const NumberSpan imag = numberAt(view, real.end + 1);
            // Without the closing "j" the pair does not count, and the search goes on behind the
            // real part's integer digits, so the number tried here as imaginary part can still
            // serve as the real part of a later pair.
            if (imag.end != std::string_view::npos && imag.end < view.size() && view[imag.end] == 'j') {
                return {partValue(view.substr(start, real.end - start)),
                        partValue(view.substr(real.end + 1, imag.end - real.end - 1))};
            }
        }
        // Every later start inside the same run of integer digits reaches the same end and fails the same way.
        start = std::max(start + 1, real.digitsEnd);
    }
    throw std::runtime_error(kBadOrientation);
}

std::complex<double> orientationAt(const std::string& text, const YAML::Mark& mark) {
    try {
        return parseOrientation(text);
    } catch (const std::runtime_error& error) {
        throw YAML::Exception(mark, error.what());
    }
}

YAML::Node topLevelOf(const YAML::Node& document) {
    // A null document passes: looking up "widgets" in it gives an undefined node, which readItems
    // takes as a design without items.
    if (!document.IsNull() && !document.IsMap()) {
        malformed(document, "a design file holds a mapping at its top level");
    }
    return document;
}

namespace {

// "<key>" of <where> ("<name>") is <written>
std::string valueOfItem(std::string_view key, const std::string& where, const DesignItem& item,
                        std::string_view written) {
    const auto name = item.attributes.find("Name");
    const std::string named =
        name == item.attributes.end() ? std::string() : " (\"" + yaml_file::printable(name->second) + "\")";
    return "\"" + std::string(key) + "\" of " + where + named + " is " + yaml_file::printable(written);
}

} // namespace

std::string offBoardReason(const char* key, const std::string& where, const DesignItem& item,
                           std::string_view written) {
    // Converted to an integer first, since std::to_string of the double would print
    // 1000000.000000.
    const std::string limit = std::to_string(static_cast<long long>(kMaxItemCoordinate));
    return valueOfItem(key, where, item, written) +
           ", which is no position on the board: a coordinate is a number from -" + limit + " to " + limit;
}

// Items enter the design one at a time. An exception at the third element leaves the first two in
// place, so a caller should drop the design when this throws, as the monitor parser does by
// unwinding.
void readItems(const YAML::Node& topLevel, Design& design, const ItemMaker& makeItem, const ItemFitter& fitItem,
               const AttributeCheck& checkAttribute) {
    const YAML::Node widgets = topLevel["widgets"];
    if (!widgets.IsDefined() || widgets.IsNull()) {
        return;
    }
    if (!widgets.IsSequence()) {
        malformed(widgets, "\"widgets\" is not a list");
    }
    std::size_t index = 0;
    for (YAML::const_iterator it = widgets.begin(); it != widgets.end(); ++it, ++index) {
        const YAML::Node widget = *it;
        // Messages count widgets from 1, while index starts at 0.
        const std::string where = "widget " + std::to_string(index + 1);

        const YAML::Node typeNode = required(widget, "type_", where);
        const std::string typeName = yaml_file::toText(typeNode);
        std::unique_ptr<DesignItem> item = makeItem(typeName);
        if (!item) {
            malformed(typeNode, "unknown item type \"" + typeName + "\"");
        }
        // The nodes of x and y are kept, as the range check below needs their position and
        // original text after the attributes have been read.
        const YAML::Node x = required(widget, "x", where);
        item->x = numberOf(x, "x", where);
        const YAML::Node y = required(widget, "y", where);
        item->y = numberOf(y, "y", where);

        const YAML::Node attributes = required(widget, "attributes", where);
        // A key written twice: the orientation comes from the first, the attribute map keeps the last.
        const YAML::Node orient = required(attributes, "orient", "\"attributes\" of " + where);
        // The value is taken from the file's text here, yet the loop below also stores that text
        // under "orient" in the attribute map. The parsed orientation is the one written back;
        // inKeyOrder leaves the stored text out.
        item->orientation = orientationAt(yaml_file::toText(orient), orient.Mark());
        for (YAML::const_iterator entry = attributes.begin(); entry != attributes.end(); ++entry) {
            // Scalar() is empty for a null, a list or a mapping.
            const std::string& value = entry->second.Scalar();
            if (!isValidUtf8(value)) {
                malformed(entry->second,
                          "the attribute value \"" + yaml_file::printable(value) + "\" is not valid UTF-8");
            }
            item->attributes.insert_or_assign(yaml_file::toName(entry->first, "attribute name"), value);
        }
        // The name is held to a stricter rule than other values, which need only be valid UTF-8:
        // it becomes the item's key in the design.
        if (const auto name = item->attributes.find("Name");
            name != item->attributes.end() && !isPlainText(name->second)) {
            malformed(attributes, "the item name \"" + yaml_file::printable(name->second) +
                                      "\" holds a control character or invalid UTF-8");
        }
        // Exactly 1000000 or -1000000 still passes; anything beyond, an infinity or a NaN does
        // not. The test waits until the attributes are read so that the message can give the
        // item's name.
        if (!onBoard(item->x)) {
            malformed(x, offBoardReason("x", where, *item, x.Scalar()));
        }
        if (!onBoard(item->y)) {
            malformed(y, offBoardReason("y", where, *item, y.Scalar()));
        }
        // Once the item's name is known, so that a refusal names it.
        for (YAML::const_iterator entry = attributes.begin(); checkAttribute && entry != attributes.end(); ++entry) {
            const std::string key = yaml_file::toName(entry->first, "attribute name");
            const std::string& value = entry->second.Scalar();
            if (const std::string reason = checkAttribute(*item, key, value); !reason.empty()) {
                malformed(entry->second, valueOfItem(key, where, *item, value) + ", " + reason);
            }
        }

        // Fitting comes last because it may depend on the attributes, such as a stored size, and
        // before the item is moved into the design.
        fitItem(*item);
        // Copied out of the item, because the key must outlive the move of the item in the next
        // statement.
        std::string name = item->attributes["Name"];
        design.items.insert_or_assign(std::move(name), std::move(*item));
    }
}

namespace {

using Entry = std::pair<const std::string, DesignItem>;
using Attribute = std::pair<const std::string, std::string>;

// Sorts pointers so that no item is copied; they hold only while the design is left unchanged.
// Names compare byte by byte, so "Pump10" comes before "Pump2".
std::vector<const Entry*> inNameOrder(const Design& design) {
    std::vector<const Entry*> items;
    items.reserve(design.items.size());
    for (const auto& entry : design.items) {
        items.push_back(&entry);
    }
    std::sort(items.begin(), items.end(), [](const Entry* a, const Entry* b) { return a->first < b->first; });
    return items;
}

// The attributes after "orient", in key order.
void inKeyOrder(const DesignItem& item, std::vector<const Attribute*>& attributes) {
    attributes.clear();
    for (const auto& attribute : item.attributes) {
        if (attribute.first != "orient") {
            attributes.push_back(&attribute);
        }
    }
    std::sort(attributes.begin(), attributes.end(),
              [](const Attribute* a, const Attribute* b) { return a->first < b->first; });
}

// Runs ahead of both writing routes, since neither emitItem nor appendPlainItem looks at the
// design's key for the item.
void checkItem(const Entry& entry) {
    yaml_file::requireName(entry.first, "item name");
    yaml_file::requireText(entry.second.spec.typeName, "item kind");
}

// Called on the emitter route only. The plain route needs writtenPlain to accept each key and
// value, and an item with a text it turns down is passed on to the emitter and so to these checks.
void checkAttribute(const Attribute& attribute) {
    yaml_file::requireName(attribute.first, "attribute name");
    if (attribute.first == "Name") {
        yaml_file::requireName(attribute.second, "item name");
    } else {
        yaml_file::requireText(attribute.second, "attribute value");
    }
}

void emitItem(YAML::Emitter& out, const DesignItem& item, std::vector<const Attribute*>& attributes) {
    out << YAML::BeginMap;
    out << YAML::Key << "type_" << YAML::Value << item.spec.typeName;
    out << YAML::Key << "x" << YAML::Value << item.x;
    out << YAML::Key << "y" << YAML::Value << item.y;
    out << YAML::Key << "attributes" << YAML::Value << YAML::BeginMap;
    out << YAML::Key << "orient" << YAML::Value << formatOrientation(item.orientation);
    inKeyOrder(item, attributes);
    for (const Attribute* attribute : attributes) {
        checkAttribute(*attribute);
        yaml_file::emitKey(out, attribute->first);
        out << YAML::Value;
        yaml_file::emitText(out, attribute->second);
    }
    out << YAML::EndMap << YAML::EndMap;
}

bool isAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c);
}

constexpr std::string_view kWidgetsKey = "widgets:\n";

// The element text of one item, taken from the emitter: what follows "widgets:\n" in a list of that item alone.
// For the texts the plain writer leaves to the emitter; raises as writeItems does.
void appendEmittedItem(std::string& text, const DesignItem& item, std::vector<const Attribute*>& attributes) {
    YAML::Emitter out;
    out << YAML::BeginMap << YAML::Key << "widgets" << YAML::Value << YAML::BeginSeq;
    emitItem(out, item, attributes);
    out << YAML::EndSeq << YAML::EndMap;
    const std::string_view emitted(out.c_str(), out.size());
    // The prefix is verified before it is cut off, so that a different opening raises an error
    // instead of losing part of the item.
    if (!out.good() || emitted.substr(0, kWidgetsKey.size()) != kWidgetsKey) {
        throw std::runtime_error("Could not write the item: " + out.GetLastError());
    }
    text.append(emitted.substr(kWidgetsKey.size()));
}

// Writes a number as the emitter does (17 significant digits as printf's %g gives them, YAML's names for infinities
// and NaN), in no locale.
void appendNumber(std::string& text, double value) {
    if (std::isnan(value)) {
        text += ".nan";
    } else if (std::isinf(value)) {
        text += std::signbit(value) ? "-.inf" : ".inf";
    } else if (std::abs(value) < 1e15 && std::trunc(value) == value) {
        // Grid positions are whole numbers, which 17 digits show without point or exponent: written as integers,
        // much faster. Only the sign tells negative zero.
        if (std::signbit(value) && value == 0.0) {
            text += '-';
        }
        char buffer[24];
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
        text.append(buffer, written.ptr);
    } else {
        char buffer[32];
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
        text.append(buffer, written.ptr);
    }
}

// Appends one item the way the emitter writes it when every text in it is plain; false (and the text as it was)
// when one is not.
bool appendPlainItem(std::string& text, const DesignItem& item, std::vector<const Attribute*>& attributes) {
    // Remembers where the item begins. When a text fails halfway, resizing to this length removes
    // the partial item, so that the emitter's version can be appended in its place.
    const std::size_t start = text.size();
    const auto plain = [&](std::string_view value) {
        if (!writtenPlain(value)) {
            return false;
        }
        text.append(value);
        return true;
    };
    text += "  - type_: ";
    if (!plain(item.spec.typeName)) {
        text.resize(start);
        return false;
    }
    text += "\n    x: ";
    appendNumber(text, item.x);
    text += "\n    y: ";
    appendNumber(text, item.y);
    text += "\n    attributes:\n      orient: ";
    // Not tested for plainness: for finite parts it holds only digits, points, signs and the "j",
    // and starts with a digit or with a minus before a digit.
    text += formatOrientation(item.orientation);
    inKeyOrder(item, attributes);
    for (const Attribute* attribute : attributes) {
        text += "\n      ";
        if (!plain(attribute->first)) {
            text.resize(start);
            return false;
        }
        text += ": ";
        if (!plain(attribute->second)) {
            text.resize(start);
            return false;
        }
    }
    return true;
}

} // namespace

// A false answer costs only time, because the emitter then decides on the quoting; a wrong true
// would change the file's content. Any widening of the accepted set must therefore match what the
// emitter leaves unquoted.
bool writtenPlain(std::string_view text) {
    // The emitter quotes longer keys differently.
    constexpr std::size_t kLongest = 256;
    // Unquoted, these spellings of null, or nothing at all, would be read back as a null instead
    // of a text.
    if (text.empty() || text.size() > kLongest || text == "null" || text == "Null" || text == "NULL") {
        return false;
    }
    const char first = text.front();
    // "-5" may stand plain, but "-" alone or "- a" would read as a list entry.
    const bool dashFirst = first == '-' && text.size() > 1 && text[1] != ' ';
    if (!isAlphanumeric(first) && first != '_' && !dashFirst) {
        return false;
    }
    // A plain YAML scalar loses its trailing spaces on reading, so such a text needs quotes.
    if (text.back() == ' ') {
        return false;
    }
    // Leaving out ":" and "#" rules out texts that YAML would read as a key or a comment. Bytes
    // outside ASCII fail as well and go to the emitter.
    for (const char c : text) {
        if (!isAlphanumeric(c) && c != '_' && c != '.' && c != '+' && c != '-' && c != '/' && c != ' ') {
            return false;
        }
    }
    return true;
}

// The emitter must be inside an open mapping, since this adds one key and its value. A failed
// check throws with the list still open, leaving the emitter's output incomplete.
void writeItems(YAML::Emitter& out, const Design& design) {
    out << YAML::Key << "widgets" << YAML::Value << YAML::BeginSeq;
    std::vector<const Attribute*> attributes;
    for (const Entry* entry : inNameOrder(design)) {
        checkItem(*entry);
        emitItem(out, entry->second, attributes);
    }
    out << YAML::EndSeq;
}

// The text must be empty or end with a line break, because the key is appended directly behind it.
// Items written before an exception stay in the text.
void appendItems(std::string& text, const Design& design) {
    if (design.items.empty()) {
        text += "widgets:\n  []";
        return;
    }
    text += kWidgetsKey;
    std::vector<const Attribute*> attributes;
    bool first = true;
    for (const Entry* entry : inNameOrder(design)) {
        checkItem(*entry);
        if (!first) {
            text += '\n';
        }
        first = false;
        // The fallback is chosen item by item: one name that needs quotes sends only its own item
        // through an emitter.
        if (!appendPlainItem(text, entry->second, attributes)) {
            appendEmittedItem(text, entry->second, attributes);
        }
    }
}

} // namespace ostrel::design_file
