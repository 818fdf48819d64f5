#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Texts shortened to a byte budget for display. The cut never falls inside a UTF-8 character, so a shortened name
// stays readable text however many bytes its characters take.

// The length of the longest prefix of `text` of at most `maxBytes` bytes that does not end inside a character.
// Invalid UTF-8 is cut as it comes: at most three continuation bytes are stepped back over.
std::size_t utf8PrefixLength(std::string_view text, std::size_t maxBytes);

// `text` when it is at most `maxBytes` long; otherwise its longest whole-character prefix within `maxBytes`,
// followed by `marker`.
std::string shortenText(std::string_view text, std::size_t maxBytes, std::string_view marker = "...");
