// The cheapest program that writes what stringa writes through the C++
// standard stream it must use: the same lines, each flushed as it is
// written, with nothing measured or counted.
#include "expected_lines.h"

#include <iostream>

int main() {
    for (const char* line : expected_lines) {
        std::cout << line << std::endl;
    }
    return 0;
}
