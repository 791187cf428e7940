// A program that prints what stringa prints but misbehaves in one way,
// named by its argument: the program checks must reject each way.
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <span>
#include <string_view>

int main(int argc, char** argv) {
    const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
    const std::string_view fault = arguments.size() > 1 ? arguments[1] : "";
    if (fault == "other-output") {
        std::cout << "La tua stringa e lunga 20 caratteri\n" << std::flush;
        return 0;
    }
    std::cout << "La tua stringa e lunga 21 caratteri\nIl carattere 'a' appare 5 volte.\n" << std::flush;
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
