// Counting speed: count_matches, the loop behind stringa::ciclo, against
// the ceiling of reading the same bytes 16 at a time (read_ceiling), at
// 1 KiB, at 32 KiB (the text stays in the L1 cache) and at 1 MiB. Prints
// the rate of each loop, and of std::count for scale, with the ratio of
// count_matches's rate to the ceiling's, its goal and its margin: a ratio of
// two rates taken side by side holds on a busy machine, where the rates
// themselves do not. The loads-only loop shows how near the load limit the
// ceiling is.
//
// It fails when count_matches runs at less than its goal's share of the
// ceiling at 32 KiB or at 1 MiB (GOAL_32K, GOAL_1M: the ratio differs
// between the sizes) in each of three tries, and, so that each goal is
// proven on every run, when counting with a quarter's loss (a third more
// work per call) meets it in any try. Before timing anything, it
// checks that each loop gives what it must, and that the check of the
// ceiling rejects a ceiling that reads only a quarter of the text.
//
//   counting_bench REPETITIONS GOAL_32K GOAL_1M [--planted-miscount]
//
// With --planted-miscount, count_matches is held to a count one higher than
// the right one: the run must fail before it times anything.

#include "count_matches.h"
#include "read_ceiling.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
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

// A text that starts at a 64-byte boundary, so that no 16-byte load of the
// ceiling's straddles two cache lines: a heap block may start 8 bytes past
// a 16-byte boundary (32-bit Windows), which slows the ceiling alone, since
// counting aligns its own loads.
class aligned_text {
public:
    static constexpr std::size_t alignment = 64;

    // One byte in 64 is the sought 'a'.
    explicit aligned_text(std::size_t size) : storage_(size + alignment - 1, 'b') {
        void* start = storage_.data();
        std::size_t space = storage_.size();
        if (std::align(alignment, size, start, space) == nullptr) {
            throw std::logic_error("no room to align the benchmark text");
        }
        const std::size_t offset = storage_.size() - space;
        for (std::size_t i = offset; i < offset + size; i += 64) {
            storage_[i] = sought;
        }
        text_ = std::string_view(storage_).substr(offset, size);
    }

    [[nodiscard]] std::string_view text() const { return text_; }

private:
    std::string storage_;
    std::string_view text_;
};

// Counting with a quarter's loss: count_matches, then a third of the text
// again, so that each call does a third more counting work, as a change
// that cost the loop a quarter of its speed would.
std::uint32_t count_with_a_quarters_loss(std::string_view bytes) {
    return count_matches(bytes, sought) + count_matches(bytes.substr(0, bytes.size() / 3), sought);
}

std::uint32_t plain_count(std::string_view bytes) {
    return static_cast<std::uint32_t>(std::count(bytes.begin(), bytes.end(), sought));
}

// Fails unless count_matches, and counting with a quarter's loss, count
// what std::count counts: a rate is worth nothing when the loop does not
// do its work. `planted_miscount` is added to what count_matches must
// count, as if it counted that many too few: the known-bad run that proves
// the check.
bool counts_agree(std::string_view text, std::uint32_t planted_miscount) {
    const std::uint32_t expected = plain_count(text) + planted_miscount;
    const std::uint32_t counted = count_matches(text, sought);
    const std::uint32_t expected_with_loss = plain_count(text) + plain_count(text.substr(0, text.size() / 3));
    const std::uint32_t counted_with_loss = count_with_a_quarters_loss(text);
    bool agree = true;
    if (counted != expected) {
        std::cout << "FAILED: for " << text.size() << " bytes count_matches counts " << counted
                  << " where std::count gives " << expected << "\n";
        agree = false;
    }
    if (counted_with_loss != expected_with_loss) {
        std::cout << "FAILED: for " << text.size() << " bytes counting with a quarter's loss counts "
                  << counted_with_loss << " where std::count gives " << expected_with_loss << "\n";
        agree = false;
    }
    return agree;
}

// The text that the ceiling is checked with: `text` with its first, middle
// and last bytes each given a bit that no other byte has, so that a ceiling
// that skips any of the three parts they are in gives too little.
std::string marked_text(std::string text) {
    constexpr std::array<unsigned char, 3> marks{0x04U, 0x08U, 0x10U};
    for (const char byte : text) {
        for (const unsigned char mark : marks) {
            if ((static_cast<unsigned char>(byte) & mark) != 0) {
                throw std::logic_error("the benchmark text already has a byte with a mark's bit");
            }
        }
    }
    const std::array<std::size_t, 3> places{0, text.size() / 2, text.size() - 1};
    for (std::size_t i = 0; i < places.size(); ++i) {
        const auto marked =
            static_cast<unsigned char>(static_cast<unsigned char>(text[places.at(i)]) | marks.at(i));
        text[places.at(i)] = static_cast<char>(marked);
    }
    return text;
}

using ceiling_function = std::function<std::uint32_t(std::span<const char>)>;

// The OR of every byte of `bytes`, byte by byte.
std::uint32_t or_of_every_byte(std::span<const char> bytes) {
    std::uint32_t all_bytes = 0;
    for (const char byte : bytes) {
        all_bytes |= static_cast<unsigned char>(byte);
    }
    return all_bytes;
}

// Whether `ceiling` gives the OR of every byte of `marked`.
bool ceiling_reads_everything(const ceiling_function& ceiling, std::span<const char> marked) {
    return ceiling(marked) == or_of_every_byte(marked);
}

// Fails unless the ceiling reads every byte of the text, and unless the
// check of that rejects each ceiling that reads only one quarter of it: the
// known-bad ceilings, checked on every run.
bool ceiling_agrees(std::string_view text) {
    const std::string marked = marked_text(std::string(text));
    bool agree = true;
    if (!ceiling_reads_everything(read_ceiling, marked)) {
        std::cout << "FAILED: for " << text.size() << " bytes the read ceiling gives " << read_ceiling(marked)
                  << ", where the OR of every byte is " << or_of_every_byte(marked) << "\n";
        agree = false;
    }
    for (std::size_t quarter = 0; quarter < 4; ++quarter) {
        const auto reads_one_quarter = [quarter](std::span<const char> bytes) {
            const std::size_t size = bytes.size() / 4;
            return read_ceiling(bytes.subspan(quarter * size, quarter == 3 ? bytes.size() - 3 * size : size));
        };
        if (ceiling_reads_everything(reads_one_quarter, marked)) {
            std::cout << "FAILED: for " << text.size() << " bytes the check of the read ceiling passes "
                      << "a ceiling that reads only quarter " << quarter + 1 << " of 4\n";
            agree = false;
        }
    }
    return agree;
}

// The loops timed, in the order of the report's columns.
enum loop_index : std::size_t { counting, quarters_loss, ceiling, loads, std_count, loop_count };

// The best rate of each loop over one repetition, in GiB/s. The loops take
// turns, one batch each, until `duration` has passed, so that each sees the
// machine as busy as the others do; a batch makes calls over the same text
// for about 4 MiB in all, read the clock once, long beside the clock's cost
// (under 0.1%) and short beside a busy machine's interruptions. A loop's
// fastest batch is the one least disturbed, and the same for each loop.
std::array<double, loop_count> best_rates(std::span<const char> text,
                                          std::chrono::duration<double> duration) {
    // Keep the compiler from counting once, outside the loop that times
    // it: the text is reached through a pointer read afresh each time, and
    // each result is stored where it must be kept.
    const char* volatile text_data = text.data();
    volatile std::uint32_t kept_result = 0;
    const std::size_t size = text.size();
    const auto text_again = [&text_data, size] { return std::string_view(text_data, size); };

    using clock = std::chrono::steady_clock;
    const std::size_t calls_per_batch =
        std::max<std::size_t>(1, (std::size_t{4} << 20U) / std::max<std::size_t>(size, 1));
    std::array<std::chrono::duration<double>, loop_count> fastest{};
    fastest.fill(std::chrono::duration<double>::max());
    const auto time_batch = [&](loop_index loop, const auto& call) {
        const auto batch_start = clock::now();
        for (std::size_t i = 0; i < calls_per_batch; ++i) {
            call();
        }
        fastest.at(loop) =
            std::min<std::chrono::duration<double>>(fastest.at(loop), clock::now() - batch_start);
    };
    const auto start = clock::now();
    while (clock::now() - start < duration) {
        time_batch(counting, [&] { kept_result = count_matches(text_again(), sought); });
        time_batch(quarters_loss, [&] { kept_result = count_with_a_quarters_loss(text_again()); });
        time_batch(ceiling, [&] { kept_result = read_ceiling(text_again()); });
        time_batch(loads, [&] { loads_only(text_again()); });
        time_batch(std_count, [&] { kept_result = plain_count(text_again()); });
    }
    std::array<double, loop_count> rates{};
    const double bytes = static_cast<double>(calls_per_batch) * static_cast<double>(size);
    for (std::size_t loop = 0; loop < loop_count; ++loop) {
        rates.at(loop) = bytes / fastest.at(loop).count() / (1024.0 * 1024.0 * 1024.0);
    }
    return rates;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct measured {
    std::array<double, loop_count> rates;
    // Medians of each repetition's ratios: the machine's load changes
    // between repetitions, and a ratio of rates taken side by side holds
    // where the rates do not.
    double ratio;
    double loss_ratio;
    double ceiling_of_limit;
};

// The medians of the best rates and of their ratios, over the repetitions
// at one size.
measured summarise(const std::vector<std::array<double, loop_count>>& repetitions) {
    std::array<std::vector<double>, loop_count> rates;
    std::vector<double> ratio;
    std::vector<double> loss_ratio;
    std::vector<double> ceiling_of_limit;
    for (const std::array<double, loop_count>& best : repetitions) {
        for (std::size_t loop = 0; loop < loop_count; ++loop) {
            rates.at(loop).push_back(best.at(loop));
        }
        ratio.push_back(best[counting] / best[ceiling]);
        loss_ratio.push_back(best[quarters_loss] / best[ceiling]);
        ceiling_of_limit.push_back(best[ceiling] / best[loads]);
    }
    measured result{};
    for (std::size_t loop = 0; loop < loop_count; ++loop) {
        result.rates.at(loop) = median(rates.at(loop));
    }
    result.ratio = median(ratio);
    result.loss_ratio = median(loss_ratio);
    result.ceiling_of_limit = median(ceiling_of_limit);
    return result;
}

struct size_and_goal {
    std::size_t size{};
    std::optional<double> goal;
};

// Measures every size: each repetition measures each size in turn, so that
// the repetitions of each size are spread over the whole try and see the
// machine's changes of load alike.
std::vector<measured> measure(const std::vector<std::string_view>& texts, int repetitions) {
    std::vector<std::vector<std::array<double, loop_count>>> repeated(texts.size());
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            repeated.at(i).push_back(best_rates(texts[i], std::chrono::milliseconds(40)));
        }
    }
    std::vector<measured> results;
    results.reserve(repeated.size());
    for (const auto& repetitions_of_one_size : repeated) {
        results.push_back(summarise(repetitions_of_one_size));
    }
    return results;
}

struct verdict {
    bool fast_enough;
    bool sees_a_quarters_loss;
};

// Prints one try's table, and holds each ratio to its size's goal.
verdict report(const std::array<size_and_goal, 3>& sizes, const std::vector<measured>& results) {
    std::cout
        << "     size  count_matches  quarter's loss  read ceiling  loads only  std::count   ratio   goal  "
           "margin  loss ratio  ceiling/loads\n";
    verdict found{true, true};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::size_t kib = sizes.at(i).size >> 10U;
        const measured& m = results.at(i);
        const auto& r = m.rates;
        std::cout << std::setw(5) << kib << " KiB" << std::setw(15) << r[counting] << std::setw(16)
                  << r[quarters_loss] << std::setw(14) << r[ceiling] << std::setw(12) << r[loads]
                  << std::setw(12) << r[std_count] << std::setw(8) << m.ratio;
        const std::optional<double> goal = sizes.at(i).goal;
        if (goal) {
            const double margin = 100.0 * (m.ratio / *goal - 1.0);
            std::cout << std::setw(7) << *goal << std::setw(7) << std::setprecision(0) << std::showpos
                      << margin << std::noshowpos << "%" << std::setprecision(2);
        } else {
            std::cout << std::setw(7) << "-" << std::setw(8) << "-";
        }
        std::cout << std::setw(12) << m.loss_ratio << std::setw(15) << m.ceiling_of_limit << "\n";
        if (goal && m.ratio < *goal) {
            std::cout << "  at " << kib << " KiB count_matches runs at " << m.ratio
                      << " of the read ceiling, below its goal of " << *goal << "\n";
            found.fast_enough = false;
        }
        if (goal && m.loss_ratio >= *goal) {
            std::cout << "FAILED: at " << kib << " KiB counting with a quarter's loss runs at "
                      << m.loss_ratio << " of the read ceiling, which meets the goal of " << *goal
                      << ": the goal would not see such a loss; raise it\n";
            found.sees_a_quarters_loss = false;
        }
    }
    return found;
}

int run(int repetitions, const std::array<size_and_goal, 3>& sizes, std::uint32_t planted_miscount) {
    // Kept where they are: each text is a view into its storage.
    std::vector<std::unique_ptr<const aligned_text>> storage;
    std::vector<std::string_view> texts;
    bool agree = true;
    for (const size_and_goal& size : sizes) {
        storage.push_back(std::make_unique<const aligned_text>(size.size));
        texts.push_back(storage.back()->text());
        agree = counts_agree(texts.back(), planted_miscount) && agree;
        agree = ceiling_agrees(texts.back()) && agree;
    }
    if (!agree) {
        return 1;
    }

    // A busy machine can slow counting more than the ceiling for seconds at
    // a time (another program on the same core takes the vector units that
    // counting needs more of). So a try that falls short is tried again, up
    // to `tries` times; counting with a quarter's loss must fall short of
    // the goals in every try, or the goals could not see such a loss.
    constexpr int tries = 3;
    std::cout << "compiler: " << compiler << "\n"
              << "medians of " << repetitions << " repetitions, in GiB/s, " << ceiling_accumulators
              << " loads in flight; goal: count_matches at least the goal's share of the read ceiling,\n"
              << "and counting with a quarter's loss below it, in every try\n"
              << std::fixed << std::setprecision(2);
    for (int attempt = 1; attempt <= tries; ++attempt) {
        std::cout << "try " << attempt << " of at most " << tries << "\n";
        const verdict found = report(sizes, measure(texts, repetitions));
        if (!found.sees_a_quarters_loss) {
            return 1;
        }
        if (found.fast_enough) {
            return 0;
        }
    }
    std::cout << "FAILED: count_matches runs at less than its goal's share of the read ceiling in each of "
              << tries << " tries\n";
    return 1;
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
        const double goal_32k = std::stod(args[2]);
        const double goal_1m = std::stod(args[3]);
        if (repetitions < 1 || goal_32k <= 0.0 || goal_1m <= 0.0) {
            std::cerr << "counting_bench: REPETITIONS must be at least 1 and each goal above 0\n";
            return 2;
        }
        if (!__builtin_cpu_supports("sse2")) {
            std::cerr << "counting_bench: this CPU has no SSE2, which the read ceiling needs\n";
            return 2;
        }
        const std::array<size_and_goal, 3> sizes{{{std::size_t{1} << 10U, std::nullopt},
                                                  {std::size_t{32} << 10U, goal_32k},
                                                  {std::size_t{1} << 20U, goal_1m}}};
        return run(repetitions, sizes, planted ? 1 : 0);
    } catch (const std::exception& error) {
        std::cerr << "counting_bench: " << error.what() << '\n';
        return 2;
    }
}
