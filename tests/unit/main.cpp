// The test programs' entry point. The framework reports through a stream of
// its own on standard output's buffer, not through std::cout itself: the
// tests point std::cout elsewhere to capture what the program writes, and a
// failure reported while they do would be captured with it. A failure never
// breaks into a debugger: the framework takes any tracer (strace, say) for
// one, and the break would kill the run with SIGTRAP.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include <iostream>
#include <ostream>

int main(int argc, char** argv) {
    std::ostream report(std::cout.rdbuf());
    doctest::Context context(argc, argv);
    context.setCout(&report);
    context.setOption("no-breaks", true);
    return context.run();
}
