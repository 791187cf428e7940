#include "count_matches.h"

#include <cstddef>
#include <span>

#if STRINGA_COUNT_MATCHES_PICKS_SSE2
#include <cpuid.h>
#endif

// x86 with GCC or Clang counts in SSE2 rounds: everywhere on x86-64, and in
// the SSE2 version on 32-bit x86. Elsewhere the compiler vectorises the
// blocks below for its own processor.
// NOLINTBEGIN(cppcoreguidelines-macro-usage)
#if defined(__GNUC__) && (defined(__SSE2__) || STRINGA_COUNT_MATCHES_PICKS_SSE2)
#define STRINGA_COUNT_MATCHES_IN_ROUNDS 1
#include "count_in_rounds.h"
#else
#define STRINGA_COUNT_MATCHES_IN_ROUNDS 0
#endif
// NOLINTEND(cppcoreguidelines-macro-usage)

namespace {

// Counts the matches in at most 255 bytes, the most a byte-wide counter
// holds: each compare then feeds one byte lane of a vector register once
// the compiler vectorises the loop. The count is kept in locals rather than
// in the record: a store through an int32 member may alias the bytes being
// read, which keeps the compiler from vectorising.
//
// Always inlined, so that each version of count_matches compiles this one
// body for its own instruction set, and each block size for its own extent.
template <std::size_t Extent>
[[gnu::always_inline]] inline unsigned char count_in_block(std::span<const char, Extent> block, char sought) {
    unsigned char in_block = 0;
    for (const char byte : block) {
        in_block = static_cast<unsigned char>(in_block + (byte == sought ? 1U : 0U));
    }
    return in_block;
}

[[gnu::always_inline]] inline std::uint32_t count_in_blocks(std::string_view bytes, char sought) {
    // Whole blocks have a size known when compiling, a multiple of the 16-
    // and 32-byte vectors below 256, so the compiler unrolls each one into
    // straight vector code with no tail of its own; only the last, partial
    // block loops over a size known at run time.
    constexpr std::size_t block_size = 224;
    std::uint32_t total = 0;
    while (bytes.size() >= block_size) {
        total += count_in_block(std::span<const char, block_size>(bytes.data(), block_size), sought);
        bytes.remove_prefix(block_size);
    }
    return total + count_in_block(std::span<const char>(bytes.data(), bytes.size()), sought);
}

#if STRINGA_COUNT_MATCHES_IN_ROUNDS
// Texts shorter than a round are counted faster by the blocks' loop, which
// has less to set up.
[[gnu::target("sse2"), gnu::always_inline]] inline std::uint32_t count_in_sse2_rounds(std::string_view bytes,
                                                                                      char sought) {
    constexpr std::size_t rounds_per_widening = 63;
    if (bytes.size() < round_size) {
        return count_in_blocks(bytes, sought);
    }
    return count_in_rounds<rounds_per_widening>(bytes, sought);
}
#endif

} // namespace

#if STRINGA_COUNT_MATCHES_PICKS_SSE2

std::uint32_t count_matches_baseline(std::string_view bytes, char sought) {
    return count_in_blocks(bytes, sought);
}

[[gnu::target("sse2")]] std::uint32_t count_matches_sse2(std::string_view bytes, char sought) {
    return count_in_sse2_rounds(bytes, sought);
}

// Asked of the CPU itself (CPUID leaf 1, EDX bit 26), not through
// __builtin_cpu_supports: the whole test is then these few instructions,
// which the exe's checks can read, and libgcc's table of features stays out
// of the link.
bool cpu_has_sse2() {
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) == 1 && (edx & bit_SSE2) != 0;
}

count_function chosen_count_matches() {
    // The CPU does not change while the program runs: ask it once.
    static const count_function chosen = cpu_has_sse2() ? &count_matches_sse2 : &count_matches_baseline;
    return chosen;
}

std::uint32_t count_matches(std::string_view bytes, char sought) {
    return chosen_count_matches()(bytes, sought);
}

#elif STRINGA_COUNT_MATCHES_IN_ROUNDS

std::uint32_t count_matches(std::string_view bytes, char sought) {
    return count_in_sse2_rounds(bytes, sought);
}

#else

std::uint32_t count_matches(std::string_view bytes, char sought) {
    return count_in_blocks(bytes, sought);
}

#endif
