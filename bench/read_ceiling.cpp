#include "read_ceiling.h"

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace {

constexpr std::size_t vector_size = sizeof(__m128i);
// An SSE register's 128 bits, as a type that a std::array may hold (__m128i
// carries an attribute that a template argument drops).
using bits_128 [[gnu::vector_size(16)]] = long long;

constexpr std::size_t stride = vector_size * ceiling_accumulators;

[[gnu::target("sse2"), gnu::always_inline]] inline __m128i load(std::span<const char> bytes, std::size_t at) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): how SSE2 loads unaligned bytes
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&bytes[at]));
}

} // namespace

[[gnu::target("sse2")]] std::uint32_t read_ceiling(std::span<const char> bytes) {
    std::array<bits_128, ceiling_accumulators> combined{};
    std::size_t at = 0;
    for (; bytes.size() - at >= stride; at += stride) {
#pragma GCC unroll 8
        for (std::size_t i = 0; i < ceiling_accumulators; ++i) {
            combined.at(i) = _mm_or_si128(combined.at(i), load(bytes, at + i * vector_size));
        }
    }
    // The accumulators, then the 16 lanes, folded into one byte: the OR of
    // every byte read.
    __m128i folded = _mm_setzero_si128();
#pragma GCC unroll 8
    for (std::size_t i = 0; i < ceiling_accumulators; ++i) {
        folded = _mm_or_si128(folded, combined.at(i));
    }
    folded = _mm_or_si128(folded, _mm_srli_si128(folded, 8));
    folded = _mm_or_si128(folded, _mm_srli_si128(folded, 4));
    folded = _mm_or_si128(folded, _mm_srli_si128(folded, 2));
    folded = _mm_or_si128(folded, _mm_srli_si128(folded, 1));
    auto result = static_cast<std::uint32_t>(_mm_cvtsi128_si32(folded)) & 0xFFU;
    for (const char byte : bytes.subspan(at)) {
        result |= static_cast<unsigned char>(byte);
    }
    return result;
}

[[gnu::target("sse2")]] void loads_only(std::span<const char> bytes) {
    for (std::size_t at = 0; bytes.size() - at >= stride; at += stride) {
#pragma GCC unroll 8
        for (std::size_t i = 0; i < ceiling_accumulators; ++i) {
            const __m128i loaded = load(bytes, at + i * vector_size);
            // An empty instruction that takes the loaded register: the
            // load must be done, and nothing else is.
            asm volatile("" : : "x"(loaded));
        }
    }
}
