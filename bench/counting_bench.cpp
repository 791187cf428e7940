// Counting speed: stringa::ciclo against a counting loop written by hand
// for SSE2 (the ceiling) and std::count (for scale), over the same bytes,
// at 32 KiB (the text stays in the L1 cache) and at 1 MiB. Prints the median
// rate of each over repeated runs, and fails when ciclo runs at less than
// MIN_RATIO of the hand-written loop at either size: a ratio of two rates
// taken side by side holds on a busy machine, where the rates themselves
// do not. Before timing anything, it checks that each counts right.
//
//   counting_bench [REPETITIONS [MIN_RATIO]]      default: 5 0.75

#include "cout_redirect.h"
#include "sse2_reference.h"
#include "stringa.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iomanip>
#include <iostream>
#include <limits>
#include <span>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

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

// Fails unless ciclo and the hand-written loop count what std::count
// counts: a rate is worth nothing when the count is wrong.
bool counts_agree(const std::string& text) {
    const auto expected = std::count(text.begin(), text.end(), sought);
    std::ostringstream written;
    {
        const cout_redirect captured(written.rdbuf());
        stringa record(text, sought, 0, 0);
        record.lunghezza();
        record.ciclo();
    }
    std::ostringstream wanted;
    wanted << "La tua stringa e lunga " << text.size() << " caratteri\n"
           << "Il carattere '" << sought << "' appare " << expected << " volte.\n";
    bool agree = true;
    if (written.str() != wanted.str()) {
        std::cout << "FAILED: for " << text.size() << " bytes stringa wrote\n"
                  << written.str() << "where std::count gives\n"
                  << wanted.str();
        agree = false;
    }
    const std::size_t reference = sse2_reference_count(text, sought);
    if (reference != static_cast<std::size_t>(expected)) {
        std::cout << "FAILED: for " << text.size() << " bytes the SSE2 reference counts " << reference
                  << ", std::count " << expected << "\n";
        agree = false;
    }
    return agree;
}

// The rate of `count_once` over `size` bytes, in GiB/s: called over and over
// until a tenth of a second has passed, so that the clock's resolution does
// not matter.
template <typename Count> double gib_per_second(std::size_t size, Count count_once) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    std::uint64_t calls = 0;
    std::chrono::duration<double> elapsed{};
    do {
        count_once();
        ++calls;
        elapsed = clock::now() - start;
    } while (elapsed.count() < 0.1);
    const double bytes = static_cast<double>(calls) * static_cast<double>(size);
    return bytes / elapsed.count() / (1024.0 * 1024.0 * 1024.0);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct rates {
    double ciclo;
    double reference;
    double std_count;
};

// The median rates of `repetitions` runs of each way of counting, taken in
// turn so that each sees the machine as busy as the others do.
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
    // Starting the count at INT32_MIN leaves room for 2^32 matches, so it
    // never wraps in these runs.
    stringa record(text, sought, std::numeric_limits<std::int32_t>::min(), 0);
    record.lunghezza();

    std::vector<double> ciclo;
    std::vector<double> reference;
    std::vector<double> std_count;
    for (int i = 0; i < repetitions; ++i) {
        ciclo.push_back(gib_per_second(size, [&record] { record.ciclo(); }));
        reference.push_back(
            gib_per_second(size, [&] { kept_result = sse2_reference_count(text_again(), sought); }));
        std_count.push_back(gib_per_second(size, [&] {
            const std::span<const char> bytes = text_again();
            kept_result = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), sought));
        }));
    }
    return {median(ciclo), median(reference), median(std_count)};
}

int run(int repetitions, double min_ratio) {
    constexpr auto sizes = std::to_array<std::size_t>({std::size_t{32} << 10U, std::size_t{1} << 20U});
    std::vector<std::string> texts;
    bool agree = true;
    for (const std::size_t size : sizes) {
        texts.push_back(benchmark_text(size));
        agree = counts_agree(texts.back()) && agree;
    }
    if (!agree) {
        return 1;
    }

    std::cout << "compiler: " << compiler << "\n"
              << "medians of " << repetitions << " runs, in GiB/s; goal: ciclo at least " << std::fixed
              << std::setprecision(2) << min_ratio << " of the SSE2 reference\n"
              << "  size      ciclo  SSE2 reference  std::count  ciclo / reference\n";
    bool fast_enough = true;
    for (const std::string& text : texts) {
        const rates measured = measure(text, repetitions);
        const double ratio = measured.ciclo / measured.reference;
        std::cout << std::setw(5) << (text.size() >> 10U) << " KiB" << std::setw(8) << measured.ciclo
                  << std::setw(16) << measured.reference << std::setw(12) << measured.std_count
                  << std::setw(19) << ratio << (ratio < min_ratio ? "  FAILED" : "") << "\n";
        fast_enough = fast_enough && ratio >= min_ratio;
    }
    if (!fast_enough) {
        std::cout << "FAILED: ciclo runs at less than " << min_ratio << " of the SSE2 reference\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::span<char*> args(argv, static_cast<std::size_t>(argc));
        const int repetitions = args.size() > 1 ? std::stoi(args[1]) : 5;
        const double min_ratio = args.size() > 2 ? std::stod(args[2]) : 0.75;
        if (args.size() > 3 || repetitions < 1) {
            std::cerr << "usage: counting_bench [REPETITIONS [MIN_RATIO]]\n";
            return 2;
        }
        if (!__builtin_cpu_supports("sse2")) {
            std::cerr << "counting_bench: this CPU has no SSE2, which the reference loop needs\n";
            return 2;
        }
        return run(repetitions, min_ratio);
    } catch (const std::exception& error) {
        std::cerr << "counting_bench: " << error.what() << '\n';
        return 2;
    }
}
