#ifndef STRINGA_TESTS_COUNTING_VERSIONS_H
#define STRINGA_TESTS_COUNTING_VERSIONS_H

#include "count_matches.h"

#include <doctest/doctest.h>

#include <cstdint>
#include <string_view>
#include <vector>

// Each version of the counting loop this build has, so that a version the
// host CPU would not pick is tested too.
struct counter {
    const char* name;
    std::uint32_t (*count)(std::string_view, char);
};

// The versions that can run on this CPU.
inline std::vector<counter> counters_here() {
    std::vector<counter> counters{{"Chosen", &count_matches}};
#if STRINGA_COUNT_MATCHES_PICKS_SSE2
    counters.push_back({"Baseline", &count_matches_baseline});
    if (cpu_has_sse2()) {
        counters.push_back({"Sse2", &count_matches_sse2});
    } else {
        MESSAGE("count_matches_sse2 not run: this CPU lacks SSE2");
    }
#endif
    return counters;
}

#endif
