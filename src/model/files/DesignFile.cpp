/*
 * Turns the widgets of a design file into items and back. Reading goes through topLevelOf, which
 * lets an empty document pass as one without widgets, and then readItems, which makes, fills, fits
 * and stores each item; writeItems does the reverse in name order. The orientation travels as
 * text, so formatOrientation and parseOrientation must agree on its form. Structural faults are
 * raised with their position in the document, a bad orientation without one.
 */
#include "model/files/DesignFile.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/PathSegmentName.h"
#include "model/files/YamlFile.h"

namespace ostrel::design_file {

namespace {

constexpr const char* kBadOrientation = "Invalid format for complex number.";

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
    // Kept apart from `end` because parseOrientation resumes here: in "1.2.3+4j" the first number
    // is 1.2, yet going on from its point still finds 2.3+4j.
    std::size_t digitsEnd = std::string_view::npos;
    std::size_t end = std::string_view::npos;
};

// For "-12.5+" at 0 the integer digits end at 3 and the number at 5. A point counts only with a
// digit after it, so "3." ends at 1.
NumberSpan numberAt(std::string_view text, std::size_t at) {
    std::size_t pos = at < text.size() && text[at] == '-' ? at + 1 : at;
    const std::size_t digitsEnd = skipDigits(text, pos);
    if (digitsEnd == pos) {
        return {};
    }
    std::size_t end = digitsEnd;
    if (end + 1 < text.size() && text[end] == '.' && isDigit(text[end + 1])) {
        end = skipDigits(text, end + 1);
    }
    return {digitsEnd, end};
}

// from_chars ignores the locale. A value outside the range of double, such as one of 400 digits,
// is refused with the same message as bad syntax.
double partValue(std::string_view text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw std::runtime_error(kBadOrientation);
    }
    return value;
}

// Tells where a malformed element sits; the YAML library's exception carries the line and column.
[[noreturn]] void malformed(const YAML::Node& node, const std::string& message) {
    throw YAML::Exception(node.Mark(), message);
}

// Lookup in a const node adds nothing to the document. An absent key has no position of its own,
// so the map's is reported; a key with a null value is defined and passes.
YAML::Node required(const YAML::Node& map, const char* key, const std::string& where) {
    if (!map.IsMap()) {
        malformed(map, where + " is not a mapping");
    }
    YAML::Node value = map[key];
    if (!value.IsDefined()) {
        malformed(map, where + " has no \"" + key + "\"");
    }
    return value;
}

double numberOf(const YAML::Node& node, const char* key, const std::string& where) {
    double value = 0.0;
    if (!YAML::convert<double>::decode(node, value)) {
        malformed(node, "\"" + std::string(key) + "\" of " + where + " is not a number");
    }
    return value;
}

} // namespace

// The plus is written whatever the sign of the imaginary part: 0 - 1i becomes
// "0.000000+-1.000000j", which parseOrientation expects. Six decimals round the value, so
// 0.70710678 is stored as 0.707107.
std::string formatOrientation(const std::complex<double>& orientation) {
    // Fixed notation of a double needs at most 309 integer digits, a sign, a point and six decimals.
    char buffer[2 * 320 + 2];
    char* const last = buffer + sizeof buffer;
    char* at = std::to_chars(buffer, last, orientation.real(), std::chars_format::fixed, 6).ptr;
    *at++ = '+';
    at = std::to_chars(at, last, orientation.imag(), std::chars_format::fixed, 6).ptr;
    *at++ = 'j';
    return std::string(buffer, at);
}

// Finds the first place where a number, a plus, a number and a j follow one another, and ignores
// the text around it. In "12-3+4j" a minus follows the 12, so the search resumes at index 2 and
// gives -3 + 4i.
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

YAML::Node topLevelOf(const YAML::Node& document) {
    if (!document.IsNull() && !document.IsMap()) {
        malformed(document, "a design file holds a mapping at its top level");
    }
    return document;
}

// Items enter the design one by one, so an exception at the third widget leaves the first two in
// it. A later item replaces an earlier one of the same name.
void readItems(const YAML::Node& topLevel, Design& design, const ItemMaker& makeItem, const ItemFitter& fitItem) {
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
        const std::string where = "widget " + std::to_string(index + 1);

        const YAML::Node typeNode = required(widget, "type_", where);
        const std::string typeName = yaml_file::toText(typeNode);
        std::unique_ptr<DesignItem> item = makeItem(typeName);
        if (!item) {
            malformed(typeNode, "unknown item type \"" + typeName + "\"");
        }
        item->x = numberOf(required(widget, "x", where), "x", where);
        item->y = numberOf(required(widget, "y", where), "y", where);

        const YAML::Node attributes = required(widget, "attributes", where);
        // A key written twice: the orientation comes from the first, the attribute map keeps the last.
        item->orientation =
            parseOrientation(yaml_file::toText(required(attributes, "orient", "\"attributes\" of " + where)));
        // The lookup of "orient" has already shown that this is a mapping. Attributes set by
        // makeItem stay where the file has no such key. The raw "orient" text is stored too, and
        // writeItems skips it.
        for (YAML::const_iterator entry = attributes.begin(); entry != attributes.end(); ++entry) {
            // Scalar() is empty for a null, a list or a mapping.
            const std::string& value = entry->second.Scalar();
            if (!isValidUtf8(value)) {
                malformed(entry->second,
                          "the attribute value \"" + yaml_file::printable(value) + "\" is not valid UTF-8");
            }
            item->attributes.insert_or_assign(yaml_file::toName(entry->first, "attribute name"), value);
        }
        // Checked after the loop, so that it sees the final name, whether from the file or from
        // makeItem.
        if (const auto name = item->attributes.find("Name");
            name != item->attributes.end() && !isPlainText(name->second)) {
            malformed(attributes, "the item name \"" + yaml_file::printable(name->second) +
                                      "\" holds a control character or invalid UTF-8");
        }

        // Fitting needs the attributes in place, and comes before the name is read so that the key
        // matches the item as fitted.
        fitItem(*item);
        // An item without a name gets an empty one here and is stored under it.
        std::string name = item->attributes["Name"];
        design.items.insert_or_assign(std::move(name), std::move(*item));
    }
}

// The emitter must stand inside an open mapping, to which this adds one key. Sorting pointers
// avoids copying the items.
void writeItems(YAML::Emitter& out, const Design& design) {
    std::vector<const std::pair<const std::string, DesignItem>*> items;
    items.reserve(design.items.size());
    for (const auto& entry : design.items) {
        items.push_back(&entry);
    }
    std::sort(items.begin(), items.end(), [](const auto* a, const auto* b) { return a->first < b->first; });

    out << YAML::Key << "widgets" << YAML::Value << YAML::BeginSeq;
    std::vector<const std::pair<const std::string, std::string>*> attributes;
    for (const auto* entry : items) {
        const DesignItem& item = entry->second;
        // The map key sets the order but is not written; the name in the file comes from the
        // "Name" attribute.
        yaml_file::requireName(entry->first, "item name");
        yaml_file::requireText(item.spec.typeName, "item kind");
        out << YAML::BeginMap;
        out << YAML::Key << "type_" << YAML::Value << item.spec.typeName;
        out << YAML::Key << "x" << YAML::Value << item.x;
        out << YAML::Key << "y" << YAML::Value << item.y;
        out << YAML::Key << "attributes" << YAML::Value << YAML::BeginMap;
        out << YAML::Key << "orient" << YAML::Value << formatOrientation(item.orientation);
        attributes.clear();
        for (const auto& attribute : item.attributes) {
            // Already written from the item's orientation; the stored text would repeat the key,
            // perhaps with an old value.
            if (attribute.first != "orient") {
                attributes.push_back(&attribute);
            }
        }
        std::sort(attributes.begin(), attributes.end(),
                  [](const auto* a, const auto* b) { return a->first < b->first; });
        for (const auto* attribute : attributes) {
            yaml_file::requireName(attribute->first, "attribute name");
            // Held to the rule for names because it becomes the item's key when read back.
            if (attribute->first == "Name") {
                yaml_file::requireName(attribute->second, "item name");
            } else {
                yaml_file::requireText(attribute->second, "attribute value");
            }
            out << YAML::Key << attribute->first << YAML::Value;
            yaml_file::emitText(out, attribute->second);
        }
        out << YAML::EndMap << YAML::EndMap;
    }
    out << YAML::EndSeq;
}

} // namespace ostrel::design_file
