/*
 * Works out how many bits a declared type takes, reading it from a lexer that is left behind the
 * type wherever it can be. read() tells the forms of a type apart, members() adds up the contents
 * of structures and unions by calling read() again, and packedDimensions() multiplies in the
 * ranges that follow. A TypeWidth without a width carries the reason instead, which callers pass
 * up. Names and range texts are resolved once and kept, failures included, so the scopes behind a
 * TypeReader must not change between its calls.
 */
#include "model/sources/verilog/VerilogTypes.h"

#include <algorithm>
#include <array>

#include "model/sources/verilog/VerilogFileScope.h"

namespace ostrel::verilog {

namespace {

using Role = TypeKeyword::Role;

// The number is the width in bits. The Net words have 0 because they give no width themselves;
// read() does not treat them as types and would look one up as a type's name, so they have to be
// taken before it is called.
constexpr std::array<TypeKeyword, 25> kTypeKeywords = {{
    {"wire", Role::Net, 0, false},        {"wand", Role::Net, 0, false},        {"wor", Role::Net, 0, false},
    {"tri", Role::Net, 0, false},         {"tri0", Role::Net, 0, false},        {"tri1", Role::Net, 0, false},
    {"triand", Role::Net, 0, false},      {"trior", Role::Net, 0, false},       {"trireg", Role::Net, 0, false},
    {"uwire", Role::Net, 0, true},        {"supply0", Role::Net, 0, false},     {"supply1", Role::Net, 0, false},
    {"var", Role::Net, 0, true},          {"reg", Role::Vector, 1, false},      {"logic", Role::Vector, 1, true},
    {"bit", Role::Vector, 1, true},       {"byte", Role::Fixed, 8, true},       {"shortint", Role::Fixed, 16, true},
    {"int", Role::Fixed, 32, true},       {"longint", Role::Fixed, 64, true},   {"integer", Role::Fixed, 32, false},
    {"time", Role::Fixed, 64, false},     {"shortreal", Role::Fixed, 32, true}, {"real", Role::Fixed, 64, false},
    {"realtime", Role::Fixed, 64, false},
}};

// Types a declaration may name that have no width a pin could carry.
constexpr std::array<std::string_view, 6> kTypesWithoutWidth = {"string", "chandle", "event",
                                                                "void",   "type",    "interconnect"};

// How deeply structures and enumerations may nest in one another.
constexpr int kMaxTypeDepth = 32;

template <std::size_t n> bool isOneOf(std::string_view word, const std::array<std::string_view, n>& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

TypeWidth failed(std::string why, bool undeclared = false) {
    return {std::nullopt, std::move(why), undeclared};
}

// A type that already failed comes back unchanged, so the first reason survives. A product beyond
// int64_t becomes a failure instead of wrapping.
TypeWidth times(const TypeWidth& type, int64_t factor) {
    int64_t product = 0;
    if (!type.width) {
        return type;
    }
    if (__builtin_mul_overflow(*type.width, factor, &product)) {
        return failed("the type is too wide");
    }
    return {product, {}};
}

// Appends to what the caller has collected, so "wire" followed by logic becomes "wire logic". A
// null kind means the words are not wanted, as for members and the base of an enumeration.
void addWord(std::string* kind, std::string_view word) {
    if (kind != nullptr) {
        if (!kind->empty()) {
            *kind += ' ';
        }
        kind->append(word);
    }
}

} // namespace

// The pointer refers to the static table and stays valid; null means the word is no keyword of a
// type, which includes the empty word read() uses for an escaped name.
const TypeKeyword* typeKeyword(std::string_view word) {
    for (const TypeKeyword& keyword : kTypeKeywords) {
        if (keyword.word == word) {
            return &keyword;
        }
    }
    return nullptr;
}

// try_emplace makes the entry first and fills it only when it is new. A name that is no type but
// is known to the constants is reported as a type parameter; only one found in neither place is
// marked undeclared here.
const TypeWidth& TypeReader::named(const std::string& name) {
    auto [known, added] = named_.try_emplace(name);
    if (added) {
        const TypeWidth* found = types_.findType(name);
        if (found == nullptr) {
            known->second = constants_.find(name) != nullptr
                                ? failed("its type " + name + " is a type parameter, which is not read")
                                : failed("its type " + name + " is not defined in this file", true);
        } else {
            known->second = found->width
                                ? *found
                                : failed("its type " + name + " is not read: " + found->problem, found->undeclared);
        }
    }
    return known->second;
}

const RangeWidth& TypeReader::range(std::string_view inside) {
    auto [known, added] = ranges_.try_emplace(std::string(inside));
    if (added) {
        // Evaluates the key kept in the map. Equal texts such as 7:0 share one evaluation, which
        // is right only because the constants are the same for all of them.
        known->second = rangeWidth(known->first, constants_);
    }
    return known->second;
}

// Each range multiplies the width: logic [3:0][7:0] goes from 1 to 4 to 32. After a failure the
// remaining ranges are still taken, so that the lexer ends up at the declared name.
TypeWidth TypeReader::packedDimensions(DeclarationLexer& lexer, TypeWidth base) {
    while (lexer.peek().kind == Piece::Range) {
        const DeclarationToken dimension = lexer.take();
        if (!base.width) {
            continue;
        }
        if (!dimension.closed) {
            base = failed("a range is not closed");
            continue;
        }
        const RangeWidth& width = range(dimension.text);
        base = width.width ? times(base, *width.width) : failed(width.problem, width.undeclared);
    }
    return base;
}

// Reads one type and its ranges. `depth` grows with each enumeration base and each structure body,
// and past the limit nothing is taken from the lexer.
TypeWidth TypeReader::read(DeclarationLexer& lexer, std::string* kind, int depth) {
    if (depth > kMaxTypeDepth) {
        return failed("its types nest too deeply");
    }
    const DeclarationToken& next = lexer.peek();
    // A sign or a range without a keyword stands for a vector of single bits, so signed [7:0] is 8
    // wide. The range itself is left for packedDimensions().
    if (next.isWord("signed") || next.isWord("unsigned") || next.kind == Piece::Range) {
        if (next.kind == Piece::Name) {
            lexer.take();
        }
        return packedDimensions(lexer, {1, {}});
    }
    if (next.kind != Piece::Name) {
        return failed(next.kind == Piece::End ? "the type is missing" : "'" + std::string(next.text) + "' is no type");
    }
    // An escaped name is never a keyword.
    const std::string_view word = next.escaped ? std::string_view() : next.text;
    if (const TypeKeyword* keyword = typeKeyword(word); keyword != nullptr && keyword->role != Role::Net) {
        lexer.take();
        addWord(kind, word);
        if (lexer.peek().isWord("signed") || lexer.peek().isWord("unsigned")) {
            lexer.take();
        }
        if (keyword->role == Role::Vector) {
            return packedDimensions(lexer, {1, {}});
        }
        if (lexer.peek().kind == Piece::Range) {
            // The result is dropped; the call only moves the lexer past the ranges before the
            // failure is returned.
            packedDimensions(lexer, {1, {}});
            return failed(std::string(word) + " takes no range");
        }
        return {keyword->width, {}};
    }
    if (isOneOf(word, kTypesWithoutWidth)) {
        lexer.take();
        addWord(kind, word);
        return failed("its type " + std::string(word) + " is not read");
    }
    if (word == "enum") {
        lexer.take();
        addWord(kind, word);
        // Without a base type an enumeration is 32 bits wide; enum logic [2:0] {A, B} takes 3 from
        // its base. The names in the braces have no influence on the width.
        const TypeWidth base = lexer.peek().kind == Piece::Braces ? TypeWidth{32, {}} : read(lexer, nullptr, depth + 1);
        if (lexer.peek().kind != Piece::Braces || !lexer.peek().closed) {
            return failed("its enumeration is not read");
        }
        lexer.take();
        return base;
    }
    if (word == "struct" || word == "union") {
        lexer.take();
        addWord(kind, word);
        const bool packed = lexer.peek().isWord("packed");
        if (packed) {
            lexer.take();
        }
        if (lexer.peek().isWord("signed") || lexer.peek().isWord("unsigned")) {
            lexer.take();
        }
        if (lexer.peek().kind != Piece::Braces || !lexer.peek().closed) {
            return failed("its " + std::string(word) + " is not read");
        }
        const std::string_view inside = lexer.take().text;
        if (!packed) {
            // An empty TypeWidth has no width, so the ranges are skipped without being evaluated.
            packedDimensions(lexer, {});
            return failed("an unpacked " + std::string(word) + " is not read");
        }
        // Ranges behind the braces repeat the whole structure: 17 bits of members followed by
        // [1:0] make 34.
        return packedDimensions(lexer, members(inside, word == "union", depth + 1));
    }
    // A type's name, within its package or not.
    std::string name(lexer.take().text);
    if (lexer.peek().kind == Piece::Scope) {
        lexer.take();
        if (lexer.peek().kind != Piece::Name) {
            return failed("the type " + name + ":: names nothing");
        }
        name += "::" + std::string(lexer.take().text);
    }
    addWord(kind, name);
    return packedDimensions(lexer, named(name));
}

// Reads the text between the braces with a lexer of its own, one member declaration up to its
// semicolon at a time. The first failure ends it, since a partial sum would be no width.
TypeWidth TypeReader::members(std::string_view inside, bool isUnion, int depth) {
    DeclarationLexer lexer(inside);
    int64_t total = 0;
    while (lexer.peek().kind != Piece::End) {
        while (lexer.peek().isWord("rand") || lexer.peek().isWord("randc")) {
            lexer.take();
        }
        const TypeWidth member = read(lexer, nullptr, depth);
        if (depth > kMaxTypeDepth) {
            return member; // refused before it was read: what follows it is not the member's name
        }
        int64_t names = 0;
        while (lexer.peek().kind == Piece::Name) {
            const std::string name(lexer.take().text);
            ++names;
            if (lexer.peek().kind == Piece::Range) {
                // A range behind the name, unlike one in front of it, makes the member an array.
                return failed("its member " + name + " is an array, which is not read");
            }
            if (!lexer.peek().isChar(',')) {
                break;
            }
            lexer.take();
        }
        if (!lexer.peek().isChar(';') || names == 0) {
            return failed("a member of its structure is not read");
        }
        lexer.take();
        // Checked only after the semicolon, so a malformed declaration is reported before a type
        // that could not be read.
        if (!member.width) {
            return member;
        }
        // A structure holds its members one after the other, a union each of them in the same bits.
        const TypeWidth all = times(member, isUnion ? 1 : names);
        if (!all.width) {
            return all;
        }
        // For logic [7:0] a, b; logic c; a structure adds 16 and 1 to get 17, while a union keeps
        // the widest, 8.
        if (isUnion) {
            total = std::max(total, *all.width);
        } else if (__builtin_add_overflow(total, *all.width, &total)) {
            return failed("the type is too wide");
        }
    }
    // Empty braces end up here, because the loop never ran.
    if (total == 0) {
        return failed("its structure has no members");
    }
    return {total, {}};
}

} // namespace ostrel::verilog
