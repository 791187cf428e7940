#ifndef STRINGA_BENCH_READ_CEILING_H
#define STRINGA_BENCH_READ_CEILING_H

#include <cstddef>
#include <cstdint>
#include <span>

// What counting is measured against: the speed of reading every byte with
// 16-byte SSE2 loads. Only for a CPU with SSE2.

// As many 16-byte loads in flight as the registers allow: 8 on x86-64, 6 on
// 32-bit x86, which has 8 SSE registers in all.
inline constexpr std::size_t ceiling_accumulators = sizeof(void*) == 8 ? 8 : 6;

// Reads every byte of `bytes` and gives the OR of them all, combining each
// load into its own accumulator with one OR, the least that keeps the load
// from being dropped and that shows it was done. The ceiling that counting
// is measured against.
std::uint32_t read_ceiling(std::span<const char> bytes);

// The same loads with nothing done to what they read: the SSE2-width load
// limit itself, which shows how near it the ceiling runs. It gives nothing
// to check, so it is not what counting is measured against.
void loads_only(std::span<const char> bytes);

#endif
