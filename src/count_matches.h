#ifndef STRINGA_COUNT_MATCHES_H
#define STRINGA_COUNT_MATCHES_H

// The counting loop behind stringa::ciclo. Internal to the program: only
// stringa.cpp, the tests and the counting bench include it.

#include <cstdint>
#include <string_view>

// A 32-bit x86 build for the i686 baseline has no SSE2, which is what makes
// the loop fast; such a build carries a second version of the loop compiled
// for SSE2 and picks it at run time when the CPU has it.
// (A macro, not a constant: it decides which declarations exist.)
// NOLINTBEGIN(cppcoreguidelines-macro-usage)
#if defined(__i386__) && !defined(__SSE2__) && defined(__GNUC__)
#define STRINGA_COUNT_MATCHES_PICKS_SSE2 1
#else
#define STRINGA_COUNT_MATCHES_PICKS_SSE2 0
#endif
// NOLINTEND(cppcoreguidelines-macro-usage)

// The number of bytes of `bytes` equal to `sought`, modulo 2^32.
std::uint32_t count_matches(std::string_view bytes, char sought);

#if STRINGA_COUNT_MATCHES_PICKS_SSE2
using count_function = std::uint32_t (*)(std::string_view, char);

// The two versions that count_matches picks between, for the tests to run
// each one whatever this CPU would pick. The SSE2 one may be called only
// when cpu_has_sse2().
std::uint32_t count_matches_baseline(std::string_view bytes, char sought);
std::uint32_t count_matches_sse2(std::string_view bytes, char sought);
bool cpu_has_sse2();

// The version that count_matches calls on this CPU.
count_function chosen_count_matches();
#endif

#endif
