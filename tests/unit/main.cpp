// The test programs' entry point. The framework reports through a stream of
// its own on standard output's buffer, not through std::cout itself: the
// tests point std::cout elsewhere to capture what the program writes, and a
// failure reported while they do would be captured with it.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include <iostream>
#include <ostream>

int main(int argc, char** argv) {
    std::ostream report(std::cout.rdbuf());
    doctest::Context context(argc, argv);
    context.setCout(&report);
    return context.run();
}
