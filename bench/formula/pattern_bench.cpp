// Pattern matching against plain code over the same data, each pair timed alternately in one run so
// that the ratio comes from the same conditions:
// - Pattern_DistanceRatio: the grouped distance over 10,000,000 pairs of 48-float vectors against a
//   plain loop of the same squared differences (goal: ratio <= 1.2, no allocation);
// - Pattern_QueryRatio: a one-layer search over a 1,000,000-record library against a plain scan and
//   partial sort of the same floats (goal: ratio <= 1.5 and under 150 ms);
// - Pattern_FeaturePassRatio: the bar pass over 100,000 bars and the tick pass over 200,000 ticks
//   against plain loops of their window mean and deviation (goal: ratio <= 3 each).
// Read the counters of each. Time it in a Release tree pinned to one core.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "formula/pattern/pattern_algo.h"
#include "formula/pattern/pattern_library.h"
#include "formula/pattern/pattern_search.h"
#include "support/allocation_counter.h"

namespace {

using namespace tillerbay;
using Clock = std::chrono::steady_clock;

// Times each pattern operation beside a plain loop and reports both as medians, with their
// quotient as the ratio. Inputs are generated before the timed loop from fixed seeds or formulas,
// so set-up stays out of the figures. Every iteration adds one sample per side to a pair of
// vectors, and the counters are worked out from these after the loop. The framework's own time
// covers both sides together, which is why the counters carry the result. The query benchmark also
// goes through a library file in the temp directory, written first and removed at the end.
template <typename F>
double microseconds(F&& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

// Takes the vector by value, so sorting leaves the caller's samples in run order. Five samples
// give index 2, the third smallest; an even count gives the upper of the two middle values, and no
// samples give 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A seed gives the same block on each run with the same standard library. The normal
// distribution's algorithm is left to the implementation, so another library may yield other
// values.
std::vector<float> randomFloats(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> dist(0.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v) x = dist(rng);
    return v;
}

// The same sums as the grouped distance, written out as one loop per group.
double plainDistance(const float* a, const float* b) {
    // Half-open group bounds: widths 17, 11, 10 and 10 cover the 48 floats without gap or overlap.
    static constexpr int begin[4] = {0, 17, 28, 38};
    static constexpr int end[4] = {17, 28, 38, 48};
    double total = 0;
    for (int g = 0; g < 4; ++g) {
        double sum = 0;
        for (int j = begin[g]; j < end[g]; ++j) {
            // Both values are widened before the subtraction, so the difference is not rounded to
            // float.
            const double d = static_cast<double>(a[j]) - static_cast<double>(b[j]);
            sum += d * d;
        }
        // Dividing by the group's width lets a wide group weigh no more than a narrow one. If all
        // 48 components differ by 1, the sums 17, 11, 10 and 10 each become 1, the total is 4 and
        // the distance 2.
        total += sum / (end[g] - begin[g]);
    }
    return std::sqrt(total);
}

void BM_Pattern_DistanceRatio(benchmark::State& state) {
    constexpr std::size_t kVectors = 10000;
    constexpr int kRounds = 1000;  // 10,000,000 pairs
    const std::vector<float> block = randomFloats(kVectors * 48, 1);
    // Needs another seed than the block: with the same one the query would equal the block's first
    // vector.
    const std::vector<float> query = randomFloats(48, 2);
    const FormulaKlineAlgo algo;
    const IPatternDistance& distance = algo;
    std::vector<double> algoTimes, plainTimes;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        double sinkA = 0, sinkB = 0;
        const std::uint64_t before = heapAllocations.load();
        const double spent = microseconds([&] {
            for (int r = 0; r < kRounds; ++r) {
                for (std::size_t i = 0; i < kVectors; ++i) sinkA += distance.distance(query.data(), block.data() + i * 48, nullptr);
            }
        });
        // Read before the sample is stored, so growth of the timing vectors is not counted as an
        // allocation of the distance.
        allocations += heapAllocations.load() - before;
        algoTimes.push_back(spent);
        plainTimes.push_back(microseconds([&] {
            for (int r = 0; r < kRounds; ++r) {
                for (std::size_t i = 0; i < kVectors; ++i) sinkB += plainDistance(query.data(), block.data() + i * 48);
            }
        }));
        // Makes the sums count as used; otherwise the optimizer could drop the loops that produce
        // them.
        benchmark::DoNotOptimize(sinkA);
        benchmark::DoNotOptimize(sinkB);
    }
    state.counters["distance_us"] = median(algoTimes);
    state.counters["plain_us"] = median(plainTimes);
    state.counters["ratio"] = median(algoTimes) / median(plainTimes);
    state.counters["allocations"] = static_cast<double>(allocations);
    // The count runs over all iterations, so a single allocation in one of them marks the whole
    // run as failed.
    if (allocations != 0) state.SkipWithError("the distance allocated");
}
BENCHMARK(BM_Pattern_DistanceRatio)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Pattern_QueryRatio(benchmark::State& state) {
    constexpr std::size_t kRecords = 1'000'000;
    constexpr int kDimension = 33;
    const std::string path = (std::filesystem::temp_directory_path() / "pattern_bench_query.pat").string();
    const std::vector<float> features = randomFloats(kRecords * kDimension, 3);
    {
        // The writer has its own block, so it is destroyed before the same path is opened
        // read-only.
        PatternLibrary writer;
        if (!writer.open(path, "micro_v1", 1, kDimension, 300)) {
            state.SkipWithError("cannot write the library");
            return;
        }
        const std::vector<float> outcomes(20, 0.001f);
        for (std::size_t i = 0; i < kRecords; ++i) {
            // Spreads the records over 64 symbols, rb2401 to rb2464, with 15,625 records each.
            const std::string symbol = "rb" + std::to_string(2401 + i % 64);
            writer.append(symbol.c_str(), static_cast<std::int64_t>(i), features.data() + i * kDimension, outcomes.data());
        }
    }
    PatternLibrary library;
    library.open(path, "micro_v1", 1, kDimension, 300, PatternFileMode::ReadOnly);
    const std::vector<float> query = randomFloats(kDimension, 4);
    const MicroTickAlgo algo;
    PatternQuery q;
    // Must stay equal to the 30 in the plain loop's partial sort, or the two sides select
    // different amounts.
    q.k = 30;
    std::vector<double> searchTimes, plainTimes;
    std::vector<PatternCandidate> found;
    for (auto _ : state) {
        searchTimes.push_back(microseconds([&] { searchNearest(library, algo, query.data(), q, found); }));
        plainTimes.push_back(microseconds([&] {
            // Allocated inside the timed part, so the plain figure includes the cost of this
            // million-entry array.
            std::vector<std::pair<double, std::size_t>> all(kRecords);
            for (std::size_t i = 0; i < kRecords; ++i) {
                // Reads the features back from the open library, not from the vector they were
                // written from, so the plain scan works on the library's own storage.
                const float* b = library.features(i);
                double total = 0;
                // Widths 16, 9, 6 and 2 make up the 33 dimensions.
                static constexpr int begin[4] = {0, 16, 25, 31};
                static constexpr int end[4] = {16, 25, 31, 33};
                for (int g = 0; g < 4; ++g) {
                    double sum = 0;
                    for (int j = begin[g]; j < end[g]; ++j) {
                        const double d = static_cast<double>(query[static_cast<std::size_t>(j)]) - b[j];
                        sum += d * d;
                    }
                    total += sum / (end[g] - begin[g]);
                }
                // Pairs compare by distance first and then by index, so equal distances put the
                // lower record first.
                all[i] = {std::sqrt(total), i};
            }
            // Orders just the 30 nearest at the front and leaves the rest in no particular order,
            // which is cheaper than a full sort.
            std::partial_sort(all.begin(), all.begin() + 30, all.end());
            benchmark::DoNotOptimize(all[0]);
        }));
        benchmark::DoNotOptimize(found.data());
    }
    // Closed before the file is removed, since some platforms refuse to delete an open file.
    library.close();
    std::remove(path.c_str());
    state.counters["search_us"] = median(searchTimes);
    state.counters["plain_us"] = median(plainTimes);
    state.counters["ratio"] = median(searchTimes) / median(plainTimes);
}
BENCHMARK(BM_Pattern_QueryRatio)->Iterations(5)->Unit(benchmark::kMillisecond);

// The window mean and population deviation of every row, as a plain loop.
template <typename Value>
double plainWindowStatistics(const std::vector<Value>& values, std::size_t window) {
    double sink = 0;
    // Starts at the first row with a full window: 60 values first give a result at row 59, from
    // rows 0 to 59. Fewer values than the window give 0.
    for (std::size_t t = window - 1; t < values.size(); ++t) {
        double sum = 0;
        // Each row sums its window afresh, so the cost grows with rows times window. Keeping a
        // running sum here would change what the ratios mean.
        for (std::size_t j = t + 1 - window; j <= t; ++j) sum += values[j];
        const double mu = sum / static_cast<double>(window);
        double squares = 0;
        for (std::size_t j = t + 1 - window; j <= t; ++j) squares += (values[j] - mu) * (values[j] - mu);
        sink += std::sqrt(squares / static_cast<double>(window));
    }
    return sink;
}

void BM_Pattern_FeaturePassRatio(benchmark::State& state) {
    constexpr std::int32_t kBars = 100'000;
    constexpr std::int32_t kTicks = 200'000;
    std::vector<double> open(kBars), high(kBars), low(kBars), close(kBars);
    std::vector<std::int32_t> time(kBars);
    for (std::int32_t i = 0; i < kBars; ++i) {
        const double c = 3500 + 30 * std::sin(i * 0.05) + 9 * std::sin(i * 0.23) + (i % 11) * 0.7;
        // With the offsets below, every bar keeps low < open < close < high.
        open[i] = c - 1;
        high[i] = c + 2 + (i % 4);
        low[i] = c - 2 - (i % 3);
        close[i] = c;
        time[i] = 1704070800 + 60 * i;
    }
    std::vector<BtkTick> ticks(kTicks);
    std::vector<double> mids(kTicks);
    for (std::int32_t i = 0; i < kTicks; ++i) {
        // Two ticks share a second, so the 20,000 ticks of a day run from 9:00:00 to 11:46:39.
        const std::int32_t s = 9 * 3600 + (i % 20000) / 2;
        ticks[i].tradingDay = 20240101 + i / 20000;
        // Packs the time as decimal digits, hours to milliseconds. Tick 7325 has s = 36062, which
        // is 10:01:02, and being odd adds 500, giving 100102500.
        ticks[i].time = (s / 3600) * 10000000 + (s / 60 % 60) * 100000 + (s % 60) * 1000 + (i % 2) * 500;
        // Bids step through the whole numbers 3500 to 3512, which float holds exactly, so each mid
        // is exactly the bid plus 0.5.
        ticks[i].bid = static_cast<float>(3500 + (i * 7) % 13);
        ticks[i].ask = ticks[i].bid + 1;
        ticks[i].bidVolume = static_cast<std::uint16_t>(1 + i % 9);
        ticks[i].askVolume = static_cast<std::uint16_t>(1 + i % 5);
        mids[i] = (ticks[i].bid + ticks[i].ask) / 2.0;
    }
    // Room for 48 floats per bar and 33 per tick, allocated once outside the timing.
    std::vector<float> barOut(static_cast<std::size_t>(kBars) * 48), tickOut(static_cast<std::size_t>(kTicks) * 33);
    const FormulaKlineAlgo barAlgo;
    const MicroTickAlgo tickAlgo;
    std::vector<double> barTimes, barPlain, tickTimes, tickPlain;
    for (auto _ : state) {
        barTimes.push_back(microseconds([&] {
            barAlgo.computeFeatures(open.data(), high.data(), low.data(), close.data(), time.data(), kBars, 60, barOut.data());
        }));
        // Uses the same 60 as the bar pass, as the tick pair below shares 300; change both of a
        // pair together. The plain side computes one mean and deviation per row, not a full
        // feature row.
        barPlain.push_back(microseconds([&] { benchmark::DoNotOptimize(plainWindowStatistics(close, 60)); }));
        tickTimes.push_back(microseconds([&] { tickAlgo.computeFeatures(ticks.data(), kTicks, 300, 1.0, tickOut.data()); }));
        tickPlain.push_back(microseconds([&] { benchmark::DoNotOptimize(plainWindowStatistics(mids, 300)); }));
    }
    state.counters["bar_us"] = median(barTimes);
    state.counters["bar_plain_us"] = median(barPlain);
    state.counters["bar_ratio"] = median(barTimes) / median(barPlain);
    state.counters["tick_us"] = median(tickTimes);
    state.counters["tick_plain_us"] = median(tickPlain);
    state.counters["tick_ratio"] = median(tickTimes) / median(tickPlain);
}
BENCHMARK(BM_Pattern_FeaturePassRatio)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
