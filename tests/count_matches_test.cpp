/*
 * Checks the byte-counting loop against std::count, running the same tests on each version of the
 * loop in this build. all_counters() supplies the versions as test parameters, the fixture skips
 * one that this CPU cannot run, and the tests reach the current one through count(). The texts
 * vary in size, starting address and byte values.
 */
#include "count_matches.h"
#include "scattered_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Each version of the counting loop this build has, so that a version the
// host CPU would not pick is tested too.
struct counter {
    const char* name;
    std::uint32_t (*count)(std::string_view, char);
    bool runs_here;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of counter.
void PrintTo(const counter& c, std::ostream* os) {
    *os << c.name;
}

std::vector<counter> all_counters() {
    std::vector<counter> counters{{"Chosen", &count_matches, true}};
#if STRINGA_COUNT_MATCHES_PICKS_SSE2
    counters.push_back({"Baseline", &count_matches_baseline, true});
    // Listed even when the CPU lacks SSE2, so that its tests show up as skipped rather than
    // vanish.
    counters.push_back({"Sse2", &count_matches_sse2, cpu_has_sse2()});
#endif
    return counters;
}

class CountMatches : public testing::TestWithParam<counter> {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the SSE2 version is never called on
        // a CPU without it.
        if (!GetParam().runs_here) {
            GTEST_SKIP() << GetParam().name << " needs an instruction set this CPU lacks";
        }
    }

    static std::uint32_t count(std::string_view bytes, char sought) {
        return GetParam().count(bytes, sought);
    }
};

std::uint32_t expected_count(std::string_view bytes, char sought) {
    return static_cast<std::uint32_t>(std::count(bytes.begin(), bytes.end(), sought));
}

// Sizes around the 255-byte blocks and the 16-byte vectors.
constexpr std::array<std::size_t, 14> sizes{0, 1, 15, 16, 17, 254, 255, 256, 257, 509, 510, 511, 4096, 70001};

TEST_P(CountMatches, MatchesAPlainCountAroundBlockAndVectorBoundaries) {
    for (const std::size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        const std::string text = scattered_text(size);
        EXPECT_EQ(count(text, 'x'), expected_count(text, 'x'));
        EXPECT_EQ(count(text, 'y'), expected_count(text, 'y'));
        EXPECT_EQ(count(text, 'z'), 0U);
    }
}

TEST_P(CountMatches, CountsEveryByteOfATextOfOnlyMatches) {
    for (const std::size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        EXPECT_EQ(count(std::string(size, 'x'), 'x'), size);
    }
}

// Vector loops handle a misaligned head and tail apart from the middle.
TEST_P(CountMatches, CountsTheSameFromAnyStartingAddress) {
    const std::string text = scattered_text(1000);
    // 32 consecutive offsets give every alignment within a 32-byte vector; the last part ends at
    // byte 631 of the 1000.
    for (std::size_t offset = 0; offset < 32; ++offset) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        const std::string_view part = std::string_view(text).substr(offset, 600);
        EXPECT_EQ(count(part, 'x'), expected_count(part, 'x'));
    }
}

// Every byte value, high ones included, matches itself and nothing else.
TEST_P(CountMatches, ComparesEveryByteValueExactly) {
    // Three rounds of 256 values make 768 bytes in which each value occurs three times, 256 bytes
    // apart.
    std::string text;
    for (int round = 0; round < 3; ++round) {
        for (int value = 0; value < 256; ++value) {
            text += static_cast<char>(static_cast<unsigned char>(value));
        }
    }
    for (int value = 0; value < 256; ++value) {
        const auto sought = static_cast<char>(static_cast<unsigned char>(value));
        EXPECT_EQ(count(text, sought), 3U) << "byte " << value;
    }
}

INSTANTIATE_TEST_SUITE_P(AllVersions, CountMatches, testing::ValuesIn(all_counters()),
                         [](const testing::TestParamInfo<counter>& param_info) {
                             // The name becomes the end of the test's name, so it must be unique
                             // and hold only letters, digits and underscores.
                             return param_info.param.name;
                         });

} // namespace
