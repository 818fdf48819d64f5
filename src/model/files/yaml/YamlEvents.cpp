#include "model/files/yaml/YamlEvents.h"

#include <cstring>
#include <exception>
#include <streambuf>
#include <string_view>
#include <vector>

#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include "core/Logger.h"
#include "core/PathSegmentName.h"
#include "model/files/yaml/YamlFile.h"

namespace ostrel::yaml_file {

namespace {

[[noreturn]] void refuseAnchor(const YAML::Mark& mark) {
    throw YAML::ParserException(mark, "anchors and aliases are not accepted");
}

void checkAnchor(const YAML::Mark& mark, YAML::anchor_t anchor) {
    if (anchor != YAML::NullAnchor) {
        refuseAnchor(mark);
    }
}

// The length of a UTF-8 sequence by its first byte; 1 for anything that cannot start a longer one.
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 1;
}

// The bytes up to where a sequence starts that the text's end cuts off; all of them when none is cut.
std::size_t completePrefix(const char* text, std::size_t size) {
    const std::size_t lookBack = size < 3 ? size : 3;
    for (std::size_t back = 1; back <= lookBack; ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xC0) != 0x80) { // the last lead byte: does its sequence fit?
            return sequenceLength(byte) > back ? size - back : size;
        }
    }
    return size;
}

// Hands on the bytes of a source buffer once they are known to be valid UTF-8 (see isValidUtf8), a chunk at a time;
// at the first chunk that is not, the text ends there for the reader and the buffer remembers the refusal, which the
// caller raises once the library has let go (the library's reader leaks memory when a read inside it throws). A
// failure of the source itself, such as a cancelled load's, is kept and raised the same way. A sequence cut by a
// chunk's end is checked with the next. Reading through it costs one chunk of memory, whatever the source's length.
class Utf8CheckingBuffer : public std::streambuf {
public:
    explicit Utf8CheckingBuffer(std::streambuf& source) : source(source), buffer(kChunkBytes + kCarryBytes) {
        setg(nullptr, nullptr, nullptr);
    }

    // Reads and checks whatever is left.
    void drain() {
        setg(egptr(), egptr(), egptr());
        while (!traits_type::eq_int_type(underflow(), traits_type::eof())) {
            setg(egptr(), egptr(), egptr());
        }
    }

    // Raises what the source raised, if it failed.
    void raiseSourceFailure() const {
        if (sourceFailure) {
            std::rethrow_exception(sourceFailure);
        }
    }

    // Raises what the source raised, if it failed; else YAML::ParserException, at the first byte that is not valid
    // UTF-8, if some of the text read so far was not.
    void raiseRefusal() const {
        raiseSourceFailure();
        if (refused) {
            throw YAML::ParserException(refusedAt, "the file is not valid UTF-8");
        }
    }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        if (refused || sourceFailure) {
            return traits_type::eof();
        }
        for (;;) {
            std::memmove(buffer.data(), carry, carried);
            std::streamsize read = 0;
            try {
                read = source.sgetn(buffer.data() + carried, kChunkBytes);
            } catch (...) {
                sourceFailure = std::current_exception();
                return traits_type::eof();
            }
            if (read <= 0) {
                if (carried > 0) { // the text ends inside a sequence
                    refuseAt(0);
                }
                // What was handed out stays in place: the library puts back the first bytes it looked at.
                return traits_type::eof();
            }
            const std::size_t total = carried + static_cast<std::size_t>(read);
            const std::size_t complete = completePrefix(buffer.data(), total);
            const std::string_view checked(buffer.data(), complete);
            if (!isValidUtf8(checked)) {
                refuseAt(firstInvalidUtf8(checked));
                return traits_type::eof();
            }
            advanceMark(handedOut, checked);
            carried = total - complete;
            std::memcpy(carry, buffer.data() + complete, carried);
            if (complete > 0) {
                setg(buffer.data(), buffer.data(), buffer.data() + complete);
                return traits_type::to_int_type(*gptr());
            }
        }
    }

private:
    // Remembers the refusal at a byte of the buffer, which follows all that was handed out.
    void refuseAt(std::size_t offset) {
        refused = true;
        refusedAt = handedOut;
        advanceMark(refusedAt, std::string_view(buffer.data(), offset));
    }

    static constexpr std::streamsize kChunkBytes = 64 * 1024;
    static constexpr std::size_t kCarryBytes = 3;

    std::streambuf& source;
    std::vector<char> buffer;
    char carry[kCarryBytes] = {};
    std::size_t carried = 0;
    bool refused = false;
    std::exception_ptr sourceFailure;
    YAML::Mark handedOut; // the place behind the last byte handed out
    YAML::Mark refusedAt;
};

} // namespace

void AnchorRefusal::OnDocumentStart(const YAML::Mark& mark) {
    if (target != nullptr) {
        target->OnDocumentStart(mark);
    }
}

void AnchorRefusal::OnDocumentEnd() {
    if (target != nullptr) {
        target->OnDocumentEnd();
    }
}

void AnchorRefusal::OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) {
    checkAnchor(mark, anchor);
    if (target != nullptr) {
        target->OnNull(mark, anchor);
    }
}

void AnchorRefusal::OnAlias(const YAML::Mark& mark, YAML::anchor_t) {
    refuseAnchor(mark);
}

void AnchorRefusal::OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                             const std::string& value) {
    checkAnchor(mark, anchor);
    if (target != nullptr) {
        target->OnScalar(mark, tag, anchor, value);
    }
}

void AnchorRefusal::OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                                    YAML::EmitterStyle::value style) {
    checkAnchor(mark, anchor);
    if (target != nullptr) {
        target->OnSequenceStart(mark, tag, anchor, style);
    }
}

void AnchorRefusal::OnSequenceEnd() {
    if (target != nullptr) {
        target->OnSequenceEnd();
    }
}

void AnchorRefusal::OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                               YAML::EmitterStyle::value style) {
    checkAnchor(mark, anchor);
    if (target != nullptr) {
        target->OnMapStart(mark, tag, anchor, style);
    }
}

void AnchorRefusal::OnMapEnd() {
    if (target != nullptr) {
        target->OnMapEnd();
    }
}

void AnchorRefusal::OnAnchor(const YAML::Mark& mark, const std::string&) {
    refuseAnchor(mark);
}

void parseEvents(std::istream& stream, YAML::EventHandler& handler) {
    Utf8CheckingBuffer checked(*stream.rdbuf());
    std::istream input(&checked);
    AnchorRefusal refusal(&handler);
    try {
        YAML::Parser parser(input);
        parser.HandleNextDocument(refusal);
    } catch (const YAML::ParserException&) {
        // A text cut short by a refusal or a failed source reads as broken: that is the reason to give.
        checked.raiseRefusal();
        throw;
    } catch (...) {
        // So does a text cut short by its source: the handler may have refused what was left of it.
        checked.raiseSourceFailure();
        throw;
    }
    // The rest of the file is checked too: a refusal anywhere in it refuses the file.
    checked.drain();
    checked.raiseRefusal();
}

bool readEvents(std::istream& stream, YAML::EventHandler& handler, std::string* refusal) {
    if (stream.fail()) { // fail() covers the bad bit as well; end-of-file alone does not count
        log << ERROR << "Error with stream state before parsing." << std::endl;
        stream.clear();
        stream.seekg(0);
    }
    try {
        parseEvents(stream, handler);
        return true;
    } catch (const YAML::Exception& error) {
        reportRefusal(error, refusal);
    }
    return false;
}

} // namespace ostrel::yaml_file
