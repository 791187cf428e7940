#ifndef STRINGA_COUNT_IN_ROUNDS_H
#define STRINGA_COUNT_IN_ROUNDS_H

// The SSE2 body of the counting loop, for x86 with GCC or Clang. Internal to
// the program: only count_matches.cpp and the tests include it.

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Rounds of 192 bytes: three 16-lane byte counters, each fed the sum of four
// compares a round. Summing four compares before they reach a counter costs
// three adds and one subtract for four loads, and keeps each counter's chain
// of additions a round long, so that the loads, not the adds, set the pace.
// A lane gains at most 4 a round, so each counter is widened into 64-bit
// sums (psadbw) every `RoundsPerWidening` rounds, before a lane can pass 255:
// 63 is the most that is safe. The tests instantiate 64, which is not.
//
// Counts the whole rounds at the start of `bytes`, which must start at a
// multiple of `rounds_alignment`, modulo 2^32, and leaves the rest, fewer
// than 192 bytes, in `bytes`.
//
// Always inlined, so that no function of its own carries SSE2 instructions:
// on 32-bit x86 they belong to count_matches_sse2 alone.
// 16 bytes of an SSE register, as GCC and Clang vectors: a compare gives -1
// in each lane that is equal and 0 in the others.
using byte_lanes [[gnu::vector_size(16)]] = signed char;

// The rounds read 16 bytes at a 16-byte boundary: such a load can be the
// compare's own operand, one instruction where an unaligned one takes two.
inline constexpr std::size_t rounds_alignment = sizeof(byte_lanes);

// How many of the first bytes of `bytes` lie before a 16-byte boundary,
// where the rounds can start.
inline std::size_t bytes_before_rounds(std::string_view bytes) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): only the address's low bits are read
    const auto address = reinterpret_cast<std::uintptr_t>(bytes.data());
    return std::min(bytes.size(), (rounds_alignment - address % rounds_alignment) % rounds_alignment);
}

[[gnu::target("sse2"), gnu::always_inline]] inline byte_lanes load_lanes(const char* bytes) {
    byte_lanes lanes;
    std::memcpy(&lanes, __builtin_assume_aligned(bytes, rounds_alignment), sizeof lanes);
    return lanes;
}

// Minus the number of matches in each lane of the 64 aligned bytes at `at`
// in `bytes`: from 0 to -4.
[[gnu::target("sse2"), gnu::always_inline]] inline byte_lanes
matches_in_four(std::string_view bytes, std::size_t at, byte_lanes wanted) {
    constexpr std::size_t lanes = sizeof(byte_lanes);
    return (load_lanes(&bytes[at]) == wanted) + (load_lanes(&bytes[at + lanes]) == wanted) +
           (load_lanes(&bytes[at + 2 * lanes]) == wanted) + (load_lanes(&bytes[at + 3 * lanes]) == wanted);
}

// Two 64-bit sums, as psadbw gives them.
using two_sums [[gnu::vector_size(16)]] = std::uint64_t;

template <std::size_t RoundsPerWidening>
[[gnu::target("sse2"), gnu::always_inline]] inline std::uint32_t count_in_rounds(std::string_view& bytes,
                                                                                 char sought) {
    constexpr std::size_t counter_size = 4 * sizeof(byte_lanes);
    constexpr std::size_t round_size = 3 * counter_size;

    const byte_lanes wanted = byte_lanes{} + static_cast<signed char>(sought);
    const __m128i zero = _mm_setzero_si128();
    two_sums sums{};
    std::size_t rounds_left = bytes.size() / round_size;
    while (rounds_left > 0) {
        const std::size_t rounds = std::min(rounds_left, RoundsPerWidening);
        byte_lanes counter0{};
        byte_lanes counter1{};
        byte_lanes counter2{};
        for (std::size_t round = 0; round < rounds; ++round) {
            counter0 -= matches_in_four(bytes, 0, wanted);
            counter1 -= matches_in_four(bytes, counter_size, wanted);
            counter2 -= matches_in_four(bytes, 2 * counter_size, wanted);
            bytes.remove_prefix(round_size);
        }
        // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the same 128 bits, as psadbw takes and
        // gives them
        sums += reinterpret_cast<two_sums>(_mm_sad_epu8(reinterpret_cast<__m128i>(counter0), zero));
        sums += reinterpret_cast<two_sums>(_mm_sad_epu8(reinterpret_cast<__m128i>(counter1), zero));
        sums += reinterpret_cast<two_sums>(_mm_sad_epu8(reinterpret_cast<__m128i>(counter2), zero));
        // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
        rounds_left -= rounds;
    }
    // The count modulo 2^32, as the caller keeps it.
    return static_cast<std::uint32_t>(sums[0] + sums[1]);
}

#endif
