// Counting speed at 1 MiB: stringa::ciclo against std::count and a plain
// loop that compares one byte at a time, over the same bytes. Prints the
// median rate of each over repeated runs, and fails when ciclo is not at
// least MIN_RATIO times as fast as std::count: a ratio of two rates taken
// side by side holds on a busy machine, where the rates themselves do not.
//
//   counting_bench [REPETITIONS [MIN_RATIO]]      default: 5 2.5

#include "cout_redirect.h"
#include "stringa.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iomanip>
#include <iostream>
#include <limits>
#include <span>
#include <streambuf>
#include <string>
#include <vector>

namespace {

constexpr std::size_t text_size = std::size_t{1} << 20;

// Swallows the report lines, so that what is measured is the counting and
// the formatting of one line, not a terminal.
class null_buffer : public std::streambuf {
protected:
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
    std::streamsize xsputn(const char_type* /*s*/, std::streamsize n) override { return n; }
};

// One byte in 64 is the sought 'a'.
std::string benchmark_text() {
    std::string text(text_size, 'b');
    for (std::size_t i = 0; i < text.size(); i += 64) {
        text[i] = 'a';
    }
    return text;
}

// The rate of `count_once`, in GiB/s: called over and over until a tenth of
// a second has passed, so that the clock's resolution does not matter.
template <typename Count> double gib_per_second(Count count_once) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    std::uint64_t calls = 0;
    std::chrono::duration<double> elapsed{};
    do {
        count_once();
        ++calls;
        elapsed = clock::now() - start;
    } while (elapsed.count() < 0.1);
    const double bytes = static_cast<double>(calls) * static_cast<double>(text_size);
    return bytes / elapsed.count() / (1024.0 * 1024.0 * 1024.0);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct rates {
    double ciclo;
    double std_count;
    double plain_loop;
};

// The median rates of `repetitions` runs of each way of counting.
rates measure(int repetitions) {
    const std::string text = benchmark_text();

    // Keep the compiler from computing a reference count once, outside the
    // loop that times it: the text is reached through a pointer read afresh
    // each time, and each result is stored where it must be kept.
    const char* volatile text_data = text.data();
    volatile std::size_t kept_result = 0;
    const auto text_again = [&text_data] { return std::span<const char>(text_data, text_size); };

    null_buffer sink;
    const cout_redirect silenced(&sink);
    // Starting the count at INT32_MIN leaves room for 2^32 matches, so it
    // never wraps in these runs.
    stringa record(text, 'a', std::numeric_limits<std::int32_t>::min(), 0);
    record.lunghezza();

    std::vector<double> ciclo;
    std::vector<double> std_count;
    std::vector<double> plain_loop;
    for (int i = 0; i < repetitions; ++i) {
        ciclo.push_back(gib_per_second([&record] { record.ciclo(); }));
        std_count.push_back(gib_per_second([&] {
            const std::span<const char> bytes = text_again();
            kept_result = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), 'a'));
        }));
        plain_loop.push_back(gib_per_second([&] {
            std::size_t matches = 0;
            for (const char byte : text_again()) {
                if (byte == 'a') {
                    ++matches;
                }
            }
            kept_result = matches;
        }));
    }
    return {median(ciclo), median(std_count), median(plain_loop)};
}

int run(int repetitions, double min_ratio) {
    const rates measured = measure(repetitions);
    const double ratio = measured.ciclo / measured.std_count;
    std::cout << std::fixed << std::setprecision(2) << "1 MiB, medians of " << repetitions << " runs\n"
              << "  ciclo       " << std::setw(7) << measured.ciclo << " GiB/s\n"
              << "  std::count  " << std::setw(7) << measured.std_count << " GiB/s\n"
              << "  plain loop  " << std::setw(7) << measured.plain_loop << " GiB/s\n"
              << std::setprecision(1) << "  ciclo / std::count: " << ratio << "x (at least " << min_ratio
              << "x wanted)\n";
    if (ratio < min_ratio) {
        std::cout << "FAILED: ciclo is slower than " << min_ratio << " times std::count\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::span<char*> args(argv, static_cast<std::size_t>(argc));
        const int repetitions = args.size() > 1 ? std::stoi(args[1]) : 5;
        const double min_ratio = args.size() > 2 ? std::stod(args[2]) : 2.5;
        if (args.size() > 3 || repetitions < 1) {
            std::cerr << "usage: counting_bench [REPETITIONS [MIN_RATIO]]\n";
            return 2;
        }
        return run(repetitions, min_ratio);
    } catch (const std::exception& error) {
        std::cerr << "counting_bench: " << error.what() << '\n';
        return 2;
    }
}
