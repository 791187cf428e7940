#include "count_matches.h"
#include "counting_versions.h"
#include "only_matches.h"
#include "scattered_text.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#if STRINGA_COUNT_MATCHES_PICKS_SSE2
#include <cpuid.h>

#include <cstdlib>
#endif

namespace {

std::uint32_t expected_count(std::string_view bytes, char sought) {
    return static_cast<std::uint32_t>(std::count(bytes.begin(), bytes.end(), sought));
}

} // namespace

TEST_CASE("count_matches.MatchesAPlainCountAroundBlockAndVectorBoundaries") {
    for (const counter& c : counters_here()) {
        SUBCASE(c.name) {
            for (const std::size_t size : counting_sizes) {
                CAPTURE(size);
                const std::string text = scattered_text(size);
                CHECK(c.count(text, 'x') == expected_count(text, 'x'));
                CHECK(c.count(text, 'y') == expected_count(text, 'y'));
                CHECK(c.count(text, 'z') == 0U);
            }
        }
    }
}

TEST_CASE("count_matches.CountsEveryByteOfATextOfOnlyMatches") {
    for (const counter& c : counters_here()) {
        SUBCASE(c.name) {
            check_counts_every_byte_of_only_matches(c.count);
        }
    }
}

// Vector loops handle a misaligned head and tail apart from the middle.
TEST_CASE("count_matches.CountsTheSameFromAnyStartingAddress") {
    const std::string text = scattered_text(1000);
    for (const counter& c : counters_here()) {
        SUBCASE(c.name) {
            for (std::size_t offset = 0; offset < 32; ++offset) {
                CAPTURE(offset);
                const std::string_view part = std::string_view(text).substr(offset, 600);
                CHECK(c.count(part, 'x') == expected_count(part, 'x'));
            }
        }
    }
}

// Every byte value, high ones included, matches itself and nothing else.
TEST_CASE("count_matches.ComparesEveryByteValueExactly") {
    std::string text;
    for (int round = 0; round < 3; ++round) {
        for (int value = 0; value < 256; ++value) {
            text += static_cast<char>(static_cast<unsigned char>(value));
        }
    }
    for (const counter& c : counters_here()) {
        SUBCASE(c.name) {
            for (int value = 0; value < 256; ++value) {
                CAPTURE(value);
                CHECK(c.count(text, static_cast<char>(static_cast<unsigned char>(value))) == 3U);
            }
        }
    }
}

#if STRINGA_COUNT_MATCHES_PICKS_SSE2
namespace {

struct cpu_features {
    bool sse;
    bool sse2;
};

// The CPU's own answer, asked apart from the code under test.
cpu_features cpuid_features() {
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    REQUIRE(__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 1);
    constexpr unsigned int sse_bit = 1U << 25U;
    constexpr unsigned int sse2_bit = 1U << 26U;
    return {(edx & sse_bit) != 0, (edx & sse2_bit) != 0};
}

// Whether the test preset says that the CPU the tests run on has a
// feature: "1" or "0" in the environment variable `name`.
bool preset_says(const std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    REQUIRE_MESSAGE(value != nullptr, name, " is not set: run the tests through a test preset");
    const std::string_view said(value);
    REQUIRE_MESSAGE((said == "1" || said == "0"), name, " must be 1 or 0, not '", said, "'");
    return said == "1";
}

} // namespace

// Each test preset names the CPU it runs on: an emulator that runs another
// one would leave a version of the loop, or the choice between them,
// untested.
TEST_CASE("count_matches.RunsOnTheCpuThatThePresetNames") {
    const bool preset_says_sse = preset_says("STRINGA_TEST_CPU_HAS_SSE");
    const bool preset_says_sse2 = preset_says("STRINGA_TEST_CPU_HAS_SSE2");
    const cpu_features found = cpuid_features();
    CHECK(found.sse == preset_says_sse);
    CHECK(found.sse2 == preset_says_sse2);
}

// The version picked is held to what the preset says of the CPU, which the
// test case above holds to the CPU's own answer.
TEST_CASE("count_matches.PicksTheSse2VersionExactlyWhenTheCpuHasSse2") {
    const bool has_sse2 = preset_says("STRINGA_TEST_CPU_HAS_SSE2");
    CAPTURE(has_sse2);
    CHECK(cpu_has_sse2() == has_sse2);
    const bool picks_sse2 = chosen_count_matches() == &count_matches_sse2;
    const bool picks_baseline = chosen_count_matches() == &count_matches_baseline;
    CHECK(picks_sse2 == has_sse2);
    CHECK(picks_baseline == !has_sse2);
}
#endif
