#include "counting_versions.h"
#include "guarded_counting.h"

#include <doctest/doctest.h>

// Texts of up to 2,100 bytes: past the 224-byte blocks and every vector
// width, many times over, so that every way the loop can end is tried at
// both ends of the text.
TEST_CASE("count_matches.ReadsNothingBeyondEitherEndOfTheText") {
    for (const counter& c : counters_here()) {
        SUBCASE(c.name) {
            count_within_guard_pages(c.count, 2100);
        }
    }
}
