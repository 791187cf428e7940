// A program that prints what stringa prints but misbehaves in one way,
// named by its argument: the program checks must reject each way.
#include "expected_output.h"

#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <span>
#include <string_view>

int main(int argc, char** argv) {
    const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
    const std::string_view fault = arguments.size() > 1 ? arguments[1] : "";
    if (fault == "other-output") {
        // The first line alone.
        std::cout << expected_output.substr(0, expected_output.find('\n') + 1) << std::flush;
        return 0;
    }
    std::cout << expected_output << std::flush;
    if (fault == "crash") {
        std::abort();
    }
    if (fault == "stderr") {
        std::cerr << "planted message\n";
    }
    if (fault == "reports-failed-writes" && !std::cout) {
        return 1;
    }
    return 0;
}
