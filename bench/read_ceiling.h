#ifndef STRINGA_BENCH_READ_CEILING_H
#define STRINGA_BENCH_READ_CEILING_H

#include <cstdint>
#include <span>

// Reads every byte of `bytes` with 16-byte SSE2 loads and combines what it
// reads, as cheaply as anything can, into the OR of all the bytes: no loop
// that looks at every byte 16 at a time beats it. The ceiling that ciclo's counting is measured against.
// Only for a CPU with SSE2.
std::uint32_t read_ceiling(std::span<const char> bytes);

#endif
