#pragma once

#include <istream>
#include <string>

#include <yaml-cpp/eventhandler.h>

// Reading a YAML document as the parser's events, for readers whose documents can be too large for a node tree:
// the tree of a 13 MB file takes some 700 MB and most of the reading time.
namespace ostrel::yaml_file {

// Hands the parser's events on to `target` (when given) and stops the parse at the first anchor or alias with
// YAML::ParserException. The library would copy every alias out as a whole value, so a small file of many aliases
// could grow without bound once loaded; our files never hold either.
class AnchorRefusal : public YAML::EventHandler {
public:
    explicit AnchorRefusal(YAML::EventHandler* target = nullptr) : target(target) {}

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
    void OnAnchor(const YAML::Mark& mark, const std::string& name) override;

private:
    YAML::EventHandler* target;
};

// Streams the first document of the rest of the stream to `handler`, refusing what `parse` (YamlFile.h) refuses:
// a stream that is not valid UTF-8 (checked to its very end, past the document too) and any anchor or alias, both
// with YAML::ParserException at the place of the fault. Other errors raise the library's exceptions; an exception
// the stream's buffer or the handler raises passes through as it is. Nothing of the document is kept here: memory
// stays what the handler keeps.
void parseEvents(std::istream& stream, YAML::EventHandler& handler);

// `parseEvents`, reporting failures as `load` (YamlFile.h) does: a stream left failed is reported, cleared and read
// from its start; a syntax error logs "Parsing error: ", any other YAML library error "General YAML Exception: ",
// each followed by the reason; both give false and, with `refusal`, put the reason there. Exceptions of other kinds
// pass through.
bool readEvents(std::istream& stream, YAML::EventHandler& handler, std::string* refusal = nullptr);

} // namespace ostrel::yaml_file
