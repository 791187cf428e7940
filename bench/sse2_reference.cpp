#include "sse2_reference.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <span>

namespace {

constexpr std::size_t vector_size = sizeof(__m128i);
constexpr std::size_t accumulators = 4;
constexpr std::size_t stride = vector_size * accumulators;
// A byte lane counts at most 255 matches before it would wrap.
constexpr std::size_t max_rounds = 255;

[[gnu::target("sse2"), gnu::always_inline]] inline __m128i load(std::span<const char> bytes, std::size_t at) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): how SSE2 loads unaligned bytes
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&bytes[at]));
}

// The sum of the 16 byte lanes of `counts`, through psadbw's two 64-bit
// halves (each of at most 8 * 255, so 32 bits hold them).
[[gnu::target("sse2"), gnu::always_inline]] inline std::size_t lane_sum(__m128i counts) {
    const __m128i halves = _mm_sad_epu8(counts, _mm_setzero_si128());
    return static_cast<std::size_t>(_mm_cvtsi128_si32(halves)) +
           static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
}

} // namespace

// Four independent accumulators of byte counters, so that four compares are
// in flight at once: pcmpeqb gives -1 for each match and psubb adds it, and
// every 255 rounds psadbw folds the counters into the total.
[[gnu::target("sse2")]] std::size_t sse2_reference_count(std::span<const char> bytes, char sought) {
    const __m128i needle = _mm_set1_epi8(sought);
    std::size_t at = 0;
    std::size_t total = 0;
    while (bytes.size() - at >= stride) {
        __m128i count0 = _mm_setzero_si128();
        __m128i count1 = _mm_setzero_si128();
        __m128i count2 = _mm_setzero_si128();
        __m128i count3 = _mm_setzero_si128();
        const std::size_t rounds = std::min(max_rounds, (bytes.size() - at) / stride);
        for (std::size_t round = 0; round < rounds; ++round) {
            count0 = _mm_sub_epi8(count0, _mm_cmpeq_epi8(load(bytes, at), needle));
            count1 = _mm_sub_epi8(count1, _mm_cmpeq_epi8(load(bytes, at + vector_size), needle));
            count2 = _mm_sub_epi8(count2, _mm_cmpeq_epi8(load(bytes, at + 2 * vector_size), needle));
            count3 = _mm_sub_epi8(count3, _mm_cmpeq_epi8(load(bytes, at + 3 * vector_size), needle));
            at += stride;
        }
        total += lane_sum(count0) + lane_sum(count1) + lane_sum(count2) + lane_sum(count3);
    }
    const std::span<const char> tail = bytes.subspan(at);
    return total + static_cast<std::size_t>(std::count(tail.begin(), tail.end(), sought));
}
