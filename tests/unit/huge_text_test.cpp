#include "captured_output.h"
#include "stringa.h"

#include <doctest/doctest.h>

#include <cstddef>
#include <string>
#include <vector>

// A text of 2^31 bytes, one more than the stored length holds: the length
// keeps only its low 32 bits, INT32_MIN, and ciclo then examines nothing,
// though every byte matches.
TEST_CASE("stringa.LengthPastInt32MaxKeepsItsLow32Bits") {
    constexpr std::size_t size = std::size_t{1} << 31U;
    stringa record(std::string(size, 'a'), 'a', 0, 0);

    const captured_output out;
    record.lunghezza();
    record.ciclo();

    CHECK(out.flushed() == std::vector<std::string>{"La tua stringa e lunga -2147483648 caratteri\n",
                                                    "Il carattere 'a' appare 0 volte.\n"});
}
