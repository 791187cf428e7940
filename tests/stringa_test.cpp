#include "captured_output.h"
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

constexpr const char* built_in = "borvia nupa casavolla";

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

// Names the case in test output instead of dumping its bytes.
void PrintTo(const scenario& s, std::ostream* os) {
    *os << s.name;
}

void run(const scenario& s) {
    stringa record(s.text, s.sought, s.start_count, s.start_length);
    for (const char call : s.calls) {
        if (call == 'L') {
            record.lunghezza();
        } else {
            record.ciclo();
        }
    }
}

class reports : public testing::TestWithParam<scenario> {};

// Each operation writes exactly one line and flushes right after its
// newline, so every flushed piece must be one whole expected line.
TEST_P(reports, writes_one_flushed_line_per_call) {
    const scenario& s = GetParam();
    std::vector<std::string> expected;
    for (const std::string& line : s.lines) {
        expected.push_back(line + '\n');
    }

    captured_output out;
    run(s);

    EXPECT_EQ(out.flushed(), expected);
    EXPECT_EQ(out.pending(), "");
}

std::vector<scenario> all_scenarios() {
    // clang-format off
    return {
        {"built_in_run", built_in, 'a', 0, 0, "LC",
         {"La tua stringa e lunga 21 caratteri", "Il carattere 'a' appare 5 volte."}},
        {"empty_text", "", 'a', 0, 0, "LC",
         {"La tua stringa e lunga 0 caratteri", "Il carattere 'a' appare 0 volte."}},
        {"empty_text_keeps_start_count", "", 'a', 7, 0, "LC",
         {"La tua stringa e lunga 0 caratteri", "Il carattere 'a' appare 7 volte."}},
        {"spaces_are_characters", built_in, ' ', 0, 0, "LC",
         {"La tua stringa e lunga 21 caratteri", "Il carattere ' ' appare 2 volte."}},
        {"punctuation_is_counted", ",a;,b,", ',', 0, 0, "LC",
         {"La tua stringa e lunga 6 caratteri", "Il carattere ',' appare 3 volte."}},
        {"lowercase_skips_uppercase", "AAaA", 'a', 0, 0, "LC",
         {"La tua stringa e lunga 4 caratteri", "Il carattere 'a' appare 1 volte."}},
        {"uppercase_skips_lowercase", "AAaA", 'A', 0, 0, "LC",
         {"La tua stringa e lunga 4 caratteri", "Il carattere 'A' appare 3 volte."}},
        {"absent_character_reports_start_count", built_in, 'z', 9, 0, "LC",
         {"La tua stringa e lunga 21 caratteri", "Il carattere 'z' appare 9 volte."}},
        {"start_count_is_added", built_in, 'a', 3, 0, "LC",
         {"La tua stringa e lunga 21 caratteri", "Il carattere 'a' appare 8 volte."}},
        {"negative_start_count", built_in, 'a', -7, 0, "LC",
         {"La tua stringa e lunga 21 caratteri", "Il carattere 'a' appare -2 volte."}},
        {"digit_is_written_as_itself", "7 e 77", '7', 0, 0, "LC",
         {"La tua stringa e lunga 6 caratteri", "Il carattere '7' appare 3 volte."}},
        {"nul_bytes_are_characters", "a\0b\0"s, '\0', 0, 0, "LC",
         {"La tua stringa e lunga 4 caratteri", "Il carattere '\0' appare 2 volte."s}},
        {"multibyte_text_counts_bytes", "citt\xC3\xA0", '\xC3', 0, 0, "LC",
         {"La tua stringa e lunga 6 caratteri", "Il carattere '\xC3' appare 1 volte."}},
        {"high_byte_matches_only_itself", "\xE0\x60\xE0", '\xE0', 0, 0, "LC",
         {"La tua stringa e lunga 3 caratteri", "Il carattere '\xE0' appare 2 volte."}},

        // Repeated calls: the count accumulates, the length is measured afresh.
        {"ciclo_twice_adds_twice", built_in, 'a', 0, 0, "LCC",
         {"La tua stringa e lunga 21 caratteri", "Il carattere 'a' appare 5 volte.",
          "Il carattere 'a' appare 10 volte."}},
        {"lunghezza_twice_leaves_count_alone", built_in, 'a', 0, 0, "LLC",
         {"La tua stringa e lunga 21 caratteri", "La tua stringa e lunga 21 caratteri",
          "Il carattere 'a' appare 5 volte."}},

        // ciclo examines as many positions as the stored length says.
        {"ciclo_first_with_zero_length", built_in, 'a', 4, 0, "C",
         {"Il carattere 'a' appare 4 volte."}},
        {"ciclo_first_with_negative_length", built_in, 'a', 4, -3, "C",
         {"Il carattere 'a' appare 4 volte."}},
        {"ciclo_first_with_shorter_length", built_in, 'a', 0, 6, "C",
         {"Il carattere 'a' appare 1 volte."}},
        {"shorter_length_then_measured", built_in, 'a', 0, 6, "CLC",
         {"Il carattere 'a' appare 1 volte.", "La tua stringa e lunga 21 caratteri",
          "Il carattere 'a' appare 6 volte."}},
        {"longer_length_stops_at_text_end", built_in, 'a', 0, 22, "C",
         {"Il carattere 'a' appare 5 volte."}},
        {"largest_length_stops_at_text_end", built_in, 'a', 0, int32_max, "C",
         {"Il carattere 'a' appare 5 volte."}},
        {"longer_length_on_empty_text", "", 'a', 2, 100, "C",
         {"Il carattere 'a' appare 2 volte."}},

        // Past the int32 range the count wraps as 32-bit addition does.
        {"count_wraps_past_int32_max", "aa", 'a', int32_max, 0, "LC",
         {"La tua stringa e lunga 2 caratteri", "Il carattere 'a' appare -2147483647 volte."}},
        {"count_crosses_zero_from_below", built_in, 'a', -2, 0, "LC",
         {"La tua stringa e lunga 21 caratteri", "Il carattere 'a' appare 3 volte."}},
    };
    // clang-format on
}

INSTANTIATE_TEST_SUITE_P(stringa, reports, testing::ValuesIn(all_scenarios()),
                         [](const testing::TestParamInfo<scenario>& param_info) {
                             return param_info.param.name;
                         });

std::string occurrence_line(char sought, std::ptrdiff_t count) {
    return "Il carattere '"s + sought + "' appare " + std::to_string(count) + " volte.\n";
}

// Texts long enough for the counting to run over many blocks, with matches
// at irregular places, the first and the last byte among them.
std::string scattered_text(std::size_t size) {
    std::string text(size, 'y');
    for (std::size_t i = 0; i < size; i += 1 + (i % 7)) {
        text[i] = 'x';
    }
    if (size > 0) {
        text.back() = 'x';
    }
    return text;
}

TEST(stringa_counting, long_texts_match_a_plain_count_of_the_examined_prefix) {
    for (const std::size_t size : {1U, 254U, 255U, 256U, 511U, 4096U, 70001U}) {
        const std::string text = scattered_text(size);
        for (const std::size_t examined : {size, size - 1, size / 2}) {
            SCOPED_TRACE("size " + std::to_string(size) + ", examined " + std::to_string(examined));
            const auto prefix = text.substr(0, examined);
            stringa record(text, 'x', 0, static_cast<std::int32_t>(examined));

            captured_output out;
            record.ciclo();

            EXPECT_EQ(out.text(), occurrence_line('x', std::count(prefix.begin(), prefix.end(), 'x')));
        }
    }
}

TEST(stringa_counting, text_of_only_matches_counts_every_byte) {
    for (const std::size_t size : {255U, 256U, 1000U, 65536U}) {
        SCOPED_TRACE("size " + std::to_string(size));
        stringa record(std::string(size, 'x'), 'x', 0, 0);

        captured_output out;
        record.lunghezza();
        record.ciclo();

        EXPECT_EQ(out.flushed().back(), occurrence_line('x', static_cast<std::ptrdiff_t>(size)));
    }
}

} // namespace
