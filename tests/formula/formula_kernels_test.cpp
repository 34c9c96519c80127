#include "core/cpu_features.h"
#include "formula/builtins/recursion_passes.h"
#include "formula/builtins/series_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace zrformula::kernels;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

double apply(BinaryOp op, double a, double b, KernelPath path) {
    // Seven elements: one AVX block and three plain ones, three SSE2 blocks and one plain one; the
    // case sits at every position in turn.
    double result = 0;
    for (int at = 0; at < 7; ++at) {
        double x[7], y[7], out[7];
        for (int i = 0; i < 7; ++i) x[i] = y[i] = 1.0;
        x[at] = a;
        y[at] = b;
        binaryKernel(op, x, y, out, 7, path);
        if (at == 0) result = out[0];
        EXPECT_EQ(std::memcmp(&out[at], &result, sizeof result), 0) << "position " << at;
    }
    return result;
}

std::vector<KernelPath> paths() {
    std::vector<KernelPath> p{KernelPath::Plain};
    if (cpuHasSse2()) p.push_back(KernelPath::Sse2);
    if (cpuHasAvx()) p.push_back(KernelPath::Avx);
    return p;
}

bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

TEST(FormulaKernelsRules, NaNZeroAndSignCases) {
    const struct {
        BinaryOp op;
        double a, b, expected;
    } cases[] = {
        {BinaryOp::Divide, 5, 0, kNaN},          {BinaryOp::Divide, 5, -0.0, kNaN},
        {BinaryOp::Divide, 0, 0, kNaN},          {BinaryOp::Divide, 5, kNaN, kNaN},
        {BinaryOp::Divide, 6, 4, 1.5},           {BinaryOp::Remainder, -7, 3, -1},
        {BinaryOp::Remainder, 7, -3, 1},         {BinaryOp::Remainder, 7, 0, kNaN},
        {BinaryOp::Remainder, 7.5, 2, 1.5},      {BinaryOp::And, kNaN, 1, 1},
        {BinaryOp::And, 0, 1, 0},                {BinaryOp::And, 2, -3, 1},
        {BinaryOp::Or, kNaN, 0, 1},              {BinaryOp::Or, 0, 0, 0},
        {BinaryOp::Or, -0.0, 0, 0},              {BinaryOp::NotEqual, kNaN, kNaN, 1},
        {BinaryOp::NotEqual, 1, 1, 0},           {BinaryOp::Equal, kNaN, kNaN, 0},
        {BinaryOp::Equal, 0, -0.0, 1},           {BinaryOp::Greater, kNaN, 1, 0},
        {BinaryOp::LessEqual, kNaN, 1, 0},       {BinaryOp::GreaterEqual, 1, kNaN, 0},
        {BinaryOp::Less, 1, 2, 1},               {BinaryOp::GreaterEqual, 2, 2, 1},
        {BinaryOp::Maximum, kNaN, 3, 3},         {BinaryOp::Maximum, 3, kNaN, kNaN},
        {BinaryOp::Maximum, 2, 3, 3},            {BinaryOp::Maximum, 4, 3, 4},
        {BinaryOp::Minimum, kNaN, 3, 3},         {BinaryOp::Minimum, 3, kNaN, kNaN},
        {BinaryOp::Minimum, 2, 3, 2},            {BinaryOp::Add, kInf, -kInf, kNaN},
        {BinaryOp::Subtract, 1, kNaN, kNaN},     {BinaryOp::Multiply, 0, kInf, kNaN},
        {BinaryOp::Absolute, -2.5, 7, 2.5},      {BinaryOp::Absolute, 3, kNaN, 3},
        {BinaryOp::Absolute, -0.0, 1, 0.0},      {BinaryOp::Absolute, -kInf, 0, kInf},
        {BinaryOp::Absolute, kNaN, 1, kNaN},
    };
    for (KernelPath path : paths())
        for (const auto& c : cases)
            EXPECT_TRUE(same(apply(c.op, c.a, c.b, path), c.expected))
                << "op " << static_cast<int>(c.op) << " " << c.a << ", " << c.b << " path " << static_cast<int>(path);

    for (KernelPath path : paths()) {
        const double in[5] = {0, kNaN, -0.0, 2, -4};
        double notOut[5], sqrtOut[5];
        unaryKernel(UnaryOp::Not, in, notOut, 5, path);
        unaryKernel(UnaryOp::SquareRoot, in, sqrtOut, 5, path);
        EXPECT_EQ(std::vector<double>(notOut, notOut + 5), (std::vector<double>{1, 0, 1, 0, 0}));
        EXPECT_EQ(sqrtOut[0], 0);
        EXPECT_TRUE(std::isnan(sqrtOut[1]));
        EXPECT_EQ(sqrtOut[3], std::sqrt(2.0));
        EXPECT_TRUE(std::isnan(sqrtOut[4]));
    }
}

// Every path gives the plain path's bits for every element, at every length and offset, also when
// the output is one of the inputs.
TEST(FormulaKernelsPaths, AllPathsAgreeBitForBit) {
    std::mt19937_64 random(20260101);
    const double specials[] = {kNaN, kInf, -kInf, 0.0, -0.0, 1.0, -1.0, 1e-310, 3.0};
    std::vector<double> a(1037), b(1037);
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto r = random();
        a[i] = (r % 5 == 0) ? specials[r % 9] : std::ldexp(static_cast<double>(r % 2000001) - 1000000.0, -(int)(r % 20));
        const auto s = random();
        b[i] = (s % 5 == 0) ? specials[s % 9] : std::ldexp(static_cast<double>(s % 2000001) - 1000000.0, -(int)(s % 20));
    }
    for (int op = 0; op <= static_cast<int>(BinaryOp::Absolute); ++op) {
        for (std::size_t offset : {0u, 1u, 3u}) {
            for (std::size_t n : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 1033u}) {
                std::vector<double> plain(n), other(n);
                binaryKernel(static_cast<BinaryOp>(op), a.data() + offset, b.data() + offset, plain.data(), n, KernelPath::Plain);
                for (KernelPath path : paths()) {
                    binaryKernel(static_cast<BinaryOp>(op), a.data() + offset, b.data() + offset, other.data(), n, path);
                    EXPECT_EQ(std::memcmp(plain.data(), other.data(), n * sizeof(double)), 0)
                        << "op " << op << " n " << n << " offset " << offset << " path " << static_cast<int>(path);
                    std::vector<double> inPlace(a.begin() + offset, a.begin() + offset + n);
                    binaryKernel(static_cast<BinaryOp>(op), inPlace.data(), b.data() + offset, inPlace.data(), n, path);
                    EXPECT_EQ(std::memcmp(plain.data(), inPlace.data(), n * sizeof(double)), 0) << "in place, op " << op;
                }
            }
        }
    }
    for (int op = 0; op <= 1; ++op) {
        std::vector<double> plain(1033), other(1033);
        unaryKernel(static_cast<UnaryOp>(op), a.data() + 1, plain.data(), 1033, KernelPath::Plain);
        for (KernelPath path : paths()) {
            unaryKernel(static_cast<UnaryOp>(op), a.data() + 1, other.data(), 1033, path);
            EXPECT_EQ(std::memcmp(plain.data(), other.data(), plain.size() * sizeof(double)), 0) << "unary " << op;
        }
    }
}

// A literal on either side (or both) gives the bits of the array form over an array holding the
// literal, on every path.
TEST(FormulaKernelsPaths, LiteralOperandsMatchTheArrayForm) {
    const double literals[] = {0.0, -0.0, 7.0, kNaN, -2.5};
    std::vector<double> a(37);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = i % 6 == 0 ? kNaN : i % 5 == 0 ? 0.0 : static_cast<double>(i) - 17.5;
    const std::size_t n = a.size();
    for (int op = 0; op <= static_cast<int>(BinaryOp::Absolute); ++op) {
        for (double literal : literals) {
            const std::vector<double> filled(n, literal);
            std::vector<double> right(n), left(n), both(n), got(n);
            binaryKernel(static_cast<BinaryOp>(op), a.data(), filled.data(), right.data(), n, KernelPath::Plain);
            binaryKernel(static_cast<BinaryOp>(op), filled.data(), a.data(), left.data(), n, KernelPath::Plain);
            binaryKernel(static_cast<BinaryOp>(op), filled.data(), filled.data(), both.data(), n, KernelPath::Plain);
            for (KernelPath path : paths()) {
                binaryKernel(static_cast<BinaryOp>(op), KernelOperand{a.data()}, KernelOperand{nullptr, literal}, got.data(), n, path);
                EXPECT_EQ(std::memcmp(right.data(), got.data(), n * sizeof(double)), 0) << "op " << op << " right " << literal;
                binaryKernel(static_cast<BinaryOp>(op), KernelOperand{nullptr, literal}, KernelOperand{a.data()}, got.data(), n, path);
                EXPECT_EQ(std::memcmp(left.data(), got.data(), n * sizeof(double)), 0) << "op " << op << " left " << literal;
                binaryKernel(static_cast<BinaryOp>(op), KernelOperand{nullptr, literal}, KernelOperand{nullptr, literal}, got.data(), n,
                             path);
                EXPECT_EQ(std::memcmp(both.data(), got.data(), n * sizeof(double)), 0) << "op " << op << " both " << literal;
            }
        }
    }
}

// Recursions run together give each one's own loop, bit for bit, whatever bars they share: the
// same bars, overlapping ones either way round, bars apart, none at all, and an odd one out; the
// inputs carry NaN gaps (the value carried over) and one recursion reads another's input.
TEST(FormulaKernelsRecursions, TogetherEqualEachAlone) {
    constexpr int64_t kBars = 300;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> price(2900.0, 3100.0);
    std::vector<double> inputs[3];
    for (auto& in : inputs) {
        in.resize(kBars);
        for (int64_t i = 0; i < kBars; ++i) in[i] = i % 17 == 3 || i % 29 == 0 ? kNaN : price(random);
    }
    struct Range {
        int64_t from, to;
    };
    struct Case {
        const char* name;
        std::vector<Range> ranges;
    };
    const Case cases[] = {
        {"the same bars", {{1, kBars}, {1, kBars}}},
        {"the second starts later", {{1, kBars}, {120, kBars}}},
        {"the first starts later and ends sooner", {{57, 200}, {3, kBars}}},
        {"bars apart", {{1, 100}, {150, kBars}}},
        {"one bar each", {{kBars - 1, kBars}, {kBars - 1, kBars}}},
        {"one has no bar", {{40, 40}, {1, kBars}}},
        {"three", {{1, kBars}, {9, 250}, {2, kBars}}},
    };
    // EMA(12), SMA(14,1), SMA(5,2): the factors the handlers give them.
    const double factors[3][3] = {{11, 2, 13}, {13, 1, 14}, {3, 2, 5}};
    for (const Case& c : cases) {
        const std::size_t count = c.ranges.size();
        std::vector<std::vector<double>> together(count), alone(count);
        std::vector<zrformula::RecursionPass> passes(count);
        for (std::size_t k = 0; k < count; ++k) {
            together[k].assign(kBars, -1.0);
            together[k][0] = 3000.0 + static_cast<double>(k);
            const std::vector<double>& in = inputs[k == 2 ? 0 : k];
            const zrformula::RecursionFactors f = zrformula::recursionFactors(factors[k][0], factors[k][1], factors[k][2]);
            passes[k] = {in.data(), together[k].data(), c.ranges[k].from, c.ranges[k].to, f.keep, f.take};
            if (c.ranges[k].from > 1)
                for (int64_t i = 1; i < c.ranges[k].from; ++i) together[k][i] = together[k][0] + static_cast<double>(i);
            alone[k] = together[k];
            // The recursion written out, its factors divided once.
            const double keep = factors[k][0] / factors[k][2], take = factors[k][1] / factors[k][2];
            for (int64_t i = c.ranges[k].from; i < c.ranges[k].to; ++i) {
                const double x = in[i];
                alone[k][i] = x != x ? alone[k][i - 1] : keep * alone[k][i - 1] + take * x;
            }
        }
        zrformula::runRecursions(passes.data(), count);
        for (std::size_t k = 0; k < count; ++k)
            EXPECT_EQ(std::memcmp(together[k].data(), alone[k].data(), sizeof(double) * kBars), 0) << c.name << ", recursion " << k;

        // Again a stretch of bars at a time, with a tree's passes reading the recursions' values
        // (the first over the last, times 100, the inner value in a slot of scratch).
        std::vector<std::vector<double>> stretched(count);
        for (std::size_t k = 0; k < count; ++k) {
            stretched[k] = alone[k];
            std::fill(stretched[k].begin() + c.ranges[k].from, stretched[k].begin() + c.ranges[k].to, -1.0);
            passes[k].out = stretched[k].data();
        }
        constexpr int64_t kStretch = 37;
        std::vector<double> ratio(kBars, -1.0), scratch(kStretch);
        KernelPass tree[2];
        tree[0] = {BinaryOp::Divide, {stretched[0].data()}, {stretched[count - 1].data()}, nullptr, 1, kBars, 0};
        tree[1] = {BinaryOp::Multiply, {}, {nullptr, 100.0}, ratio.data(), 1, kBars, -1, 0};
        zrformula::runTreeByStretch(passes.data(), count, tree, 2, kStretch, scratch.data());
        for (std::size_t k = 0; k < count; ++k)
            EXPECT_EQ(std::memcmp(stretched[k].data(), alone[k].data(), sizeof(double) * kBars), 0) << c.name << " by stretch, recursion " << k;
        for (int64_t i = 1; i < kBars; ++i) {
            const double want = alone[0][i] / alone[count - 1][i] * 100.0;
            EXPECT_EQ(std::memcmp(&ratio[i], &want, sizeof want), 0) << c.name << " by stretch, bar " << i;
        }
    }
}

}  // namespace

namespace {

// A tree as the evaluator files it for RSI's shape, d = x - REF(x,1), SMA(MAX(d,0)) / SMA(ABS(d))
// * 100, with the copy and the difference in slots: the passes that make the recursions' inputs
// come first, the recursions read those inputs' series, the division and the product read the
// recursions. `slots` false files the same passes without slots, each into a series of its own.
struct RsiTree {
    std::vector<double> copy, difference, up, all, quotient, ratio, upAverage, allAverage;
    KernelPass passes[6];
    zrformula::RecursionPass recursions[2];

    RsiTree(const std::vector<double>& x, int64_t from, int64_t valid, int64_t recursionFrom, bool slots) {
        const std::size_t n = x.size();
        for (auto* v : {&copy, &difference, &up, &all, &quotient, &ratio}) v->assign(n, -7.0);
        upAverage.assign(n, -7.0);
        allAverage.assign(n, -7.0);
        upAverage[recursionFrom - 1] = 4.25;
        allAverage[recursionFrom - 1] = 9.5;
        const auto end = static_cast<int64_t>(n);
        passes[0] = {BinaryOp::Copy, {x.data(), static_cast<double>(valid)}, {nullptr, 1.0}, copy.data(), from, end};
        passes[1] = {BinaryOp::Subtract, {x.data()}, {copy.data()}, difference.data(), from, end};
        passes[2] = {BinaryOp::Maximum, {difference.data()}, {nullptr, 0.0}, up.data(), from, end};
        passes[3] = {BinaryOp::Absolute, {difference.data()}, {}, all.data(), from, end};
        passes[4] = {BinaryOp::Divide, {upAverage.data()}, {allAverage.data()}, quotient.data(), from, end};
        passes[5] = {BinaryOp::Multiply, {quotient.data()}, {nullptr, 100.0}, ratio.data(), from, end};
        if (slots) {
            passes[0].outSlot = 0;
            passes[1].bSlot = 0;
            passes[1].outSlot = 1;
            passes[2].aSlot = passes[3].aSlot = 1;
            passes[4].outSlot = 2;
            passes[5].aSlot = 2;
        }
        const zrformula::RecursionFactors f = zrformula::recursionFactors(13, 1, 14);
        recursions[0] = {up.data(), upAverage.data(), recursionFrom, end, f.keep, f.take};
        recursions[1] = {all.data(), allAverage.data(), recursionFrom, end, f.keep, f.take};
    }
};

}  // namespace

// A tree whose passes make the recursions' inputs and read their values runs them blocked, the
// passes beside the recursions, the copy read in place and the repeated difference once; its
// recursions and output are bit for bit those of the passes and recursions run one after another
// over the whole series: bars from the first, late starts, a first valid bar past the start, so
// few bars that no block runs, bar counts that leave bars past the last block, NaN gaps, and the
// passes in another order (the recursions' inputs filed after the passes that read the recursions).
TEST(FormulaKernelsRecursions, PassesBesideTheRecursionsEqualThemOneAfterAnother) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> price(2900.0, 3100.0);
    struct Case {
        const char* name;
        int64_t bars, from, valid, recursionFrom;
    };
    const Case cases[] = {
        {"from the first bar", 300, 0, 1, 2},
        {"a late start", 1000, 613, 1, 613},
        {"the first valid bar past the start", 400, 0, 9, 10},
        {"too few bars for a block", 30, 0, 1, 2},
        {"bars past the last block", 257, 0, 1, 3},
        {"the fewest bars for blocks and one more", 131, 1, 1, 2},
    };
    for (const Case& c : cases) {
        for (const bool reordered : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reordered ? ", reordered" : ""));
            std::vector<double> x(c.bars);
            for (int64_t i = 0; i < c.bars; ++i) x[i] = i % 23 == 4 || i % 41 == 0 ? kNaN : price(random);
            RsiTree want(x, c.from, c.valid, c.recursionFrom, false), got(x, c.from, c.valid, c.recursionFrom, true);
            runPassesByStretch(want.passes, 4, c.bars);
            zrformula::runRecursions(want.recursions, 2);
            runPassesByStretch(want.passes + 4, 2, c.bars);
            if (reordered) {
                // The division and the product first, then the copy, the difference, MAX and ABS.
                KernelPass order[6] = {got.passes[4], got.passes[5], got.passes[0], got.passes[1], got.passes[2], got.passes[3]};
                std::copy(order, order + 6, got.passes);
            }
            std::vector<double> scratch(3 * 64);
            zrformula::runTreeByStretch(got.recursions, 2, got.passes, 6, 64, scratch.data());
            const auto same = [&](const std::vector<double>& a, const std::vector<double>& b) {
                return std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0;
            };
            EXPECT_TRUE(same(got.upAverage, want.upAverage)) << "SMA of MAX";
            EXPECT_TRUE(same(got.allAverage, want.allAverage)) << "SMA of ABS";
            EXPECT_TRUE(same(got.ratio, want.ratio)) << "the output";
        }
    }
}
