// Counting speed: stringa::ciclo against the ceiling of reading the same
// bytes 16 at a time (read_ceiling), and std::count for scale, at 32 KiB
// (the text stays in the L1 cache) and at 1 MiB. Prints the median rate of
// each over repeated runs, and the ratio of ciclo's to the ceiling's with
// the goal and the margin: a ratio of two rates taken side by side holds
// on a busy machine, where the rates themselves do not.
//
// It fails when ciclo runs at less than its goal of the ceiling at either
// size (GOAL_32K, GOAL_1M: the ratio differs between the sizes); and, so
// that each goal is proven on every run, when counting at half ciclo's
// speed (ciclo run twice over the text) meets it. Before timing anything,
// it checks that each loop gives what it must.
//
//   counting_bench REPETITIONS GOAL_32K GOAL_1M [--planted-miscount]
//
// With --planted-miscount, ciclo is held to a count one higher than the
// right one: the run must fail before it times anything.

#include "cout_redirect.h"
#include "read_ceiling.h"
#include "stringa.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iomanip>
#include <iostream>
#include <span>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

// What is measured is the optimised build: unoptimised, every loop slows
// alike and the ratios would say nothing.
#ifndef __OPTIMIZE__
#error "counting_bench measures optimised code: build it as the program is, with optimisation"
#endif

namespace {

constexpr char sought = 'a';

// The compiler that the figures belong to.
#if defined(__clang__)
constexpr const char* compiler = "Clang " __clang_version__;
#else
constexpr const char* compiler = "GCC " __VERSION__;
#endif

// Swallows the report lines, so that what is measured is the counting and
// the formatting of one line, not a terminal.
class null_buffer : public std::streambuf {
protected:
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
    std::streamsize xsputn(const char_type* /*s*/, std::streamsize n) override { return n; }
};

// One byte in 64 is the sought 'a'.
std::string benchmark_text(std::size_t size) {
    std::string text(size, 'b');
    for (std::size_t i = 0; i < text.size(); i += 64) {
        text[i] = sought;
    }
    return text;
}

// Counting at half of ciclo's speed: ciclo's own loop, run twice over the
// text, as a change that halved it would.
void count_at_half_speed(stringa& record) {
    record.ciclo();
    record.ciclo();
}

// Fails unless ciclo counts what std::count counts, twice over for the
// half-speed count, and the ceiling gives the OR of every byte: a rate is
// worth nothing when the loop does not do its work. `planted_miscount` is
// added to what ciclo must count, as if it counted that many too few: the
// known-bad run that proves the check.
bool counts_agree(const std::string& text, int planted_miscount) {
    const auto expected = std::count(text.begin(), text.end(), sought) + planted_miscount;
    std::ostringstream written;
    {
        const cout_redirect captured(written.rdbuf());
        stringa record(text, sought, 0, 0);
        record.lunghezza();
        record.ciclo();
        count_at_half_speed(record);
    }
    std::ostringstream wanted;
    wanted << "La tua stringa e lunga " << text.size() << " caratteri\n"
           << "Il carattere '" << sought << "' appare " << expected << " volte.\n"
           << "Il carattere '" << sought << "' appare " << 2 * expected << " volte.\n"
           << "Il carattere '" << sought << "' appare " << 3 * expected << " volte.\n";
    bool agree = true;
    if (written.str() != wanted.str()) {
        std::cout << "FAILED: for " << text.size() << " bytes stringa wrote\n"
                  << written.str() << "where std::count gives\n"
                  << wanted.str();
        agree = false;
    }
    std::uint32_t all_bytes = 0;
    for (const char byte : text) {
        all_bytes |= static_cast<unsigned char>(byte);
    }
    const std::uint32_t read = read_ceiling(text);
    if (read != all_bytes) {
        std::cout << "FAILED: for " << text.size() << " bytes the read ceiling gives " << read
                  << ", the OR of the bytes is " << all_bytes << "\n";
        agree = false;
    }
    return agree;
}

// The rate of `count_once` over `size` bytes, in GiB/s: called over and over
// until 50 ms have passed, long beside the clock's resolution and short
// beside the changes of a busy machine's load.
template <typename Count> double gib_per_second(std::size_t size, Count count_once) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    std::uint64_t calls = 0;
    std::chrono::duration<double> elapsed{};
    do {
        count_once();
        ++calls;
        elapsed = clock::now() - start;
    } while (elapsed.count() < 0.05);
    const double bytes = static_cast<double>(calls) * static_cast<double>(size);
    return bytes / elapsed.count() / (1024.0 * 1024.0 * 1024.0);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct rates {
    double ciclo;
    double half_speed;
    double ceiling;
    double std_count;
    // Medians of the ratios of each repetition's rates, taken one right
    // after another: the machine's load changes between repetitions, and
    // a ratio of rates taken side by side holds where the rates do not.
    double ratio;
    double half_speed_ratio;
};

// The median rates and ratios of `repetitions` runs of each way of
// counting, taken in turn so that each sees the machine as busy as the
// others do.
rates measure(const std::string& text, int repetitions) {
    // Keep the compiler from counting once, outside the loop that times
    // it: the text is reached through a pointer read afresh each time, and
    // each result is stored where it must be kept.
    const char* volatile text_data = text.data();
    volatile std::size_t kept_result = 0;
    const std::size_t size = text.size();
    const auto text_again = [&text_data, size] { return std::span<const char>(text_data, size); };

    null_buffer sink;
    const cout_redirect silenced(&sink);
    // The count wraps as 32-bit addition does, which costs nothing.
    stringa record(text, sought, 0, 0);
    record.lunghezza();

    std::vector<double> ciclo;
    std::vector<double> half_speed;
    std::vector<double> ceiling;
    std::vector<double> std_count;
    std::vector<double> ratio;
    std::vector<double> half_speed_ratio;
    for (int i = 0; i < repetitions; ++i) {
        ciclo.push_back(gib_per_second(size, [&record] { record.ciclo(); }));
        half_speed.push_back(gib_per_second(size, [&record] { count_at_half_speed(record); }));
        ceiling.push_back(gib_per_second(size, [&] { kept_result = read_ceiling(text_again()); }));
        std_count.push_back(gib_per_second(size, [&] {
            const std::span<const char> bytes = text_again();
            kept_result = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), sought));
        }));
        ratio.push_back(ciclo.back() / ceiling.back());
        half_speed_ratio.push_back(half_speed.back() / ceiling.back());
    }
    return {median(ciclo),     median(half_speed), median(ceiling),
            median(std_count), median(ratio),      median(half_speed_ratio)};
}

int run(int repetitions, const std::array<double, 2>& goals, int planted_miscount) {
    constexpr auto sizes = std::to_array<std::size_t>({std::size_t{32} << 10U, std::size_t{1} << 20U});
    std::vector<std::string> texts;
    bool agree = true;
    for (const std::size_t size : sizes) {
        texts.push_back(benchmark_text(size));
        agree = counts_agree(texts.back(), planted_miscount) && agree;
    }
    if (!agree) {
        return 1;
    }

    std::cout << "compiler: " << compiler << "\n"
              << "medians of " << repetitions
              << " runs, in GiB/s; goal: ciclo at least the goal's share of the "
              << "read ceiling, and half-speed counting below it\n"
              << std::fixed << std::setprecision(2)
              << "  size      ciclo  half speed  read ceiling  std::count   ratio   goal  margin  half-speed "
                 "ratio\n";
    bool fast_enough = true;
    bool goal_sees_half_speed = true;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        const double goal = goals.at(i);
        const rates measured = measure(text, repetitions);
        const double ratio = measured.ratio;
        const double half_speed_ratio = measured.half_speed_ratio;
        const double margin = 100.0 * (ratio / goal - 1.0);
        std::cout << std::setw(5) << (text.size() >> 10U) << " KiB" << std::setw(8) << measured.ciclo
                  << std::setw(12) << measured.half_speed << std::setw(14) << measured.ceiling
                  << std::setw(12) << measured.std_count << std::setw(8) << ratio << std::setw(7) << goal
                  << std::setw(7) << std::setprecision(0) << std::showpos << margin << std::noshowpos << "%"
                  << std::setprecision(2) << std::setw(18) << half_speed_ratio
                  << (ratio < goal ? "  FAILED: ciclo is below the goal" : "")
                  << (half_speed_ratio >= goal ? "  FAILED: half speed meets the goal" : "") << "\n";
        fast_enough = fast_enough && ratio >= goal;
        goal_sees_half_speed = goal_sees_half_speed && half_speed_ratio < goal;
    }
    if (!fast_enough) {
        std::cout << "FAILED: ciclo runs at less than its goal's share of the read ceiling\n";
    }
    if (!goal_sees_half_speed) {
        std::cout << "FAILED: counting at half speed meets a goal, which would not see such a slowdown: "
                     "raise the goal\n";
    }
    return fast_enough && goal_sees_half_speed ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::span<char*> args(argv, static_cast<std::size_t>(argc));
        const bool planted = args.size() == 5 && std::string_view(args[4]) == "--planted-miscount";
        if (args.size() != 4 && !planted) {
            std::cerr << "usage: counting_bench REPETITIONS GOAL_32K GOAL_1M [--planted-miscount]\n";
            return 2;
        }
        const int repetitions = std::stoi(args[1]);
        const std::array<double, 2> goals{std::stod(args[2]), std::stod(args[3])};
        const bool goals_are_shares =
            std::all_of(goals.begin(), goals.end(), [](double g) { return g > 0.0 && g < 1.0; });
        if (repetitions < 1 || !goals_are_shares) {
            std::cerr << "counting_bench: REPETITIONS must be at least 1 and each goal between 0 and 1\n";
            return 2;
        }
        if (!__builtin_cpu_supports("sse2")) {
            std::cerr << "counting_bench: this CPU has no SSE2, which the read ceiling needs\n";
            return 2;
        }
        return run(repetitions, goals, planted ? 1 : 0);
    } catch (const std::exception& error) {
        std::cerr << "counting_bench: " << error.what() << '\n';
        return 2;
    }
}
