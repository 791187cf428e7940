// Test cases that the unit tests' pass and fail expressions must reject,
// each run on its own: a framework setting that passes one of them would
// pass a broken unit test too.
#include "captured_output.h"

#include <doctest/doctest.h>

#include <iostream>
#include <string>
#include <vector>

// A failed WARN fails no test case of its own accord.
TEST_CASE("KnownBad.OnlyAFailingWarn") {
    WARN(1 == 2);
}

// Two flushes, the second with nothing written since the first, asserted
// as one: the capture must record both, or the tests could not tell a
// report flushed once from one flushed twice.
TEST_CASE("KnownBad.OneFlushWhereThereWereTwo") {
    const captured_output out;
    std::cout << "one line\n" << std::flush << std::flush;
    CHECK(out.flushed() == std::vector<std::string>{"one line\n"});
}
