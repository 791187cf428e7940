#include "captured_output.h"
#include "scattered_text.h"
#include "stringa.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_literals;

namespace {

constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();

// A sample text for the tests, three words apart by single spaces with five
// lowercase a's, like the text the program measures but not bound to it.
constexpr std::string_view sample = "borvia nupa casavolla";
constexpr auto sample_length = static_cast<std::int32_t>(sample.size());

// One record, built from these values, then the operations named by `calls`
// in order: 'L' for lunghezza, 'C' for ciclo.
struct scenario {
    const char* name;
    std::string text;
    char sought;
    std::int32_t start_count;
    std::int32_t start_length;
    std::string calls;
    std::vector<std::string> lines; // expected, without their newline
};

std::string length_line(std::int64_t length) {
    return "La tua stringa e lunga " + std::to_string(length) + " caratteri";
}

std::string occurrence_line(char sought, std::int64_t count) {
    return "Il carattere '"s + sought + "' appare " + std::to_string(count) + " volte.";
}

std::vector<scenario> all_scenarios() {
    const std::string sample_text(sample);
    // clang-format off
    return {
        {"SampleRun", sample_text, 'a', 0, 0, "LC", {length_line(21), occurrence_line('a', 5)}},
        {"EmptyText", "", 'a', 0, 0, "LC", {length_line(0), occurrence_line('a', 0)}},
        {"EmptyTextKeepsStartCount", "", 'a', 7, 0, "LC", {length_line(0), occurrence_line('a', 7)}},
        {"SpacesAreCharacters", sample_text, ' ', 0, 0, "LC", {length_line(21), occurrence_line(' ', 2)}},
        {"PunctuationIsCounted", ",a;,b,", ',', 0, 0, "LC", {length_line(6), occurrence_line(',', 3)}},
        {"LowercaseSkipsUppercase", "AAaA", 'a', 0, 0, "LC", {length_line(4), occurrence_line('a', 1)}},
        {"UppercaseSkipsLowercase", "AAaA", 'A', 0, 0, "LC", {length_line(4), occurrence_line('A', 3)}},
        {"AbsentCharacterReportsStartCount", sample_text, 'z', 9, 0, "LC", {length_line(21), occurrence_line('z', 9)}},
        {"StartCountIsAdded", sample_text, 'a', 3, 0, "LC", {length_line(21), occurrence_line('a', 8)}},
        {"NegativeStartCount", sample_text, 'a', -7, 0, "LC", {length_line(21), occurrence_line('a', -2)}},
        {"NulBytesAreCharacters", "a\0b\0"s, '\0', 0, 0, "LC", {length_line(4), occurrence_line('\0', 2)}},
        {"MultibyteTextCountsBytes", "citt\xC3\xA0", '\xC3', 0, 0, "LC", {length_line(6), occurrence_line('\xC3', 1)}},
        {"HighByteMatchesOnlyItself", "\xE0\x60\xE0", '\xE0', 0, 0, "LC", {length_line(3), occurrence_line('\xE0', 2)}},
        // Written out whole: the character is written as itself, not as its code 55.
        {"DigitIsWrittenAsItself", "7 e 77", '7', 0, 0, "LC",
         {"La tua stringa e lunga 6 caratteri", "Il carattere '7' appare 3 volte."}},

        // Repeated calls: the count accumulates, the length is measured afresh.
        {"CicloTwiceAddsTwice", sample_text, 'a', 0, 0, "LCC",
         {length_line(21), occurrence_line('a', 5), occurrence_line('a', 10)}},
        {"LunghezzaTwiceLeavesCountAlone", sample_text, 'a', 3, 0, "LLC",
         {length_line(21), length_line(21), occurrence_line('a', 8)}},
        {"LunghezzaBetweenCicloLeavesCountAlone", sample_text, 'a', 0, 0, "LCLC",
         {length_line(21), occurrence_line('a', 5), length_line(21), occurrence_line('a', 10)}},

        // ciclo examines as many positions as the stored length says.
        {"CicloFirstWithZeroLength", sample_text, 'a', 4, 0, "C", {occurrence_line('a', 4)}},
        {"CicloFirstWithNegativeLength", sample_text, 'a', 4, -3, "C", {occurrence_line('a', 4)}},
        {"CicloFirstWithShorterLength", sample_text, 'a', 0, 6, "C", {occurrence_line('a', 1)}},
        {"ShorterLengthThenMeasured", sample_text, 'a', 0, 6, "CLC",
         {occurrence_line('a', 1), length_line(21), occurrence_line('a', 6)}},
        {"LongerLengthStopsAtTextEnd", sample_text, 'a', 0, sample_length + 1, "C", {occurrence_line('a', 5)}},
        {"LargestLengthStopsAtTextEnd", sample_text, 'a', 0, int32_max, "C", {occurrence_line('a', 5)}},
        {"LongerLengthOnEmptyText", "", 'a', 2, 100, "C", {occurrence_line('a', 2)}},
        // The string's terminating NUL is not part of the text.
        {"LongerLengthSkipsTerminatingNul", "ab", '\0', 0, 3, "C", {occurrence_line('\0', 0)}},
        {"LongerLengthOnEmptyTextSkipsNul", "", '\0', 0, 1, "C", {occurrence_line('\0', 0)}},

        // Past the int32 range the count wraps as 32-bit addition does.
        {"CountWrapsPastInt32Max", "aa", 'a', int32_max, 0, "LC",
         {length_line(2), "Il carattere 'a' appare -2147483647 volte."}},
        {"CountCrossesZeroFromBelow", sample_text, 'a', -2, 0, "LC", {length_line(21), occurrence_line('a', 3)}},
    };
    // clang-format on
}

// Runs the calls of `s` on a fresh record.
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
            FAIL("case ", s.name, " names an unknown call '", call, "'");
        }
    }
}

} // namespace

// Each operation writes exactly one line and flushes right after its
// newline, so every flushed piece must be one whole expected line.
TEST_CASE("stringa.EachCallWritesOneFlushedLine") {
    // The sample's own figures, on which the table's expectations rest.
    REQUIRE(std::count(sample.begin(), sample.end(), 'a') == 5);
    REQUIRE(sample.size() == 21);

    for (const scenario& s : all_scenarios()) {
        SUBCASE(s.name) {
            std::vector<std::string> expected;
            for (const std::string& line : s.lines) {
                expected.push_back(line + '\n');
            }

            const captured_output out;
            run(s);

            CHECK(out.flushed() == expected);
            CHECK(out.pending().empty());
        }
    }
}

TEST_CASE("stringa.LongTextsMatchAPlainCountOfTheExaminedPrefix") {
    for (const std::size_t size : std::to_array<std::size_t>({1, 223, 224, 225, 4096, 70001, 300001})) {
        const std::string text = scattered_text(size);
        for (const std::size_t examined : {size, size - 1, size / 2}) {
            CAPTURE(size);
            CAPTURE(examined);
            const std::string_view prefix = std::string_view(text).substr(0, examined);
            stringa record(text, 'x', 0, static_cast<std::int32_t>(examined));

            const captured_output out;
            record.ciclo();

            CHECK(out.text() == occurrence_line('x', std::count(prefix.begin(), prefix.end(), 'x')) + '\n');
        }
    }
}

TEST_CASE("stringa.TextOfOnlyMatchesCountsEveryByte") {
    for (const std::size_t size : std::to_array<std::size_t>({224, 255, 256, 65536})) {
        CAPTURE(size);
        stringa record(std::string(size, 'x'), 'x', 0, 0);

        const captured_output out;
        record.lunghezza();
        record.ciclo();

        const auto count = static_cast<std::int64_t>(size);
        CHECK(out.flushed() ==
              std::vector<std::string>{length_line(count) + '\n', occurrence_line('x', count) + '\n'});
    }
}
