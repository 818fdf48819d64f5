#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/resources/LogColumn.h"

// What tells a signal log whose header fits its records from one whose header does not. The format has no magic
// number, record count or checksum, so a header that declares one signal more than it names, or names one more than
// it declares, reads without any error of its own: the records are then taken out of step. These checks catch that
// from what the writer always does: it names every signal with text, and its record times never go back.
namespace ostrel::oslog {

// A name the writer could have written: not empty, valid UTF-8 text without an ASCII control character.
bool isSignalName(std::string_view bytes);

// The length of a signal name at the start of `bytes` that a zero byte ends, as a header that names more signals than
// it declares leaves before the records; 0 when the bytes do not start so.
std::size_t nameAtStart(std::string_view bytes);

// Times as the writer records them: every one a finite number, none before the one ahead of it.
bool timesHoldUp(const LogColumn& times);

// "1 signal", "3 signals".
std::string signalCount(std::uint64_t count);

} // namespace ostrel::oslog
