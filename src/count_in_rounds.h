#ifndef STRINGA_COUNT_IN_ROUNDS_H
#define STRINGA_COUNT_IN_ROUNDS_H

// The SSE2 body of the counting loop, for x86 with GCC or Clang. Internal to
// the program: only count_matches.cpp and the tests include it.

#include <emmintrin.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// 16 bytes of an SSE register, as GCC and Clang vectors. Unsigned, so that
// a counter's lanes wrap modulo 256 by definition, for every compiler.
using byte_lanes [[gnu::vector_size(16)]] = unsigned char;
// What comparing two of them gives: -1 in each lane where the comparison
// holds and 0 in the others.
using match_lanes = decltype(byte_lanes{} == byte_lanes{1});
inline constexpr std::size_t lanes = sizeof(byte_lanes);
inline constexpr std::size_t round_size = 12 * lanes;

// psadbw's two sums, each in the low 32 bits of a 64-bit lane. Added as
// 32-bit lanes they wrap modulo 2^32, as the count does, and need no 64-bit
// arithmetic on 32-bit x86.
using sums_in_lanes [[gnu::vector_size(16)]] = std::uint32_t;

[[gnu::target("sse2"), gnu::always_inline]] inline byte_lanes load_unaligned(std::string_view bytes,
                                                                             std::size_t at) {
    byte_lanes loaded;
    std::memcpy(&loaded, &bytes[at], sizeof loaded);
    return loaded;
}

// An aligned load can be the compare's own operand: one instruction where
// an unaligned one takes two.
[[gnu::target("sse2"), gnu::always_inline]] inline byte_lanes load_aligned(std::string_view bytes,
                                                                           std::size_t at) {
    byte_lanes loaded;
    std::memcpy(&loaded, __builtin_assume_aligned(&bytes[at], lanes), sizeof loaded);
    return loaded;
}

// A comparison's -1 and 0 as a count of 1 and 0, in each lane; masks summed
// first give counts up to the number summed.
[[gnu::target("sse2"), gnu::always_inline]] inline byte_lanes counted(match_lanes matches) {
    return __builtin_convertvector(-matches, byte_lanes);
}

// The number of matches in each lane of the 64 aligned bytes at `at` in
// `bytes`: from 0 to 4.
[[gnu::target("sse2"), gnu::always_inline]] inline byte_lanes
matches_in_four(std::string_view bytes, std::size_t at, byte_lanes wanted) {
    return counted((load_aligned(bytes, at) == wanted) + (load_aligned(bytes, at + lanes) == wanted) +
                   (load_aligned(bytes, at + 2 * lanes) == wanted) +
                   (load_aligned(bytes, at + 3 * lanes) == wanted));
}

// The sum of a counter's 16 lanes, each from 0 to 255, as two sums: of
// lanes 0 to 7 in lane 0, and of lanes 8 to 15 in lane 2.
[[gnu::target("sse2"), gnu::always_inline]] inline sums_in_lanes widened(byte_lanes counter) {
    // The same 128 bits, as psadbw takes and gives them.
    const auto as_register =
        reinterpret_cast<__m128i>(counter); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
    const __m128i sums = _mm_sad_epu8(as_register, _mm_setzero_si128());
    return reinterpret_cast<sums_in_lanes>(sums); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

// Counts the bytes of `bytes` equal to `sought`, modulo 2^32, for a text of
// at least 16 bytes (shorter ones are counted faster without the rounds'
// set-up).
//
// From the first 16-byte boundary on, in rounds of 192 bytes: three 16-lane
// byte counters, each fed the sum of four compares a round. Summing four
// compares before they reach a counter costs three adds and one subtract
// for four loads, and keeps each counter's chain of additions a round long,
// so that the loads, not the adds, set the pace. A lane gains at most 4 a
// round, so each counter is widened into 32-bit sums (psadbw) every
// `RoundsPerWidening` rounds, before a lane can pass 255: 63 is the most
// that is safe. The tests instantiate 64, which is not. Whole vectors after
// the last round follow, one compare each.
//
// The bytes before the boundary, and the fewer than 16 after the last whole
// vector, are counted in the text's first and last 16 bytes, read unaligned,
// with the lanes outside them masked off: nothing beyond the text is read.
//
// Always inlined, so that no function of its own carries SSE2 instructions:
// on 32-bit x86 they belong to count_matches_sse2 alone.
template <std::size_t RoundsPerWidening>
[[gnu::target("sse2"), gnu::always_inline]] inline std::uint32_t count_in_rounds(std::string_view bytes,
                                                                                 char sought) {
    assert(bytes.size() >= lanes && "the first and last 16 bytes are read whole");
    constexpr std::size_t counter_size = round_size / 3;
    const byte_lanes wanted = byte_lanes{} + static_cast<unsigned char>(sought);
    // Compared as signed lanes, which SSE2 compares in one instruction.
    const match_lanes lane_numbers{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): only the address's low bits are read
    const auto address = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::size_t head = (lanes - address % lanes) % lanes;
    // The first 16 bytes, of which the lanes before `head` are before the
    // boundary; then the matches there, and in the tail below.
    byte_lanes edges =
        counted((load_unaligned(bytes, 0) == wanted) & (lane_numbers < static_cast<signed char>(head)));
    std::string_view aligned = bytes.substr(head);

    sums_in_lanes sums{};
    std::size_t rounds_left = aligned.size() / round_size;
    while (rounds_left > 0) {
        const std::size_t rounds = rounds_left < RoundsPerWidening ? rounds_left : RoundsPerWidening;
        byte_lanes counter0{};
        byte_lanes counter1{};
        byte_lanes counter2{};
        for (std::size_t round = 0; round < rounds; ++round) {
            counter0 += matches_in_four(aligned, 0, wanted);
            counter1 += matches_in_four(aligned, counter_size, wanted);
            counter2 += matches_in_four(aligned, 2 * counter_size, wanted);
            aligned.remove_prefix(round_size);
        }
        sums += widened(counter0) + widened(counter1) + widened(counter2);
        rounds_left -= rounds;
    }
    // At most 11 whole vectors: one counter holds them, and the edges.
    byte_lanes counter{};
    while (aligned.size() >= lanes) {
        counter += counted(load_aligned(aligned, 0) == wanted);
        aligned.remove_prefix(lanes);
    }
    // The last 16 bytes, of which the lanes from `first_of_tail` on are
    // after the last whole vector.
    const auto first_of_tail = static_cast<signed char>(lanes - aligned.size());
    edges +=
        counted((load_unaligned(bytes, bytes.size() - lanes) == wanted) & (lane_numbers >= first_of_tail));
    sums += widened(counter + edges);
    return sums[0] + sums[2];
}

#endif
