#include "read_ceiling.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

constexpr std::size_t vector_size = sizeof(__m128i);
constexpr std::size_t accumulators = 4;
constexpr std::size_t stride = vector_size * accumulators;

[[gnu::target("sse2"), gnu::always_inline]] inline __m128i load(std::span<const char> bytes, std::size_t at) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): how SSE2 loads unaligned bytes
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&bytes[at]));
}

} // namespace

// Four independent accumulators, so that four loads are in flight at once;
// each load costs one OR, the least that keeps it from being dropped.
[[gnu::target("sse2")]] std::uint32_t read_ceiling(std::span<const char> bytes) {
    __m128i combined0 = _mm_setzero_si128();
    __m128i combined1 = _mm_setzero_si128();
    __m128i combined2 = _mm_setzero_si128();
    __m128i combined3 = _mm_setzero_si128();
    std::size_t at = 0;
    for (; bytes.size() - at >= stride; at += stride) {
        combined0 = _mm_or_si128(combined0, load(bytes, at));
        combined1 = _mm_or_si128(combined1, load(bytes, at + vector_size));
        combined2 = _mm_or_si128(combined2, load(bytes, at + 2 * vector_size));
        combined3 = _mm_or_si128(combined3, load(bytes, at + 3 * vector_size));
    }
    // The 16 lanes folded into one byte: the OR of every byte read.
    __m128i combined = _mm_or_si128(_mm_or_si128(combined0, combined1), _mm_or_si128(combined2, combined3));
    combined = _mm_or_si128(combined, _mm_srli_si128(combined, 8));
    combined = _mm_or_si128(combined, _mm_srli_si128(combined, 4));
    combined = _mm_or_si128(combined, _mm_srli_si128(combined, 2));
    combined = _mm_or_si128(combined, _mm_srli_si128(combined, 1));
    auto result = static_cast<std::uint32_t>(_mm_cvtsi128_si32(combined)) & 0xFFU;
    for (const char byte : bytes.subspan(at)) {
        result |= static_cast<unsigned char>(byte);
    }
    return result;
}
