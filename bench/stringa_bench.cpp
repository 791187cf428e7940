// Counting speed: stringa::ciclo against std::count and a plain loop that
// compares one byte at a time, over the same bytes.
#include "cout_redirect.h"
#include "stringa.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <streambuf>
#include <string>

namespace {

// Swallows the report lines so that only the counting and the formatting
// of one line are measured, not a terminal.
class null_buffer : public std::streambuf {
protected:
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
    std::streamsize xsputn(const char_type* /*s*/, std::streamsize n) override { return n; }
};

// One byte in 64 is the sought 'a'. Starting the count at INT32_MIN leaves
// room for 2^32 matches, more than any run of these benchmarks reaches, so
// the count never wraps.
std::string text_of(std::size_t size) {
    std::string text(size, 'b');
    for (std::size_t i = 0; i < size; i += 64) {
        text[i] = 'a';
    }
    return text;
}

void BM_ciclo(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    null_buffer sink;
    const cout_redirect silenced(&sink);
    stringa record(text_of(size), 'a', std::numeric_limits<std::int32_t>::min(), 0);
    record.lunghezza();
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): only counts iterations
        record.ciclo();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Measures a reference that counts the 'a's of the benchmark's text, for
// ciclo to be set against.
template <typename Count> void measure_reference(benchmark::State& state, Count count) {
    const std::string text = text_of(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): only counts iterations
        benchmark::DoNotOptimize(text.data());
        benchmark::DoNotOptimize(count(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_std_count(benchmark::State& state) {
    measure_reference(state,
                      [](const std::string& text) { return std::count(text.begin(), text.end(), 'a'); });
}

// What a plain loop does, comparing one byte at a time.
void BM_plain_loop(benchmark::State& state) {
    measure_reference(state, [](const std::string& text) {
        std::size_t matches = 0;
        for (const char byte : text) {
            if (byte == 'a') {
                ++matches;
            }
        }
        return matches;
    });
}

constexpr std::int64_t kib = 1024;

} // namespace

BENCHMARK(BM_ciclo)->RangeMultiplier(4)->Range(kib, 16 * kib * kib);
BENCHMARK(BM_std_count)->RangeMultiplier(4)->Range(kib, 16 * kib * kib);
BENCHMARK(BM_plain_loop)->RangeMultiplier(4)->Range(kib, 16 * kib * kib);

BENCHMARK_MAIN();
