/*
 * Runs typed texts through the two strict number readers and compares both the value and the
 * message for the user. A reader gives either a value with an empty problem or no value with a
 * problem, and each row states both halves. The decimal-comma locale object lives through each
 * test, so "2.5" must be read and "2,5" refused regardless of it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/NumberText.h"
#include "support/DecimalCommaLocale.h"

namespace {

using ostrel::number_text::readTypedNumber;
using ostrel::number_text::readTypedWholeNumber;

// What the user types is one number or nothing: a text that a file reader would cut to its leading number is
// refused, with the reason, whatever the locale.
TEST(TypedNumber, TakesOnlyAWholeTextThatIsOneNumberWrittenWithAPoint) {
    ostrel_test::DecimalCommaLocale german;
    // Several refused texts are ones the C library's strtod would accept, such as "nan", "-inf"
    // and "0x10", or would read in part, such as "2.5x". "1e-999" is refused rather than turned
    // into 0, while a typed "0" is fine. The row of sixty sevens shows that a message quotes only
    // the first 40 characters of a long text.
    const struct {
        std::string text;
        std::optional<double> value;
        std::string problem;
    } cases[] = {
        {"2.5", 2.5, ""},
        {"  -0.25\t", -0.25, ""},
        {"+4e-3", 4e-3, ""},
        {".5", 0.5, ""},
        {"5.", 5.0, ""},
        {"1E3", 1000.0, ""},
        {"0", 0.0, ""},
        {"2,5", std::nullopt,
         "\"2,5\" is not a number: use a point as the decimal separator (as in 2.5) and no digit "
         "grouping."},
        {"1,000.5", std::nullopt,
         "\"1,000.5\" is not a number: use a point as the decimal separator (as in 2.5) and "
         "no digit grouping."},
        {"2.5x", std::nullopt, "\"2.5x\" is not a number."},
        {"2.5 V", std::nullopt, "\"2.5 V\" is not a number."},
        {"abc", std::nullopt, "\"abc\" is not a number."},
        {"nan", std::nullopt, "\"nan\" is not a number."},
        {"-inf", std::nullopt, "\"-inf\" is not a number."},
        {"0x10", std::nullopt, "\"0x10\" is not a number."},
        {"1e", std::nullopt, "\"1e\" is not a number."},
        {"1.2.3", std::nullopt, "\"1.2.3\" is not a number."},
        {"-", std::nullopt, "\"-\" is not a number."},
        {"1/2", std::nullopt, "\"1/2\" is not a number."},
        {"", std::nullopt, "Enter a number."},
        {"   ", std::nullopt, "Enter a number."},
        {"1e999", std::nullopt, "\"1e999\" is too large a number."},
        {"-1e999", std::nullopt, "\"-1e999\" is too large a number."},
        {"1e-999", std::nullopt, "\"1e-999\" is too close to zero."},
        {std::string(60, '7') + "x", std::nullopt, "\"" + std::string(40, '7') + "...\" is not a number."},
    };
    for (const auto& c : cases) {
        const ostrel::number_text::TypedNumber read = readTypedNumber(c.text);
        // An absent value and 0.0 compare as different, so a refusal can't pass for a zero.
        EXPECT_EQ(read.value, c.value) << c.text;
        EXPECT_EQ(read.problem, c.problem) << c.text;
    }
}

// The message depends on how far the text gets: "7GB" is no number, "2.5" is a number but not
// whole, and "2.0" or "1e3" have a whole value but are not written in digits only.
TEST(TypedNumber, AWholeNumberIsDigitsOnly) {
    ostrel_test::DecimalCommaLocale german;
    const struct {
        std::string text;
        // Covers the full 64-bit range upwards: INT64_MAX is read exactly, and one more is refused
        // as too large instead of wrapping around.
        std::optional<std::int64_t> value;
        std::string problem;
    } cases[] = {
        {"12", 12, ""},
        {" +7 ", 7, ""},
        {"-3", -3, ""},
        {"9223372036854775807", INT64_MAX, ""},
        {"9223372036854775808", std::nullopt, "\"9223372036854775808\" is too large a number."},
        {"2.5", std::nullopt, "\"2.5\" is not a whole number."},
        {"2.0", std::nullopt, "\"2.0\" is not a whole number: write it in digits only."},
        {"1e3", std::nullopt, "\"1e3\" is not a whole number: write it in digits only."},
        {"7GB", std::nullopt, "\"7GB\" is not a number."},
        {"2,5", std::nullopt,
         "\"2,5\" is not a number: use a point as the decimal separator (as in 2.5) and no digit "
         "grouping."},
        {"", std::nullopt, "Enter a number."},
    };
    for (const auto& c : cases) {
        const ostrel::number_text::TypedWholeNumber read = readTypedWholeNumber(c.text);
        EXPECT_EQ(read.value, c.value) << c.text;
        EXPECT_EQ(read.problem, c.problem) << c.text;
    }
}

} // namespace
