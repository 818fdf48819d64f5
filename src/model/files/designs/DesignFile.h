#pragma once

#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <yaml-cpp/yaml.h>

#include "model/items/DesignItem.h"
#include "model/resources/Design.h"

// The part that circuit and monitor files share: the list of placed items under `widgets`, each stored as its
// kind's type name, its position, and its attributes with the orientation first under `orient`.
namespace ostrel::design_file {

// The orientation as the files write it: real part, "+", imaginary part, "j", each in fixed notation with six
// decimals, whatever the process locale: 1.000000+0.000000j, 0.000000+-1.000000j.
std::string formatOrientation(const std::complex<double>& orientation);

// The first number pair of the form <real>+<imag>j found anywhere in the text, each part an optional minus, digits
// and an optional fraction; text around it is ignored. Raises std::runtime_error "Invalid format for complex
// number." when there is none or a part does not fit a double. Linear in the text's length.
std::complex<double> parseOrientation(const std::string& text);

// parseOrientation of a text read at `mark`: its failure is raised as a YAML::Exception there, with the same message.
std::complex<double> orientationAt(const std::string& text, const YAML::Mark& mark);

// The top-level mapping of a design file, or a null node for an empty file. Raises a YAML::Exception when the
// document holds something else.
YAML::Node topLevelOf(const YAML::Node& document);

// Creates an item of the named kind; null when the catalogue has no such kind.
using ItemMaker = std::function<std::unique_ptr<DesignItem>(const std::string& typeName)>;
// Adapts a freshly read item to its instance.
using ItemFitter = std::function<void(DesignItem&)>;
// Why the value read for one attribute of an item cannot be taken, written to follow "<key> of <item> is <value>, "
// ("which a plot cannot hold: ..."); empty when it can.
using AttributeCheck =
    std::function<std::string(const DesignItem& item, const std::string& key, const std::string& value)>;

// Reads every element of `widgets` into the design's items, keyed by the "Name" attribute (added empty when absent);
// a later item with the same name replaces an earlier one. Malformed content raises a std::exception naming what is
// wrong and where; an unknown kind, a position off the board (see onBoard) and an attribute value that checkAttribute
// refuses are malformed content.
void readItems(const YAML::Node& topLevel, Design& design, const ItemMaker& makeItem, const ItemFitter& fitItem,
               const AttributeCheck& checkAttribute = {});

// Why a coordinate read as `written` under `key` is refused (see onBoard in ItemPositions.h), naming the item by its
// place in the list and by its name.
std::string offBoardReason(const char* key, const std::string& where, const DesignItem& item, std::string_view written);

// Writes `widgets` and its items. Items are written in name order and attributes in key order, so that the same
// design always gives the same bytes.
void writeItems(YAML::Emitter& out, const Design& design);

// Appends `widgets` and its items as the last key of a document's top-level mapping, byte for byte as `writeItems`
// would write them there, and raises as it does. Items whose texts are all plain are written directly; the YAML
// emitter, whose quoting checks are slow, writes only the others.
void appendItems(std::string& text, const Design& design);

// Whether the YAML emitter writes the text, as a key or a value, without quotes and as it is. Decided only for what
// names and values mostly are (letters, digits, "_", ".", "+", "-", "/" and inner spaces, at most 256 bytes); false
// for everything else, which the emitter then writes itself.
bool writtenPlain(std::string_view text);

} // namespace ostrel::design_file
