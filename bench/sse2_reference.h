#ifndef STRINGA_BENCH_SSE2_REFERENCE_H
#define STRINGA_BENCH_SSE2_REFERENCE_H

#include <cstddef>
#include <span>

// A counting loop written by hand for SSE2, as fast as that instruction set
// counts bytes: the ceiling that ciclo's compiled loop is measured against.
// Only for a CPU with SSE2.
std::size_t sse2_reference_count(std::span<const char> bytes, char sought);

#endif
