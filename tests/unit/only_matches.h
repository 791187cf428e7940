#ifndef STRINGA_TESTS_ONLY_MATCHES_H
#define STRINGA_TESTS_ONLY_MATCHES_H

#include <doctest/doctest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Sizes around the ends of the loop's pieces: the 16-byte vectors; the
// 192-byte rounds and the 63 rounds (12,096 bytes) after which the rounds'
// byte counters are widened, twice over; the 224-byte blocks and the 255
// bytes a block's counter holds; and texts of many of each.
inline constexpr auto counting_sizes = std::to_array<std::size_t>(
    {0,     1,     15,    16,    17,    31,    32,    33,    191,   192,   193,   223,   224,
     225,   254,   255,   256,   383,   384,   385,   447,   448,   449,   4096,  12095, 12096,
     12097, 12287, 12288, 12289, 24191, 24192, 24193, 24383, 24384, 24576, 70001, 300001});

// Checks that `count` counts every byte of texts made only of the sought
// byte, where every lane of every counter gains the most it can each round:
// a counter widened too late wraps, and its count falls short. Each size
// starts at 16 offsets in turn, so that at one of them the text starts at a
// 16-byte boundary and holds as many whole rounds as its size allows,
// whatever the alignment of the memory it is given.
template <typename Count> void check_counts_every_byte_of_only_matches(Count count) {
    constexpr std::size_t offsets = 16;
    for (const std::size_t size : counting_sizes) {
        const std::string memory(size + offsets, 'x');
        for (std::size_t offset = 0; offset < offsets; ++offset) {
            CAPTURE(size);
            CAPTURE(offset);
            const std::uint32_t counted = count(std::string_view(memory).substr(offset, size), 'x');
            CHECK(counted == size);
        }
    }
}

#endif
