// Test cases that the unit tests' pass and fail expressions must reject,
// each run on its own: a framework setting that passes one of them would
// pass a broken unit test too.
#include "captured_output.h"
#include "count_matches.h"
#include "guarded_counting.h"
#include "only_matches.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

// A failed WARN fails no test case of its own accord.
TEST_CASE("KnownBad.OnlyAFailingWarn") {
    WARN(1 == 2);
}

// Two flushes, the second with nothing written since the first, asserted
// as one: the capture must record both, or the tests could not tell a
// report flushed once from one flushed twice.
TEST_CASE("KnownBad.OneFlushWhereThereWereTwo") {
    const captured_output out;
    std::cout << "one line\n" << std::flush << std::flush;
    CHECK(out.flushed() == std::vector<std::string>{"one line\n"});
}

// Counts right, but in blocks of 16 bytes read whole, up to 15 bytes beyond
// the end of the text: the guard pages must make it fault.
TEST_CASE("KnownBad.ACountThatReadsPastTheEnd") {
    const auto count_reading_past_the_end = [](std::string_view bytes, char sought) {
        std::uint32_t count = 0;
        for (std::size_t at = 0; at < bytes.size(); at += 16) {
            std::array<char, 16> block{};
            std::memcpy(block.data(), bytes.substr(at).data(), block.size());
            const auto valid =
                static_cast<std::ptrdiff_t>(std::min<std::size_t>(block.size(), bytes.size() - at));
            count += static_cast<std::uint32_t>(std::count(block.begin(), block.begin() + valid, sought));
        }
        return count;
    };
    count_within_guard_pages(count_reading_past_the_end, 64);
}

// x86's SSE2 rounds, with their byte counters widened every 64 rounds where
// 63 is the most that is safe: a lane of texts made only of the sought byte
// reaches 256 and wraps, which the test of such texts must see.
#if defined(__GNUC__) && (defined(__SSE2__) || STRINGA_COUNT_MATCHES_PICKS_SSE2)
#include "count_in_rounds.h"

namespace {
[[gnu::target("sse2")]] std::uint32_t count_widening_every_64_rounds(std::string_view bytes, char sought) {
    constexpr std::size_t too_many_rounds = 64;
    if (bytes.size() < lanes) {
        return static_cast<std::uint32_t>(std::count(bytes.begin(), bytes.end(), sought));
    }
    return count_in_rounds<too_many_rounds>(bytes, sought);
}

#ifndef NDEBUG
[[gnu::target("sse2")]] std::uint32_t count_in_rounds_whatever_the_size(std::string_view bytes, char sought) {
    return count_in_rounds<1>(bytes, sought);
}
#endif
} // namespace

TEST_CASE("KnownBad.ACounterWidenedEvery64Rounds") {
#if STRINGA_COUNT_MATCHES_PICKS_SSE2
    if (!cpu_has_sse2()) {
        MESSAGE("not run: this CPU lacks SSE2");
        return;
    }
#endif
    check_counts_every_byte_of_only_matches(count_widening_every_64_rounds);
}

// The rounds read a text's first and last 16 bytes whole: a shorter text,
// which count_matches never gives them, must stop a build with assertions.
// (Only such a build has the case: elsewhere it would read out of bounds.)
#ifndef NDEBUG
TEST_CASE("KnownBad.RoundsOfATextShorterThanAVector") {
#if STRINGA_COUNT_MATCHES_PICKS_SSE2
    if (!cpu_has_sse2()) {
        MESSAGE("not run: this CPU lacks SSE2");
        return;
    }
#endif
    const std::string_view shorter = "fifteen bytes..";
    CHECK(count_in_rounds_whatever_the_size(shorter, '.') == 2);
}
#endif
#endif
