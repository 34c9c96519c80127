// The formula language against plain code doing the same work, each pair timed alternately in one
// run so that the ratio comes from the same conditions:
// - Formula_FullRatio: a 20-statement operator formula over 100,000 bars against a plain C++ loop
//   computing the same 20 series (goal: ratio <= 2);
// - Formula_FullProfile: the full run taken apart against the same work without the engine (see
//   beside it);
// - Formula_IncrementalRatio: the same formula's run after one new bar (ten in a row after each full
//   run) against its full run (goal: speedup >= 1,000), with the heap allocations of the incremental
//   runs counted (must be 0);
// - Formula_KernelRatio/N: the kernels' AVX path against the plain path (one element at a time, kept
//   scalar: the compiler does not vectorise it) over N doubles a side, N = 32,768 fitting the L2
//   cache and N = 1,000,000 (goal: speedup >= 3 on the first);
// - Formula_CompileRatio: compiling an 8 KB formula on a new instance against a plain byte scan of
//   it (goal: ratio <= 50).
// - Formula_FunctionRatio/W: MA, SUM, EMA, STD, HHV, LLV and BOLL(W,2) at W = 5, 20, 250, and at 20
//   KDJ(9,3,3), RSI(14), MACD(12,26,9) and STOCH(20) over 100,000 bars, each formula's full run
//   against the fastest plain C loop of the same definition (goal: ratio <= 1.2 each);
// - Formula_FunctionAloneRatio: the same pairs at length 20, each case timed in a row of its own (no
//   goal: what the pass costs apart from the memory the other cases take);
// - Formula_VectorStateRatio: a scalar SSE loop right after a kernel call and a formula run against
//   the same loop alone (goal: within 1.05: the kernels leave no dirty upper vector state);
// - Formula_WindowLengthRatio: MA, SUM, STD, HHV and LLV at length 250 against length 5 (goal: the
//   cost per bar within 1.2x);
// - Formula_FunctionIncrementalRatio: a 20-statement formula of those functions, its run after one
//   new bar against its full run (goal: speedup >= 1,000, no allocation);
// - Formula_CoreUpdateRatio: the stepped trend-line and kernel-band cores' update for one new bar at
//   100,000 bars against their full calculation (goal: speedup >= 1,000 each).
// Read the counters of each. Time it in a Release tree (cmake -DCMAKE_BUILD_TYPE=Release
// -DKESTRUNE_TESTS=OFF, target formula_bench) pinned to one core; the test tree only keeps it compiling.

#include <benchmark/benchmark.h>

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "core/cpu_features.h"
#include "db/zr_formula.h"
#include "formula/builtins/series_kernels.h"
#include "formula/formula_parser.h"
#include "formula/indicators/wtboll_core.h"
#include "formula/indicators/xtrend_core.h"
#include "support/allocation_counter.h"
#include "support/ratio_timing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

using tillerbay::ZROHLCDataSerial;
using bench_timing::median;
using bench_timing::microseconds;

constexpr const char* kFormula =
    "A1:C-O; A2:(H+L)/2; A3:C*V; A4:H-L; A5:(C-O)/(H-L); A6:C>O; A7:C+O+H+L; A8:(H-C)*(C-L); A9:C%7; A10:V/1000;"
    "A11:O*2-C; A12:H>=C AND L<=O; A13:C<>O; A14:(C+1)*(O-1); A15:H*H-L*L; A16:V>150 OR C>O; A17:C/O-1;"
    "A18:(O+C)/2-L; A19:H-O+C-L; A20:C*0.5+O*0.25+H*0.125;";

void fillBar(ZROHLCDataSerial& bars, int32_t i) {
    const double base = 3000.0 + 0.5 * ((i * 37) % 41) - 0.25 * ((i * 13) % 29);
    const double close = base + 0.5 * ((i % 7) - 3);
    bars.setBar(i, 1767225600 + 60 * i, base, std::max(base, close) + 1, std::min(base, close) - 1, close,
                100 + (i * 17) % 250);
}

std::unique_ptr<ZROHLCDataSerial> makeBars(int32_t n) {
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, n);
    for (int32_t i = 0; i < n; ++i) fillBar(*bars, i);
    return bars;
}

// The same 20 series written as one plain loop each.
struct PlainFormula {
    std::vector<std::vector<double>> out = std::vector<std::vector<double>>(20);
    void run(const ZROHLCDataSerial& b) {
        const int32_t n = b.count();
        for (auto& v : out) v.resize(static_cast<std::size_t>(n));
        const double *o = b.opens, *h = b.highs, *l = b.lows, *c = b.closes;
        const int32_t* vol = b.volumes;
        auto div = [](double x, double y) { return y == 0 ? NAN : x / y; };
        for (int32_t i = 0; i < n; ++i) out[0][i] = c[i] - o[i];
        for (int32_t i = 0; i < n; ++i) out[1][i] = (h[i] + l[i]) / 2;
        for (int32_t i = 0; i < n; ++i) out[2][i] = c[i] * vol[i];
        for (int32_t i = 0; i < n; ++i) out[3][i] = h[i] - l[i];
        for (int32_t i = 0; i < n; ++i) out[4][i] = div(c[i] - o[i], h[i] - l[i]);
        for (int32_t i = 0; i < n; ++i) out[5][i] = c[i] > o[i];
        for (int32_t i = 0; i < n; ++i) out[6][i] = c[i] + o[i] + h[i] + l[i];
        for (int32_t i = 0; i < n; ++i) out[7][i] = (h[i] - c[i]) * (c[i] - l[i]);
        for (int32_t i = 0; i < n; ++i) out[8][i] = std::fmod(c[i], 7);
        for (int32_t i = 0; i < n; ++i) out[9][i] = vol[i] / 1000.0;
        for (int32_t i = 0; i < n; ++i) out[10][i] = o[i] * 2 - c[i];
        for (int32_t i = 0; i < n; ++i) out[11][i] = (h[i] >= c[i]) && (l[i] <= o[i]);
        for (int32_t i = 0; i < n; ++i) out[12][i] = c[i] != o[i];
        for (int32_t i = 0; i < n; ++i) out[13][i] = (c[i] + 1) * (o[i] - 1);
        for (int32_t i = 0; i < n; ++i) out[14][i] = h[i] * h[i] - l[i] * l[i];
        for (int32_t i = 0; i < n; ++i) out[15][i] = vol[i] > 150 || c[i] > o[i];
        for (int32_t i = 0; i < n; ++i) out[16][i] = div(c[i], o[i]) - 1;
        for (int32_t i = 0; i < n; ++i) out[17][i] = (o[i] + c[i]) / 2 - l[i];
        for (int32_t i = 0; i < n; ++i) out[18][i] = h[i] - o[i] + c[i] - l[i];
        for (int32_t i = 0; i < n; ++i) out[19][i] = c[i] * 0.5 + o[i] * 0.25 + h[i] * 0.125;
    }
};

std::unique_ptr<ZRFormula> makeFormula(ZROHLCDataSerial* bars) {
    auto f = std::make_unique<ZRFormula>("BENCH", kFormula, "");
    f->setType(1);
    f->bars = bars;
    return f;
}

void BM_Formula_FullRatio(benchmark::State& state) {
    auto bars = makeBars(100000);
    auto f = makeFormula(bars.get());
    PlainFormula plain;
    f->run();
    plain.run(*bars);
    std::vector<double> formula, loop;
    for (auto _ : state) {
        f->lastCount = -1;  // a full run every time
        formula.push_back(microseconds([&] { f->run(); }));
        loop.push_back(microseconds([&] { plain.run(*bars); }));
        benchmark::DoNotOptimize(plain.out[19][5]);
    }
    state.counters["formula_us"] = median(formula);
    state.counters["plain_us"] = median(loop);
    state.counters["ratio"] = median(formula) / median(loop);
}
// Where a full run's time goes (Formula_FullProfile, Release, one core of the busy 8-core machine,
// 2026-12-17): the run costs about what its 45 operators cost as bare array passes with the time keys
// each result series holds; the passes alone are no slower than the plain loop (both are bound by the
// memory the 20 or 45 output arrays go to; the passes of one statement run 2,048 bars at a time, so
// that the temporaries are read back from the L2 cache), the time keys take 1.0 to 1.5 ms of the
// 5.6 to 7.1 ms, the tree walk, result bookkeeping and output records 0 to 0.5 ms (within the noise
// of the machine). The operators' own rules (zero divisors, NaN, the remainder, which has no vector
// form and runs one element at a time as in the plain loop) are 1.3 to 2.5 ms of the passes, against
// additions in their place. Literals are read by value and get no series of their own.
// Since then the result series show one block of the bars' keys between them instead of a copy
// each, and a statement's operators run as one pass with only the root writing its series; the
// passes below still model a pass and a copy of the keys per operator, so the parts no longer add
// up to the run (dispatch_us comes out negative).
BENCHMARK(BM_Formula_FullRatio)->Iterations(30)->Unit(benchmark::kMillisecond);

// The formula's arithmetic as the engine lays it out, without the engine: each of its 45 operators a
// pass of the kernels over 100,000 bars into an array of its own (a literal read by its value), as
// the nodes' result series are. Switched on one part at a time it says where a full run's time goes.
struct ArrayPasses {
    struct Step {
        zrformula::kernels::BinaryOp op;
        int a, b;        // arrays: 0 to 4 open, high, low, close, volume; 5 on the steps' own outputs
        double literal;  // the right side when b < 0
    };
    std::vector<Step> steps;
    std::vector<std::vector<double>> arrays;
    std::vector<std::vector<int32_t>> keys;

    ArrayPasses() {
        using Op = zrformula::kernels::BinaryOp;
        constexpr int O = 0, H = 1, L = 2, C = 3, V = 4, K = -1;
        int next = 5;
        auto step = [&](Op op, int a, int b, double literal = 0) {
            steps.push_back(Step{op, a, b, literal});
            return next++;
        };
        step(Op::Subtract, C, O);                                               // A1
        step(Op::Divide, step(Op::Add, H, L), K, 2);                            // A2
        step(Op::Multiply, C, V);                                               // A3
        step(Op::Subtract, H, L);                                               // A4
        step(Op::Divide, step(Op::Subtract, C, O), step(Op::Subtract, H, L));   // A5
        step(Op::Greater, C, O);                                                // A6
        step(Op::Add, step(Op::Add, step(Op::Add, C, O), H), L);                // A7
        step(Op::Multiply, step(Op::Subtract, H, C), step(Op::Subtract, C, L)); // A8
        step(Op::Remainder, C, K, 7);                                           // A9
        step(Op::Divide, V, K, 1000);                                           // A10
        step(Op::Subtract, step(Op::Multiply, O, K, 2), C);                     // A11
        step(Op::And, step(Op::GreaterEqual, H, C), step(Op::LessEqual, L, O)); // A12
        step(Op::NotEqual, C, O);                                               // A13
        step(Op::Multiply, step(Op::Add, C, K, 1), step(Op::Subtract, O, K, 1)); // A14
        step(Op::Subtract, step(Op::Multiply, H, H), step(Op::Multiply, L, L)); // A15
        step(Op::Or, step(Op::Greater, V, K, 150), step(Op::Greater, C, O));    // A16
        step(Op::Subtract, step(Op::Divide, C, O), K, 1);                       // A17
        step(Op::Subtract, step(Op::Divide, step(Op::Add, O, C), K, 2), L);     // A18
        step(Op::Subtract, step(Op::Add, step(Op::Subtract, H, O), C), L);      // A19
        step(Op::Add, step(Op::Add, step(Op::Multiply, C, K, 0.5), step(Op::Multiply, O, K, 0.25)),
             step(Op::Multiply, H, K, 0.125));                                  // A20
        arrays.resize(static_cast<std::size_t>(next));
        keys.resize(static_cast<std::size_t>(next));
    }

    // withKeys: each output also takes a copy of the bars' time keys, as each result series does.
    // allAdd: every pass an addition, which has no zero, NaN or remainder rule to apply.
    void run(const ZROHLCDataSerial& b, bool withKeys, bool allAdd) {
        using namespace zrformula::kernels;
        const int32_t n = b.count();
        const auto size = static_cast<std::size_t>(n);
        for (auto& v : arrays) v.resize(size);
        for (auto& k : keys) k.resize(size);
        std::memcpy(arrays[0].data(), b.opens, 8 * size);
        std::memcpy(arrays[1].data(), b.highs, 8 * size);
        std::memcpy(arrays[2].data(), b.lows, 8 * size);
        std::memcpy(arrays[3].data(), b.closes, 8 * size);
        for (int32_t i = 0; i < n; ++i) arrays[4][static_cast<std::size_t>(i)] = b.volumes[i];
        std::size_t out = 5;
        for (const Step& st : steps) {
            const KernelOperand left{arrays[static_cast<std::size_t>(st.a)].data(), 0};
            const KernelOperand right = st.b < 0 ? KernelOperand{nullptr, st.literal}
                                                 : KernelOperand{arrays[static_cast<std::size_t>(st.b)].data(), 0};
            binaryKernel(allAdd ? BinaryOp::Add : st.op, left, right, arrays[out].data(), n);
            if (withKeys) std::memcpy(keys[out].data(), b.times, 4 * size);
            ++out;
        }
    }
};

// The full run taken apart: the plain loop (P), the formula's operators as bare array passes (T1),
// the same with a copy of the time keys per output (T2), and T1 with every pass an addition (T0).
void BM_Formula_FullProfile(benchmark::State& state) {
    auto bars = makeBars(100000);
    auto f = makeFormula(bars.get());
    PlainFormula plain;
    ArrayPasses passes;
    f->run();
    plain.run(*bars);
    passes.run(*bars, true, false);
    std::vector<double> formula, loop, bare, keyed, added;
    for (auto _ : state) {
        f->lastCount = -1;
        formula.push_back(microseconds([&] { f->run(); }));
        loop.push_back(microseconds([&] { plain.run(*bars); }));
        bare.push_back(microseconds([&] { passes.run(*bars, false, false); }));
        keyed.push_back(microseconds([&] { passes.run(*bars, true, false); }));
        added.push_back(microseconds([&] { passes.run(*bars, false, true); }));
        benchmark::DoNotOptimize(plain.out[19][5]);
        benchmark::DoNotOptimize(passes.arrays.back()[5]);
    }
    const double F = median(formula), P = median(loop), T1 = median(bare), T2 = median(keyed), T0 = median(added);
    state.counters["formula_us"] = F;
    state.counters["plain_us"] = P;
    state.counters["passes_us"] = T1;
    state.counters["keyed_passes_us"] = T2;
    state.counters["add_passes_us"] = T0;
    state.counters["temporaries_us"] = T1 - P;    // one pass and one array per operator instead of one loop
    state.counters["operator_rules_us"] = T1 - T0;  // zero divisors, NaN rules, the remainder
    state.counters["keys_us"] = T2 - T1;          // the time keys of every result series
    state.counters["dispatch_us"] = F - T2;       // the tree walk, result bookkeeping, output records
}
BENCHMARK(BM_Formula_FullProfile)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_Formula_IncrementalRatio(benchmark::State& state) {
    constexpr int32_t kFirst = 100000;
    constexpr int kBarsPerRound = 10;
    auto bars = makeBars(kFirst + 1024);
    bars->reserve(kFirst);  // the bars beyond stay in the block: appending one needs no allocation
    auto f = makeFormula(bars.get());
    f->run();
    std::vector<double> full, incremental;
    uint64_t allocations = 0;
    int32_t next = kFirst;
    for (auto _ : state) {
        f->lastCount = -1;
        full.push_back(microseconds([&] { f->run(); }));
        // A few bars in a row, as a chart takes them.
        for (int k = 0; k < kBarsPerRound; ++k) {
            bars->reserve(next + 1);
            fillBar(*bars, next++);
            const uint64_t before = heapAllocations.load();
            const double took = microseconds([&] { f->run(); });
            allocations += heapAllocations.load() - before;
            incremental.push_back(took);
        }
    }
    state.counters["full_us"] = median(full);
    state.counters["incremental_us"] = median(incremental);
    state.counters["speedup"] = median(full) / median(incremental);
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0) state.SkipWithError("the incremental run allocated");
}
BENCHMARK(BM_Formula_IncrementalRatio)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_Formula_KernelRatio(benchmark::State& state) {
    using namespace zrformula::kernels;
    if (!cpuHasAvx()) {
        state.SkipWithError("no AVX on this machine");
        return;
    }
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<double> a(n), b(n), out(n);
    for (std::size_t i = 0; i < n; ++i) {
        a[i] = 1.0 + static_cast<double>(i % 977);
        b[i] = 2.0 + static_cast<double>(i % 13);
    }
    // Small inputs are timed over several calls in a row, so that one timing is well above the
    // clock's resolution; the inputs stay in the cache between the calls.
    const int reps = n < 100000 ? 16 : 1;
    const struct {
        BinaryOp op;
        const char* name;
    } ops[] = {{BinaryOp::Divide, "divide"}, {BinaryOp::Greater, "greater"}, {BinaryOp::Maximum, "max"}, {BinaryOp::And, "and"}};
    std::vector<double> avx[4], plainTimes[4];
    const auto count = static_cast<std::int64_t>(n);
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) {
            avx[k].push_back(microseconds([&] {
                for (int r = 0; r < reps; ++r) binaryKernel(ops[k].op, a.data(), b.data(), out.data(), count, KernelPath::Avx);
            }));
            plainTimes[k].push_back(microseconds([&] {
                for (int r = 0; r < reps; ++r) binaryKernel(ops[k].op, a.data(), b.data(), out.data(), count, KernelPath::Plain);
            }));
        }
        benchmark::DoNotOptimize(out[7]);
    }
    double avxAll = 0, plainAll = 0;
    for (int k = 0; k < 4; ++k) {
        state.counters[std::string(ops[k].name) + "_speedup"] = median(plainTimes[k]) / median(avx[k]);
        avxAll += median(avx[k]);
        plainAll += median(plainTimes[k]);
    }
    state.counters["bytes"] = static_cast<double>(3 * 8 * n);
    state.counters["avx_us"] = avxAll / 4 / reps;
    state.counters["plain_us"] = plainAll / 4 / reps;
    state.counters["speedup"] = plainAll / avxAll;
}
// 32,768 doubles a side: the two inputs and the output take 768 KiB, inside the 1 MiB L2 cache of
// this machine's cores; 1,000,000 doubles (24 MB) run at the speed of memory.
BENCHMARK(BM_Formula_KernelRatio)->Arg(32768)->Arg(1000000)->Iterations(20)->Unit(benchmark::kMillisecond);

std::string eightKilobyteFormula() {
    std::string text;
    char line[96];
    for (int i = 0; text.size() < 8000; ++i) {
        std::snprintf(line, sizeof line, "X%d:=(C-O)*2+MA(C,5)/(H-L+1) AND V>%d, COLORRED;\n", i, i % 300);
        text += line;
    }
    return text;
}

// A plain scan that touches every byte the way a tokenizer's first pass would: classify and count.
int64_t byteScan(const std::string& text) {
    int64_t words = 0;
    bool inWord = false;
    for (unsigned char ch : text) {
        const bool word = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch >= 0x80;
        words += word && !inWord;
        inWord = word;
    }
    return words;
}

void BM_Formula_CompileRatio(benchmark::State& state) {
    const std::string text = eightKilobyteFormula();
    std::vector<double> compile, scan;
    int64_t words = 0;
    for (auto _ : state) {
        // A formula as it is first compiled: the teardown of the instance is not part of compiling.
        auto f = std::make_unique<ZRFormula>("BENCH", text.c_str(), "");
        f->setType(1);
        compile.push_back(microseconds([&] { f->compile(); }));
        scan.push_back(microseconds([&] { words += byteScan(text); }));
        benchmark::DoNotOptimize(words);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["compile_us"] = median(compile);
    state.counters["scan_us"] = median(scan);
    state.counters["ratio"] = median(compile) / median(scan);
}
BENCHMARK(BM_Formula_CompileRatio)->Iterations(200)->Unit(benchmark::kMicrosecond);

// The indicators as a C programmer writes them for speed, one loop each over plain arrays: SMA and
// SUM by a running sum (one add, one subtract, one multiply a bar), EMA by y += a(x - y) with a taken
// once, STD by a running mean and sum of squares re-summed every window length (within 1e-12 of a
// two-pass deviation), HHV and LLV by a monotonic queue, BOLL as the mean and deviation of one pass,
// RSI, KDJ, MACD and STOCH as their recursions and queues fused in one loop. Each writes every output
// series its formula has. Warm-up bars as the formulas have them (the value itself before MA's
// window fills, NaN before STD's and SUM's).
struct PlainIndicators {
    explicit PlainIndicators(size_t n) {
        for (auto& o : out) o.resize(n);
        ring.resize(n + 1);
        ring2.resize(n + 1);
    }
    std::vector<double> out[4];
    std::vector<int32_t> ring, ring2;

    static void ma(const double* x, int32_t n, int32_t w, double* o) {
        const double inv = 1.0 / w;
        double s = 0;
        int32_t i = 0;
        for (; i < n && i < w; ++i) {
            s += x[i];
            o[i] = i < w - 1 ? x[i] : s * inv;
        }
        for (; i < n; ++i) {
            s += x[i] - x[i - w];
            o[i] = s * inv;
        }
    }
    static void sum(const double* x, int32_t n, int32_t w, double* o) {
        double s = 0;
        int32_t i = 0;
        for (; i < n && i < w; ++i) {
            s += x[i];
            o[i] = i < w - 1 ? NAN : s;
        }
        for (; i < n; ++i) {
            s += x[i] - x[i - w];
            o[i] = s;
        }
    }
    static void ema(const double* x, int32_t n, int32_t w, double* o) {
        const double a = 2.0 / (w + 1);
        double y = x[0];
        o[0] = y;
        for (int32_t i = 1; i < n; ++i) o[i] = y += a * (x[i] - y);
    }
    // The window [i - w + 1, i]'s mean and sum of squared deviations, summed afresh.
    static void resum(const double* x, int32_t i, int32_t w, double inv, double& mean, double& squares) {
        double s = 0;
        for (int32_t k = i - w + 1; k <= i; ++k) s += x[k];
        mean = s * inv;
        squares = 0;
        for (int32_t k = i - w + 1; k <= i; ++k) squares += (x[k] - mean) * (x[k] - mean);
    }
    // One bar on: x[i] comes in, x[i - w] leaves.
    static void slide(const double* x, int32_t i, int32_t w, double inv, double& mean, double& squares) {
        const double in = x[i], gone = x[i - w], next = mean + (in - gone) * inv;
        squares = std::max(0.0, squares + (in - gone) * (in - next + gone - mean));
        mean = next;
    }
    // The window to end at bar i: slid one bar, or summed afresh once every w bars (`since` counts
    // the bars since the last time).
    static void advance(const double* x, int32_t i, int32_t w, double inv, double& mean, double& squares,
                        int32_t& since) {
        if (since == w) {
            resum(x, i, w, inv, mean, squares);
            since = 0;
        } else {
            slide(x, i, w, inv, mean, squares);
        }
        ++since;
    }
    static void stdev(const double* x, int32_t n, int32_t w, double* o) {
        const double inv = 1.0 / w;
        double mean = 0, squares = 0;
        for (int32_t i = 0; i < n && i < w; ++i) o[i] = NAN;
        for (int32_t i = w, since = w; i < n; ++i) {
            advance(x, i, w, inv, mean, squares, since);
            o[i] = std::sqrt(squares * inv);
        }
    }
    // The bars of the last w that may still be the window's extreme, best first.
    template <bool Highest>
    struct MonotonicQueue {
        int32_t* q;
        int32_t head = 0, tail = 0;
        void push(const double* x, int32_t i, int32_t w) {
            while (tail > head && (Highest ? x[i] > x[q[tail - 1]] : x[i] < x[q[tail - 1]])) --tail;
            q[tail++] = i;
            if (q[head] <= i - w) ++head;
        }
        int32_t best() const { return q[head]; }
    };
    template <bool Highest>
    void extreme(const double* x, int32_t n, int32_t w, double* o) {
        MonotonicQueue<Highest> q{ring.data()};
        for (int32_t i = 0; i < n; ++i) {
            q.push(x, i, w);
            o[i] = x[q.best()];
        }
    }
    void boll(const ZROHLCDataSerial& b, int32_t w) {
        const int32_t n = b.count();
        const double* x = b.closes;
        double *mid = out[0].data(), *up = out[1].data(), *low = out[2].data();
        const double inv = 1.0 / w;
        double mean = 0, squares = 0;
        for (int32_t i = 0; i < n && i < w - 1; ++i) mid[i] = x[i], up[i] = low[i] = NAN;
        if (w - 1 < n) {
            resum(x, w - 1, w, inv, mean, squares);
            mid[w - 1] = mean, up[w - 1] = low[w - 1] = NAN;
        }
        for (int32_t i = w, since = 1; i < n; ++i) {
            advance(x, i, w, inv, mean, squares, since);
            const double band = 2 * std::sqrt(squares * inv);
            mid[i] = mean;
            up[i] = mean + band;
            low[i] = mean - band;
        }
    }
    // The highest high and lowest low of the last w bars, bar i pushed.
    struct Queues {
        MonotonicQueue<true> highs;
        MonotonicQueue<false> lows;
        void push(const double* h, const double* l, int32_t i, int32_t w) {
            highs.push(h, i, w);
            lows.push(l, i, w);
        }
    };
    void kdj(const ZROHLCDataSerial& b) {
        const int32_t n = b.count();
        const double *h = b.highs, *l = b.lows, *c = b.closes;
        double *ko = out[0].data(), *dout = out[1].data(), *jo = out[2].data();
        constexpr double a = 1.0 / 3;
        Queues q{{ring.data()}, {ring2.data()}};
        double k = NAN, d = NAN;
        for (int32_t i = 0; i < n; ++i) {
            q.push(h, l, i, 9);
            const double hi = h[q.highs.best()], lo = l[q.lows.best()];
            const double rsv = hi == lo ? NAN : (c[i] - lo) / (hi - lo) * 100;
            if (rsv == rsv) {
                k = k != k ? rsv : k + a * (rsv - k);
                d = d != d ? k : d + a * (k - d);
            }
            ko[i] = k, dout[i] = d, jo[i] = 3 * k - 2 * d;
        }
    }
    void rsi(const ZROHLCDataSerial& b) {
        const int32_t n = b.count();
        const double* c = b.closes;
        double* o = out[0].data();
        constexpr double a = 1.0 / 14;
        o[0] = NAN;
        double up = std::max(c[1] - c[0], 0.0), all = std::fabs(c[1] - c[0]);
        o[1] = up / all * 100;
        for (int32_t i = 2; i < n; ++i) {
            const double d = c[i] - c[i - 1];
            up += a * (std::max(d, 0.0) - up);
            all += a * (std::fabs(d) - all);
            o[i] = up / all * 100;
        }
    }
    void macd(const ZROHLCDataSerial& b) {
        const int32_t n = b.count();
        const double* c = b.closes;
        double *dif = out[0].data(), *dea = out[1].data(), *bar = out[2].data();
        constexpr double fast = 2.0 / 13, slow = 2.0 / 27, signal = 2.0 / 10;
        double e12 = c[0], e26 = c[0], e9 = 0;
        for (int32_t i = 0; i < n; ++i) {
            e12 += fast * (c[i] - e12);
            e26 += slow * (c[i] - e26);
            const double d = e12 - e26;
            e9 += signal * (d - e9);
            dif[i] = d, dea[i] = e9, bar[i] = (d - e9) * 2;
        }
    }
    void stoch(const ZROHLCDataSerial& b, int32_t w) {
        const int32_t n = b.count();
        const double *h = b.highs, *l = b.lows, *c = b.closes;
        double *ko = out[0].data(), *dout = out[1].data();
        constexpr double third = 1.0 / 3;
        Queues q{{ring.data()}, {ring2.data()}};
        double s = 0;
        for (int32_t i = 0; i < n; ++i) {
            q.push(h, l, i, w);
            const double hi = h[q.highs.best()], lo = l[q.lows.best()];
            const double k = hi == lo ? NAN : (c[i] - lo) / (hi - lo) * 100;
            ko[i] = k;
            s += k;
            dout[i] = i < 2 ? k : s * third;
            if (i >= 2) s -= ko[i - 2];
        }
    }
};

struct IndicatorCase {
    const char* name;
    std::string text;
    std::function<void(PlainIndicators&, const ZROHLCDataSerial&)> loop;
};

// The window functions at length w; at w = 20 also the fixed studies: KDJ(9,3,3), RSI(14),
// MACD(12,26,9) and STOCH(20) with its %D as MA(K,3).
std::vector<IndicatorCase> indicatorCases(int32_t w) {
    const std::string n = std::to_string(w);
    std::vector<IndicatorCase> cases = {
        {"MA", "A:MA(C," + n + ");", [w](PlainIndicators& p, const ZROHLCDataSerial& b) { p.ma(b.closes, b.count(), w, p.out[0].data()); }},
        {"SUM", "A:SUM(C," + n + ");", [w](PlainIndicators& p, const ZROHLCDataSerial& b) { p.sum(b.closes, b.count(), w, p.out[0].data()); }},
        {"EMA", "A:EMA(C," + n + ");", [w](PlainIndicators& p, const ZROHLCDataSerial& b) { p.ema(b.closes, b.count(), w, p.out[0].data()); }},
        {"STD", "A:STD(C," + n + ");", [w](PlainIndicators& p, const ZROHLCDataSerial& b) { p.stdev(b.closes, b.count(), w, p.out[0].data()); }},
        {"HHV", "A:HHV(H," + n + ");", [w](PlainIndicators& p, const ZROHLCDataSerial& b) { p.extreme<true>(b.highs, b.count(), w, p.out[0].data()); }},
        {"LLV", "A:LLV(L," + n + ");", [w](PlainIndicators& p, const ZROHLCDataSerial& b) { p.extreme<false>(b.lows, b.count(), w, p.out[0].data()); }},
        {"BOLL", "MID:MA(C," + n + "); UPPER:MID+2*STD(C," + n + "); LOWER:MID-2*STD(C," + n + ");",
         [w](PlainIndicators& p, const ZROHLCDataSerial& b) { p.boll(b, w); }},
    };
    if (w != 20) return cases;
    cases.push_back({"KDJ", "RSV:=(C-LLV(L,9))/(HHV(H,9)-LLV(L,9))*100; K:SMA(RSV,3,1); D:SMA(K,3,1); J:3*K-2*D;",
                     [](PlainIndicators& p, const ZROHLCDataSerial& b) { p.kdj(b); }});
    cases.push_back({"RSI", "LC:=REF(C,1); RSI:SMA(MAX(C-LC,0),14,1)/SMA(ABS(C-LC),14,1)*100;",
                     [](PlainIndicators& p, const ZROHLCDataSerial& b) { p.rsi(b); }});
    cases.push_back({"MACD", "DIF:EMA(C,12)-EMA(C,26); DEA:EMA(DIF,9); MACD:(DIF-DEA)*2;",
                     [](PlainIndicators& p, const ZROHLCDataSerial& b) { p.macd(b); }});
    cases.push_back({"STOCH", "K:(C-LLV(L,20))/(HHV(H,20)-LLV(L,20))*100; D:MA(K,3);",
                     [](PlainIndicators& p, const ZROHLCDataSerial& b) { p.stoch(b, 20); }});
    return cases;
}

// Each indicator's full run over 100,000 bars against its plain loop, timed alternately (goal:
// ratio <= 1.2 each), at the window length of the argument.
void BM_Formula_FunctionRatio(benchmark::State& state) {
    constexpr int32_t kBars = 100000;
    auto bars = makeBars(kBars);
    const std::vector<IndicatorCase> cases = indicatorCases(static_cast<int32_t>(state.range(0)));
    std::vector<std::unique_ptr<ZRFormula>> formulas;
    for (const IndicatorCase& c : cases) {
        formulas.push_back(std::make_unique<ZRFormula>("BENCH", c.text.c_str(), ""));
        formulas.back()->setType(1);
        formulas.back()->bars = bars.get();
        formulas.back()->run();
    }
    // Each loop writes series of its own, as each formula does: the memory both write to was last
    // written a round of the other cases ago.
    std::vector<PlainIndicators> plain;
    for (size_t k = 0; k < cases.size(); ++k) plain.emplace_back(kBars);
    std::vector<std::vector<double>> formula(cases.size()), loop(cases.size());
    for (auto _ : state) {
        for (size_t k = 0; k < cases.size(); ++k) {
            formulas[k]->lastCount = -1;
            formula[k].push_back(microseconds([&] { formulas[k]->run(); }));
            loop[k].push_back(microseconds([&] { cases[k].loop(plain[k], *bars); }));
            benchmark::DoNotOptimize(plain[k].out[0][999]);
        }
    }
    for (size_t k = 0; k < cases.size(); ++k) {
        state.counters[std::string(cases[k].name) + "_ratio"] = median(formula[k]) / median(loop[k]);
        state.counters[std::string(cases[k].name) + "_formula_us"] = median(formula[k]);
        state.counters[std::string(cases[k].name) + "_loop_us"] = median(loop[k]);
    }
}
BENCHMARK(BM_Formula_FunctionRatio)->Arg(5)->Arg(20)->Arg(250)->Iterations(30)->Unit(benchmark::kMillisecond);

// The same pairs at length 20, each case's iterations in a row before the next case's, so that a
// formula and its loop find in the caches what they left there themselves, not what the other cases
// left: what the pass itself costs against its loop, apart from the memory the rounds of the other
// cases take.
void BM_Formula_FunctionAloneRatio(benchmark::State& state) {
    constexpr int32_t kBars = 100000;
    constexpr int kRuns = 30;
    auto bars = makeBars(kBars);
    const std::vector<IndicatorCase> cases = indicatorCases(20);
    PlainIndicators plain(kBars);
    std::vector<std::vector<double>> formula(cases.size()), loop(cases.size());
    for (auto _ : state) {
        for (size_t k = 0; k < cases.size(); ++k) {
            ZRFormula f("BENCH", cases[k].text.c_str(), "");
            f.setType(1);
            f.bars = bars.get();
            f.run();
            for (int r = 0; r < kRuns; ++r) {
                f.lastCount = -1;
                formula[k].push_back(microseconds([&] { f.run(); }));
                loop[k].push_back(microseconds([&] { cases[k].loop(plain, *bars); }));
                benchmark::DoNotOptimize(plain.out[0][999]);
            }
        }
    }
    for (size_t k = 0; k < cases.size(); ++k)
        state.counters[std::string(cases[k].name) + "_ratio"] = median(formula[k]) / median(loop[k]);
}
BENCHMARK(BM_Formula_FunctionAloneRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx"))) void clearUpperVectorState() { _mm256_zeroupper(); }
#else
void clearUpperVectorState() {}
#endif

// What the formula leaves behind on its thread: a scalar SSE loop (the plain STD(20) over 100,000
// bars, compiled as the rest of the program is) timed alone, with the upper vector state cleared
// before it, and right after one kernel call of 1,003 elements (a length not a multiple of 4: the
// scalar tail runs last), one unary kernel call, and a BOLL(20,2) formula run (goal: each within
// 1.05 of alone).
void BM_Formula_VectorStateRatio(benchmark::State& state) {
    using namespace zrformula::kernels;
    if (!cpuHasAvx()) {
        state.SkipWithError("no AVX on this machine");
        return;
    }
    constexpr int32_t kBars = 100000;
    constexpr std::int64_t kOdd = 1003;
    auto bars = makeBars(kBars);
    auto boll = std::make_unique<ZRFormula>("BENCH", "MID:MA(C,20); UPPER:MID+2*STD(C,20); LOWER:MID-2*STD(C,20);", "");
    boll->setType(1);
    boll->bars = bars.get();
    boll->run();
    std::vector<double> out(kBars), a(bars->closes, bars->closes + kOdd), b(bars->opens, bars->opens + kOdd), r(kOdd);
    const auto scalar = [&] { PlainIndicators::stdev(bars->closes, kBars, 20, out.data()); };
    std::vector<double> alone, afterBinary, afterUnary, afterFormula;
    for (auto _ : state) {
        clearUpperVectorState();
        alone.push_back(microseconds(scalar));
        binaryKernel(BinaryOp::Add, a.data(), b.data(), r.data(), kOdd, KernelPath::Avx);
        afterBinary.push_back(microseconds(scalar));
        clearUpperVectorState();
        unaryKernel(UnaryOp::SquareRoot, a.data(), r.data(), kOdd, KernelPath::Avx);
        afterUnary.push_back(microseconds(scalar));
        clearUpperVectorState();
        boll->lastCount = -1;
        boll->run();
        afterFormula.push_back(microseconds(scalar));
        benchmark::DoNotOptimize(out[kBars - 1]);
        benchmark::DoNotOptimize(r[kOdd - 1]);
    }
    state.counters["alone_us"] = median(alone);
    state.counters["after_kernel_ratio"] = median(afterBinary) / median(alone);
    state.counters["after_unary_ratio"] = median(afterUnary) / median(alone);
    state.counters["after_formula_ratio"] = median(afterFormula) / median(alone);
}
BENCHMARK(BM_Formula_VectorStateRatio)->Iterations(60)->Unit(benchmark::kMillisecond);

// The cost per bar of the window functions does not grow with the window: each full run over
// 100,000 bars at length 250 against length 5 (goal: ratio <= 1.2 each).
void BM_Formula_WindowLengthRatio(benchmark::State& state) {
    constexpr int32_t kBars = 100000;
    auto bars = makeBars(kBars);
    const char* names[] = {"MA", "SUM", "STD", "HHV", "LLV"};
    std::vector<std::unique_ptr<ZRFormula>> formulas[2];
    for (int side = 0; side < 2; ++side) {
        for (const char* name : names) {
            const std::string text = std::string("A:") + name + "(" + (name[1] == 'H' || name[1] == 'L' ? "H" : "C") + "," +
                                     (side == 0 ? "5" : "250") + ");";
            formulas[side].push_back(std::make_unique<ZRFormula>("BENCH", text.c_str(), ""));
            formulas[side].back()->setType(1);
            formulas[side].back()->bars = bars.get();
            formulas[side].back()->run();
        }
    }
    std::vector<double> times[2][5];
    for (auto _ : state) {
        for (int k = 0; k < 5; ++k) {
            for (int side = 0; side < 2; ++side) {
                formulas[side][k]->lastCount = -1;
                times[side][k].push_back(microseconds([&] { formulas[side][k]->run(); }));
            }
        }
    }
    for (int k = 0; k < 5; ++k)
        state.counters[std::string(names[k]) + "_250_over_5"] = median(times[1][k]) / median(times[0][k]);
}
BENCHMARK(BM_Formula_WindowLengthRatio)->Iterations(30)->Unit(benchmark::kMillisecond);

constexpr const char* kFunctionFormula =
    "A1:MA(C,5); A2:MA(C,20); A3:EMA(C,12); A4:EMA(C,26); A5:HHV(H,9); A6:LLV(L,9); A7:STD(C,20); A8:CROSS(A1,A2);"
    "A9:CROSS(A3,A4); A10:A3-A4; A11:EMA(A10,9); A12:(C-A6)/(A5-A6+1); A13:HHV(H,60); A14:STD(C,60); A15:MA(V,10);"
    "A16:CROSS(C,A2); A17:EMA(C,60); A18:MA(H-L,14); A19:STD(A10,10); A20:CROSS(A11,A10);";

void BM_Formula_FunctionIncrementalRatio(benchmark::State& state) {
    constexpr int32_t kFirst = 100000;
    auto bars = makeBars(kFirst + 1024);
    bars->reserve(kFirst);
    auto f = std::make_unique<ZRFormula>("BENCH", kFunctionFormula, "");
    f->setType(1);
    f->bars = bars.get();
    f->run();
    std::vector<double> full, incremental;
    uint64_t allocations = 0;
    int32_t next = kFirst;
    for (auto _ : state) {
        f->lastCount = -1;
        full.push_back(microseconds([&] { f->run(); }));
        for (int k = 0; k < 10; ++k) {
            bars->reserve(next + 1);
            fillBar(*bars, next++);
            const uint64_t before = heapAllocations.load();
            const double took = microseconds([&] { f->run(); });
            allocations += heapAllocations.load() - before;
            incremental.push_back(took);
        }
    }
    state.counters["full_us"] = median(full);
    state.counters["incremental_us"] = median(incremental);
    state.counters["speedup"] = median(full) / median(incremental);
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0) state.SkipWithError("the incremental run allocated");
}
BENCHMARK(BM_Formula_FunctionIncrementalRatio)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_Formula_CoreUpdateRatio(benchmark::State& state) {
    constexpr int32_t kFirst = 100000;
    auto bars = makeBars(kFirst + 1024);
    bars->reserve(kFirst);
    tillerbay::XTrendCore trend;
    tillerbay::WtBollCore band;
    trend.calculate(bars.get());
    band.calculate(bars.get(), bars->count() - 1, 1000);
    std::vector<double> trendFull, trendUpdate, bandFull, bandUpdate;
    int32_t next = kFirst;
    for (auto _ : state) {
        trendFull.push_back(microseconds([&] { trend.calculate(bars.get()); }));
        bandFull.push_back(microseconds([&] { band.calculate(bars.get(), bars->count() - 1, 1000); }));
        bars->reserve(next + 1);
        fillBar(*bars, next++);
        trendUpdate.push_back(microseconds([&] { trend.update(bars.get(), 1); }));
        bandUpdate.push_back(microseconds([&] { band.update(bars.get(), 1); }));
    }
    state.counters["trend_speedup"] = median(trendFull) / median(trendUpdate);
    state.counters["band_speedup"] = median(bandFull) / median(bandUpdate);
}
BENCHMARK(BM_Formula_CoreUpdateRatio)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
