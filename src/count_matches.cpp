#include "count_matches.h"

#include <cstddef>

namespace {

// Counts in short blocks with a byte-wide counter, so that each compare
// feeds one byte lane of a vector register once the compiler vectorises the
// inner loop. The count is kept in locals rather than in the record: a store
// through an int32 member may alias the bytes being read, which keeps the
// compiler from vectorising.
//
// Always inlined, so that each version of count_matches compiles this one
// body for its own instruction set.
[[gnu::always_inline]] inline std::uint32_t count_in_blocks(std::string_view bytes, char sought) {
    constexpr std::size_t block = 255; // the most a byte-wide counter can hold
    std::uint32_t total = 0;
    while (!bytes.empty()) {
        const std::string_view chunk = bytes.substr(0, block);
        unsigned char in_chunk = 0;
        for (const char byte : chunk) {
            in_chunk = static_cast<unsigned char>(in_chunk + (byte == sought ? 1U : 0U));
        }
        total += in_chunk;
        bytes.remove_prefix(chunk.size());
    }
    return total;
}

} // namespace

#if STRINGA_COUNT_MATCHES_PICKS_SSE2

std::uint32_t count_matches_baseline(std::string_view bytes, char sought) {
    return count_in_blocks(bytes, sought);
}

[[gnu::target("sse2")]] std::uint32_t count_matches_sse2(std::string_view bytes, char sought) {
    return count_in_blocks(bytes, sought);
}

bool cpu_has_sse2() {
    __builtin_cpu_init();
    return static_cast<bool>(__builtin_cpu_supports("sse2"));
}

std::uint32_t count_matches(std::string_view bytes, char sought) {
    // The CPU does not change while the program runs: ask it once.
    static const auto chosen = cpu_has_sse2() ? &count_matches_sse2 : &count_matches_baseline;
    return chosen(bytes, sought);
}

#else

std::uint32_t count_matches(std::string_view bytes, char sought) {
    return count_in_blocks(bytes, sought);
}

#endif
