/*
 * Answers by comparing spellings, mostly against one constant table whose rows hold a header's
 * exact macro names and the beginnings it reserves. headerMayDefine finds the row of a header and
 * hands it to defines, which tries the exact names first and then the beginnings, walking both
 * lists with anyEntry. A header without a row is tried against the whole table. The predefined
 * macros and the test for reserved names do not use the table.
 */
#include "model/sources/c/CStandard.h"

#include <algorithm>
#include <array>

namespace ostrel::c_source {

namespace {

// The macros of a standard header: the names it defines, and the beginnings it reserves for macros of its own.
struct HeaderMacros {
    std::string_view header;
    std::string_view names;    // one blank apart
    std::string_view prefixes; // one blank apart; see prefixReserves
};

// C17, clause 7 and its future library directions (7.31).
constexpr std::array<HeaderMacros, 29> kHeaders = {{
    {"assert.h", "assert static_assert", ""},
    {"complex.h", "complex _Complex_I imaginary _Imaginary_I I CMPLX CMPLXF CMPLXL", ""},
    {"ctype.h", "", ""},
    {"errno.h", "errno", "E"},
    {"fenv.h", "FE_DFL_ENV", "FE_"},
    {"float.h", "DECIMAL_DIG FLT_ROUNDS FLT_EVAL_METHOD FLT_RADIX", "FLT_ DBL_ LDBL_"},
    {"inttypes.h",
     "PTRDIFF_MIN PTRDIFF_MAX SIG_ATOMIC_MIN SIG_ATOMIC_MAX SIZE_MAX WCHAR_MIN WCHAR_MAX WINT_MIN WINT_MAX",
     "PRI SCN INT UINT"},
    {"iso646.h", "and and_eq bitand bitor compl not not_eq or or_eq xor xor_eq", ""},
    {"limits.h",
     "CHAR_BIT SCHAR_MIN SCHAR_MAX UCHAR_MAX CHAR_MIN CHAR_MAX MB_LEN_MAX SHRT_MIN SHRT_MAX USHRT_MAX INT_MIN INT_MAX "
     "UINT_MAX LONG_MIN LONG_MAX ULONG_MAX LLONG_MIN LLONG_MAX ULLONG_MAX",
     ""},
    {"locale.h", "NULL", "LC_"},
    {"math.h",
     "HUGE_VAL HUGE_VALF HUGE_VALL INFINITY NAN MATH_ERRNO MATH_ERREXCEPT math_errhandling fpclassify isfinite isinf "
     "isnan isnormal signbit isgreater isgreaterequal isless islessequal islessgreater isunordered",
     "FP_"},
    {"setjmp.h", "setjmp", ""},
    {"signal.h", "", "SIG SIG_"},
    {"stdalign.h", "alignas alignof __alignas_is_defined __alignof_is_defined", ""},
    {"stdarg.h", "va_arg va_copy va_end va_start", ""},
    {"stdatomic.h", "kill_dependency", "ATOMIC_"},
    {"stdbool.h", "bool true false __bool_true_false_are_defined", ""},
    {"stddef.h", "NULL offsetof", ""},
    {"stdint.h", "PTRDIFF_MIN PTRDIFF_MAX SIG_ATOMIC_MIN SIG_ATOMIC_MAX SIZE_MAX WCHAR_MIN WCHAR_MAX WINT_MIN WINT_MAX",
     "INT UINT"},
    {"stdio.h",
     "BUFSIZ EOF FOPEN_MAX FILENAME_MAX L_tmpnam SEEK_CUR SEEK_END SEEK_SET TMP_MAX stderr stdin stdout NULL _IOFBF "
     "_IOLBF _IONBF",
     ""},
    {"stdlib.h", "EXIT_FAILURE EXIT_SUCCESS RAND_MAX MB_CUR_MAX NULL", ""},
    {"stdnoreturn.h", "noreturn", ""},
    {"string.h", "NULL", ""},
    {"tgmath.h", "", ""},
    {"threads.h", "thread_local ONCE_FLAG_INIT TSS_DTOR_ITERATIONS", ""},
    {"time.h", "NULL CLOCKS_PER_SEC TIME_UTC", "TIME_"},
    {"uchar.h", "", ""},
    {"wchar.h", "NULL WCHAR_MAX WCHAR_MIN WEOF", ""},
    {"wctype.h", "WEOF", ""},
}};

bool isCapitalOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether `holds` is true of any entry of a list whose entries stand one blank apart.
template <typename Check> bool anyEntry(std::string_view list, Check holds) {
    // The last entry has no blank behind it, so both bounds stop at the size of the list. In "PRI
    // SCN", the first blank is at 3 and four characters go; for the SCN left over, find gives
    // npos, the entry is three characters long, and three go instead of four, which would run past
    // the view. An empty list gives false without calling `holds`.
    while (!list.empty()) {
        const std::size_t blank = std::min(list.find(' '), list.size());
        if (holds(list.substr(0, blank))) {
            return true;
        }
        list.remove_prefix(std::min(blank + 1, list.size()));
    }
    return false;
}

// A beginning reserves the names in which a capital letter or a digit follows it; PRI and SCN those in which a small
// letter or X follows; INT and UINT those that end in _MAX, _MIN or _C (INT8_MAX, UINTMAX_C).
bool prefixReserves(std::string_view prefix, std::string_view name) {
    // A name equal to the beginning is not reserved by it, and ruling that out here keeps the read
    // of the next character inside the name.
    if (!name.starts_with(prefix) || name.size() == prefix.size()) {
        return false;
    }
    const char next = name[prefix.size()];
    // So PRId32 and PRIX64 pass, while PRINT does not.
    if (prefix == "PRI" || prefix == "SCN") {
        return (next >= 'a' && next <= 'z') || next == 'X';
    }
    // The character right behind the beginning is not looked at here: INT_MAX passes as INT8_MAX
    // does, and INTERVAL fails.
    if (prefix == "INT" || prefix == "UINT") {
        return name.ends_with("_MAX") || name.ends_with("_MIN") || name.ends_with("_C");
    }
    // An underscore fails this test, which is why signal.h lists SIG_ beside SIG: SIGINT passes by
    // SIG, but SIG_DFL only by SIG_.
    return isCapitalOrDigit(next);
}

bool defines(const HeaderMacros& header, std::string_view name) {
    return anyEntry(header.names, [&](std::string_view entry) { return entry == name; }) ||
           anyEntry(header.prefixes, [&](std::string_view prefix) { return prefixReserves(prefix, name); });
}

} // namespace

const std::vector<PredefinedMacro>& predefinedMacros() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; the views in it point at string literals.
    static const std::vector<PredefinedMacro> macros = {
        {"__STDC__", "1"},        {"__STDC_VERSION__", "201710L"},
        {"__STDC_HOSTED__", "1"}, {"__LINE__", ""},
        {"__FILE__", "\"\""},     {"__DATE__", "\"\""},
        {"__TIME__", "\"\""},
    };
    return macros;
}

bool isNeverPredefined(std::string_view name) {
    return name == "__cplusplus";
}

bool isReservedName(std::string_view name) {
    // The size test comes first because name[1] is read next. __x and _Bool pass; _x and a lone
    // underscore do not.
    return name.size() >= 2 && name[0] == '_' && (name[1] == '_' || (name[1] >= 'A' && name[1] <= 'Z'));
}

bool isStandardHeader(std::string_view header) {
    return std::any_of(kHeaders.begin(), kHeaders.end(), [&](const HeaderMacros& h) { return h.header == header; });
}

bool headerMayDefine(std::string_view header, std::string_view name) {
    // A standard header answers from its own row alone: EINTR is a yes for errno.h and a no for
    // string.h.
    const auto standard =
        std::find_if(kHeaders.begin(), kHeaders.end(), [&](const HeaderMacros& h) { return h.header == header; });
    if (standard != kHeaders.end()) {
        return defines(*standard, name);
    }
    return std::any_of(kHeaders.begin(), kHeaders.end(), [&](const HeaderMacros& h) { return defines(h, name); });
}

} // namespace ostrel::c_source
