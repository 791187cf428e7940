/*
 * Checks what a stringa record writes to standard output, with the stream captured while its
 * operations run. Most cases are rows of a table: run() builds a record from a row and makes its
 * calls, and the Reports test compares the flushed pieces with the row's lines. Two further tests
 * use texts too long for the table and work out the expected line in code. The order of calls
 * matters throughout, because lunghezza replaces the stored length that bounds ciclo, while the
 * count carries over from call to call.
 */
#include "captured_output.h"
#include "scattered_text.h"
#include "stringa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();

// 21 bytes with two spaces and five 'a', at positions 5, 10, 13, 15 and 20. The last byte is a
// match, so a count that stops one byte early shows up as 4.
constexpr const char* built_in = "borvia nupa casavolla";

// One record, built from these values, then the operations named by `calls`
// in order: 'L' for lunghezza, 'C' for ciclo.
struct scenario {
    // Also the end of the test's name: unique, and made of letters, digits and underscores only.
    const char* name;
    std::string text;
    char sought;
    std::int32_t start_count;
    // Bounds ciclo only until an 'L' call replaces it with the size of the text.
    std::int32_t start_length;
    std::string calls;
    // One entry for each letter of `calls`, in the same order.
    std::vector<std::string> lines; // expected, without their newline
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const scenario& s, std::ostream* os) {
    *os << s.name;
}

// Returns void because FAIL() needs that: it records a fatal failure and returns from this
// function alone, so the caller has to check for it.
void run(const scenario& s) {
    stringa record(s.text, s.sought, s.start_count, s.start_length);
    for (const char call : s.calls) {
        switch (call) {
        case 'L':
            record.lunghezza();
            break;
        case 'C':
            record.ciclo();
            break;
        default:
            FAIL() << "case " << s.name << " names an unknown call '" << call << "'";
        }
    }
}

class Reports : public testing::TestWithParam<scenario> {};

// Each operation writes exactly one line and flushes right after its
// newline, so every flushed piece must be one whole expected line.
TEST_P(Reports, WritesOneFlushedLinePerCall) {
    const scenario& s = GetParam();
    std::vector<std::string> expected;
    for (const std::string& line : s.lines) {
        // std::endl writes the newline before it flushes, so the newline belongs to the flushed
        // piece.
        expected.push_back(line + '\n');
    }

    // Must exist before run() is called, or the lines would go to the real standard output.
    captured_output out;
    // Ends the test on an unknown call letter, before the comparisons below can add misleading
    // failures.
    ASSERT_NO_FATAL_FAILURE(run(s));

    EXPECT_EQ(out.flushed(), expected);
    // Catches text written after the last flush, which flushed() does not hold.
    EXPECT_EQ(out.pending(), "");
}

// The rows state their results as literals. In ShorterLengthThenMeasured the first ciclo sees only
// the 6 bytes "borvia" and reports 1; lunghezza then stores 21, and the second ciclo adds 5 to
// make 6. In CountWrapsPastInt32Max, 2147483647 + 2 wraps to -2147483647. Literals that contain
// '\0' need the s suffix: without it the conversion to std::string stops at the first NUL, and
// "a\0b\0" would shrink from 4 bytes to 1.
std::vector<scenario> all_scenarios() {
    // clang-format off
    return {
        {"BuiltInRun", built_in, 'a', 0, 0, "LC",
         {"La tua stringa e lunga 21 caratteri", "Il carattere 'a' appare 5 volte."}},
        {"EmptyText", "", 'a', 0, 0, "LC",
         {"La tua stringa e lunga 0 caratteri", "Il carattere 'a' appare 0 volte."}},
        {"EmptyTextKeepsStartCount", "", 'a', 7, 0, "LC",
         {"La tua stringa e lunga 0 caratteri", "Il carattere 'a' appare 7 volte."}},
        {"SpacesAreCharacters", built_in, ' ', 0, 0, "LC",
         {"La tua stringa e lunga 21 caratteri", "Il carattere ' ' appare 2 volte."}},
        {"PunctuationIsCounted", ",a;,b,", ',', 0, 0, "LC",
         {"La tua stringa e lunga 6 caratteri", "Il carattere ',' appare 3 volte."}},
        {"LowercaseSkipsUppercase", "AAaA", 'a', 0, 0, "LC",
         {"La tua stringa e lunga 4 caratteri", "Il carattere 'a' appare 1 volte."}},
        {"UppercaseSkipsLowercase", "AAaA", 'A', 0, 0, "LC",
         {"La tua stringa e lunga 4 caratteri", "Il carattere 'A' appare 3 volte."}},
        {"AbsentCharacterReportsStartCount", built_in, 'z', 9, 0, "LC",
         {"La tua stringa e lunga 21 caratteri", "Il carattere 'z' appare 9 volte."}},
        {"StartCountIsAdded", built_in, 'a', 3, 0, "LC",
         {"La tua stringa e lunga 21 caratteri", "Il carattere 'a' appare 8 volte."}},
        {"NegativeStartCount", built_in, 'a', -7, 0, "LC",
         {"La tua stringa e lunga 21 caratteri", "Il carattere 'a' appare -2 volte."}},
        {"DigitIsWrittenAsItself", "7 e 77", '7', 0, 0, "LC",
         {"La tua stringa e lunga 6 caratteri", "Il carattere '7' appare 3 volte."}},
        {"NulBytesAreCharacters", "a\0b\0"s, '\0', 0, 0, "LC",
         {"La tua stringa e lunga 4 caratteri", "Il carattere '\0' appare 2 volte."s}},
        {"MultibyteTextCountsBytes", "citt\xC3\xA0", '\xC3', 0, 0, "LC",
         {"La tua stringa e lunga 6 caratteri", "Il carattere '\xC3' appare 1 volte."}},
        {"HighByteMatchesOnlyItself", "\xE0\x60\xE0", '\xE0', 0, 0, "LC",
         {"La tua stringa e lunga 3 caratteri", "Il carattere '\xE0' appare 2 volte."}},

        // Repeated calls: the count accumulates, the length is measured afresh.
        {"CicloTwiceAddsTwice", built_in, 'a', 0, 0, "LCC",
         {"La tua stringa e lunga 21 caratteri", "Il carattere 'a' appare 5 volte.",
          "Il carattere 'a' appare 10 volte."}},
        {"LunghezzaTwiceLeavesCountAlone", built_in, 'a', 3, 0, "LLC",
         {"La tua stringa e lunga 21 caratteri", "La tua stringa e lunga 21 caratteri",
          "Il carattere 'a' appare 8 volte."}},
        {"LunghezzaBetweenCicloLeavesCountAlone", built_in, 'a', 0, 0, "LCLC",
         {"La tua stringa e lunga 21 caratteri", "Il carattere 'a' appare 5 volte.",
          "La tua stringa e lunga 21 caratteri", "Il carattere 'a' appare 10 volte."}},

        // ciclo examines as many positions as the stored length says.
        {"CicloFirstWithZeroLength", built_in, 'a', 4, 0, "C",
         {"Il carattere 'a' appare 4 volte."}},
        {"CicloFirstWithNegativeLength", built_in, 'a', 4, -3, "C",
         {"Il carattere 'a' appare 4 volte."}},
        {"CicloFirstWithShorterLength", built_in, 'a', 0, 6, "C",
         {"Il carattere 'a' appare 1 volte."}},
        {"ShorterLengthThenMeasured", built_in, 'a', 0, 6, "CLC",
         {"Il carattere 'a' appare 1 volte.", "La tua stringa e lunga 21 caratteri",
          "Il carattere 'a' appare 6 volte."}},
        {"LongerLengthStopsAtTextEnd", built_in, 'a', 0, 22, "C",
         {"Il carattere 'a' appare 5 volte."}},
        {"LargestLengthStopsAtTextEnd", built_in, 'a', 0, int32_max, "C",
         {"Il carattere 'a' appare 5 volte."}},
        {"LongerLengthOnEmptyText", "", 'a', 2, 100, "C",
         {"Il carattere 'a' appare 2 volte."}},
        // The string's terminating NUL is not part of the text.
        {"LongerLengthSkipsTerminatingNul", "ab", '\0', 0, 3, "C",
         {"Il carattere '\0' appare 0 volte."s}},
        {"LongerLengthOnEmptyTextSkipsNul", "", '\0', 0, 1, "C",
         {"Il carattere '\0' appare 0 volte."s}},

        // Past the int32 range the count wraps as 32-bit addition does.
        {"CountWrapsPastInt32Max", "aa", 'a', int32_max, 0, "LC",
         {"La tua stringa e lunga 2 caratteri", "Il carattere 'a' appare -2147483647 volte."}},
        {"CountCrossesZeroFromBelow", built_in, 'a', -2, 0, "LC",
         {"La tua stringa e lunga 21 caratteri", "Il carattere 'a' appare 3 volte."}},
    };
    // clang-format on
}

INSTANTIATE_TEST_SUITE_P(Stringa, Reports, testing::ValuesIn(all_scenarios()),
                         [](const testing::TestParamInfo<scenario>& param_info) {
                             return param_info.param.name;
                         });

std::string occurrence_line(char sought, std::ptrdiff_t count) {
    // The s suffix makes the first operand a std::string, so that adding `sought` appends a
    // character; on a plain literal it would be pointer arithmetic.
    return "Il carattere '"s + sought + "' appare " + std::to_string(count) + " volte.\n";
}

TEST(StringaCounting, LongTextsMatchAPlainCountOfTheExaminedPrefix) {
    // Sizes start at 1 because size - 1 below would wrap around for 0.
    for (const std::size_t size : {1U, 255U, 256U, 4096U, 70001U}) {
        const std::string text = scattered_text(size);
        // The whole text, all but its last byte, and half of it: 70001 gives 70001, 70000 and
        // 35000, while 1 gives 1, 0 and 0, so an empty prefix is covered too.
        for (const std::size_t examined : {size, size - 1, size / 2}) {
            SCOPED_TRACE("size " + std::to_string(size) + ", examined " + std::to_string(examined));
            const auto prefix = text.substr(0, examined);
            // The record holds the full text but a stored length of `examined`. lunghezza is not
            // called, since it would replace that length and ciclo would read past the prefix.
            stringa record(text, 'x', 0, static_cast<std::int32_t>(examined));

            // A fresh capture in each pass, so that text() holds the line of this record alone.
            captured_output out;
            record.ciclo();

            EXPECT_EQ(out.text(), occurrence_line('x', std::count(prefix.begin(), prefix.end(), 'x')));
        }
    }
}

TEST(StringaCounting, TextOfOnlyMatchesCountsEveryByte) {
    // With nothing but matches the count equals the size, so a total kept too narrow would show:
    // 256 wraps to 0 in 8 bits, and 65536 does in 16.
    for (const std::size_t size : {255U, 256U, 65536U}) {
        SCOPED_TRACE("size " + std::to_string(size));
        stringa record(std::string(size, 'x'), 'x', 0, 0);

        captured_output out;
        // Has to precede ciclo: the record starts with length 0, with which ciclo would examine
        // nothing and report 0.
        record.lunghezza();
        record.ciclo();

        const std::vector<std::string> expected{"La tua stringa e lunga " + std::to_string(size) +
                                                    " caratteri\n",
                                                occurrence_line('x', static_cast<std::ptrdiff_t>(size))};
        // Comparing the pieces rather than the joined text also checks that each line is flushed
        // by itself.
        EXPECT_EQ(out.flushed(), expected);
    }
}

} // namespace
