// Test cases that the unit tests' pass and fail expressions must reject,
// each run on its own: a framework setting that passes one of them would
// pass a broken unit test too.
#include "captured_output.h"
#include "guarded_counting.h"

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
