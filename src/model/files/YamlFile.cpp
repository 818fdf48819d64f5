#include "model/files/YamlFile.h"

#include <iterator>
#include <sstream>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>

#include "core/Logger.h"

namespace ostrel::yaml_file {

namespace {

// Stops the first pass at the first anchor or alias. The library copies every alias out as a whole value, so a
// small file of many aliases could grow without bound once loaded; our files never hold either, so their first
// sign is enough to refuse the document before anything is built.
class AnchorRefusal : public YAML::EventHandler {
public:
    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override { refuseAnchor(mark, anchor); }
    void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override { refuse(mark); }
    void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor, const std::string&) override {
        refuseAnchor(mark, anchor);
    }
    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override {
        refuseAnchor(mark, anchor);
    }
    void OnSequenceEnd() override {}
    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override {
        refuseAnchor(mark, anchor);
    }
    void OnMapEnd() override {}
    void OnAnchor(const YAML::Mark& mark, const std::string&) override { refuse(mark); }

private:
    static void refuseAnchor(const YAML::Mark& mark, YAML::anchor_t anchor) {
        if (anchor != YAML::NullAnchor) {
            refuse(mark);
        }
    }
    [[noreturn]] static void refuse(const YAML::Mark& mark) {
        throw YAML::ParserException(mark, "anchors and aliases are not accepted");
    }
};

} // namespace

YAML::Node parse(std::istream& stream) {
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    {
        std::istringstream firstPass(text);
        YAML::Parser parser(firstPass);
        AnchorRefusal refusal;
        parser.HandleNextDocument(refusal);
    }
    return YAML::Load(text);
}

std::optional<YAML::Node> load(std::istream& stream) {
    if (stream.fail()) { // fail() covers the bad bit as well; end-of-file alone does not count
        log << ERROR << "Error with stream state before parsing." << std::endl;
        stream.clear();
        stream.seekg(0);
    }
    try {
        return parse(stream);
    } catch (const YAML::ParserException&) {
        log << ERROR << "Parsing error: " << std::endl;
    } catch (const YAML::Exception&) {
        log << ERROR << "General YAML Exception: " << std::endl;
    }
    return std::nullopt;
}

std::vector<char> bytesOf(const YAML::Emitter& emitter) {
    const char* text = emitter.c_str();
    return std::vector<char>(text, text + emitter.size());
}

std::string toText(const YAML::Node& node) {
    return node.as<std::string>();
}

std::int32_t toInt(const YAML::Node& node) {
    return node.as<std::int32_t>();
}

bool toBool(const YAML::Node& node) {
    return node.as<bool>();
}

} // namespace ostrel::yaml_file
