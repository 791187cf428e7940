// The cheapest program that writes what stringa writes through the C++
// standard stream it must use: the same lines, each flushed as it is
// written, with nothing measured or counted. Built with
// STRINGA_FLOOR_PADDING, it first spends that many rounds of a loop that
// the compiler must keep: the padded floor that start-up's goal must reject.
#include "expected_lines.h"

#include <iostream>

int main() {
#ifdef STRINGA_FLOOR_PADDING
    volatile int rounds = 0;
    while (rounds < STRINGA_FLOOR_PADDING) {
        rounds = rounds + 1;
    }
#endif
    for (const char* line : expected_lines) {
        std::cout << line << std::endl;
    }
    return 0;
}
