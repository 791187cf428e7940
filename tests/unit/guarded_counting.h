#ifndef STRINGA_TESTS_GUARDED_COUNTING_H
#define STRINGA_TESTS_GUARDED_COUNTING_H

#include "guarded_pages.h"
#include "scattered_text.h"

#include <doctest/doctest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Runs `count` over texts of 0 to `longest` bytes that end right before an
// inaccessible page, and over texts that start right after one, at each of
// the 64 alignments after it: a loop that reads one byte beyond either end
// of its text faults. Checks each count against a plain one.
template <typename Count> void count_within_guard_pages(Count count, std::size_t longest) {
    constexpr std::size_t alignments = 64;
    const guarded_pages pages(longest + alignments);
    const std::span<char> memory = pages.usable();
    const std::string pattern = scattered_text(memory.size());
    std::vector<std::uint32_t> matches_before(memory.size() + 1, 0);
    for (std::size_t i = 0; i < memory.size(); ++i) {
        memory[i] = pattern[i];
        matches_before[i + 1] = matches_before[i] + (pattern[i] == 'x' ? 1U : 0U);
    }
    const auto expected = [&matches_before](std::size_t start, std::size_t size) {
        return matches_before[start + size] - matches_before[start];
    };

    std::size_t wrong = 0;
    std::string first_wrong;
    const auto check = [&](std::size_t start, std::size_t size, const char* placement) {
        const std::uint32_t counted = count(std::string_view(&memory[start], size), 'x');
        if (counted != expected(start, size)) {
            if (wrong == 0) {
                first_wrong = std::string(placement) + ", " + std::to_string(size) + " bytes at offset " +
                              std::to_string(start) + ": counted " + std::to_string(counted) + ", expected " +
                              std::to_string(expected(start, size));
            }
            ++wrong;
        }
    };
    for (std::size_t size = 0; size <= longest; ++size) {
        check(memory.size() - size, size, "ending before the guard");
        for (std::size_t offset = 0; offset < alignments; ++offset) {
            check(offset, size, "starting after the guard");
        }
    }
    CAPTURE(first_wrong);
    CHECK(wrong == 0);
}

#endif
