// The nearest-neighbour search and outcome counts over a small library: the query's own
// neighbourhood, near-duplicates of one contract, NaN records and outcomes, and the layer texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "formula/pattern/pattern_search.h"
#include "pattern_scratch.h"

using namespace tillerbay;

namespace {

// As a feature it makes a record drop out of the search; as an outcome it leaves the record
// findable but out of the counts.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Sample {
    const char* symbol;
    std::int64_t time;
    float feature;   // every feature; the distance to the zero query is 2 x |feature|
    float outcome;   // every outcome step
};

// A one-minute library ("formula_v1" layout) of the samples, open for reading.
class PatternSearch : public ::testing::Test {
protected:
    void build(const std::vector<Sample>& samples) {
        // Each call gets a folder of its own, so a test that builds several times never appends to
        // an earlier library.
        const std::string path = (patternScratchFolder("search") / "rb_m1.formula_v1.pat").string();
        {
            // The inner scope ends the writer before the same file is opened again for reading.
            PatternLibrary writer;
            ASSERT_TRUE(writer.open(path, "formula_v1", 2, 48, 60));
            for (const Sample& s : samples) {
                const std::vector<float> f(48, s.feature), o(20, s.outcome);
                ASSERT_TRUE(writer.append(s.symbol, s.time, f.data(), o.data()));
            }
        }
        ASSERT_TRUE(library.open(path, "formula_v1", 2, 48, 60, PatternFileMode::ReadOnly));
    }
    // Times are in seconds, and zero switches off the anchor or the dedupe. The returned count
    // must agree with the list, which comes back nearest first.
    std::vector<PatternCandidate> search(std::int32_t k, std::int64_t anchor, std::int64_t exclusion, std::int64_t dedupe) {
        PatternQuery query;
        query.k = k;
        query.anchorTime = anchor;
        query.exclusion = exclusion;
        query.dedupe = dedupe;
        std::vector<PatternCandidate> out;
        const std::int32_t selected = searchNearest(library, algo, zeros.data(), query, out);
        EXPECT_EQ(selected, static_cast<std::int32_t>(out.size()));
        return out;
    }

    PatternLibrary library;
    FormulaKlineAlgo algo;
    // Against an all-zero query the distance depends on the record alone, so the samples' feature
    // values fix the expected order.
    std::vector<float> zeros = std::vector<float>(48, 0.0f);
};

}  // namespace

TEST_F(PatternSearch, LeavesOutTheQuerysNeighbourhoodOfEverySymbol) {
    const std::int64_t anchor = 1'000'000;
    const std::int64_t exclusion = 120 * 60;
    // The limit is 1000000 - 7200 = 992800. Record 0 lies one second after it and goes, record 3
    // lies exactly on it and stays. Records 1 and 2 go although they are other contracts and have
    // distance 0.
    build({{"rb2410", anchor - exclusion + 1, 0.01f, 1}, {"hc2410", anchor, 0.0f, 1},
           {"rb2501", anchor + 600, 0.0f, 1}, {"rb2410", anchor - exclusion, 0.5f, 1}, {"hc2410", 100, 0.2f, 1}});
    const std::vector<PatternCandidate> found = search(10, anchor, exclusion, 0);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].index, 4);
    EXPECT_DOUBLE_EQ(found[0].distance, 2 * static_cast<double>(0.2f));
    EXPECT_EQ(found[1].index, 3);
    // Without an anchor nothing is excluded.
    EXPECT_EQ(search(10, 0, exclusion, 0).size(), 5u);
}

TEST_F(PatternSearch, DedupesOneContractWithinThirtyBars) {
    // Record 1 is 1740 seconds from record 0, under the 1800 of the dedupe, and is dropped. Record
    // 2 is only 60 seconds from record 1 but is kept, because distance in time is measured to
    // selected records, not to dropped ones.
    build({{"rb2410", 10000, 0.1f, 1}, {"rb2410", 10000 + 29 * 60, 0.2f, 1}, {"rb2410", 10000 + 30 * 60, 0.3f, 1},
           {"hc2410", 10000 + 60, 0.4f, 1}});
    const std::vector<PatternCandidate> found = search(10, 0, 0, 30 * 60);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].index, 0);
    EXPECT_EQ(found[1].index, 2);  // 30 bars from the first: kept
    EXPECT_EQ(found[2].index, 3);  // another contract: kept
    // The dropped duplicate takes no place: record 1 is the second nearest, yet two records still
    // come back.
    EXPECT_EQ(search(2, 0, 0, 30 * 60).size(), 2u);
    EXPECT_EQ(search(10, 0, 0, 0).size(), 4u);
}

TEST_F(PatternSearch, DropsNaNRecordsAndRefusesBadQueries) {
    std::vector<Sample> samples = {{"a1", 1, 0.3f, 1}, {"a1", 2, kNaN, 1}, {"a1", 3, 0.1f, 1}};
    build(samples);
    // Asking for more than there is gives what there is: two valid records for k = 5.
    const std::vector<PatternCandidate> found = search(5, 0, 0, 0);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].index, 2);
    EXPECT_EQ(found[1].index, 0);

    PatternQuery query;
    query.k = 5;
    // The list starts filled, to show that a refused query empties it and does not leave old
    // results behind.
    std::vector<PatternCandidate> out = found;
    EXPECT_EQ(searchNearest(library, algo, nullptr, query, out), -1);
    EXPECT_TRUE(out.empty());
    std::vector<float> nanQuery(48, 0.0f);
    // One NaN among the 48 features is enough to refuse the query.
    nanQuery[0] = kNaN;
    EXPECT_EQ(searchNearest(library, algo, nanQuery.data(), query, out), -1);
    // The algorithm's dimension has to match the 48 features of the library's records.
    const MicroTickAlgo otherDimension;
    EXPECT_EQ(searchNearest(library, otherDimension, zeros.data(), query, out), -1);
    query.k = 0;
    EXPECT_EQ(searchNearest(library, algo, zeros.data(), query, out), -1);
}

TEST_F(PatternSearch, OutcomeTextsOfTheLayers) {
    struct Case {
        int up, down, flat, nan;
        const char* text;
    };
    // Percentages are cut, not rounded: 6 of 21 is 28.57 and shows as 28, so the three may add up
    // to 99. Twenty counted outcomes are enough and 19 are not; in the third case the NaN outcome
    // brings 20 records down to 19.
    const Case cases[] = {
        {7, 7, 6, 0, "1分: 涨35% 跌35% 平30% (样本20)"},
        {7, 6, 8, 0, "1分: 涨33% 跌28% 平38% (样本21)"},
        {10, 5, 4, 1, "1分: 样本不足(19)"},
        {10, 5, 0, 0, "1分: 样本不足(15)"},
    };
    for (const Case& c : cases) {
        std::vector<Sample> samples;
        std::int64_t t = 0;
        // Samples 10000 seconds apart are clear of the 1800-second dedupe, and k = 25 exceeds the
        // largest case of 21, so the search returns every sample.
        for (int i = 0; i < c.up; ++i) samples.push_back({"rb2410", t += 10000, 0.1f, 0.002f});
        for (int i = 0; i < c.down; ++i) samples.push_back({"rb2410", t += 10000, 0.1f, -0.001f});
        for (int i = 0; i < c.flat; ++i) samples.push_back({"rb2410", t += 10000, 0.1f, 0.0f});
        for (int i = 0; i < c.nan; ++i) samples.push_back({"rb2410", t += 10000, 0.1f, kNaN});
        library.close();
        build(samples);
        const std::vector<PatternCandidate> found = search(25, 0, 0, 30 * 60);
        const OutcomeCounts counts = countOutcomes(library, found, 5, 0.0);
        EXPECT_EQ(counts.up, c.up);
        EXPECT_EQ(patternOutcomeText(patternLayer(1).displayName, counts), utf8ToAcpString(c.text)) << c.text;
    }
}

TEST_F(PatternSearch, CountsTheOutcomeOfTheAskedStep) {
    const std::string path = (patternScratchFolder("steps") / "s.pat").string();
    {
        PatternLibrary writer;
        ASSERT_TRUE(writer.open(path, "formula_v1", 2, 48, 60));
        std::vector<float> f(48, 0.1f), o(20, 0.0f);
        o[0] = 0.01f;   // step 1 rises
        o[19] = -0.01f; // step 20 falls
        ASSERT_TRUE(writer.append("a1", 1, f.data(), o.data()));
    }
    ASSERT_TRUE(library.open(path, "formula_v1", 2, 48, 60, PatternFileMode::ReadOnly));
    const std::vector<PatternCandidate> one = {{0, 0.2}};
    // Horizons outside 1 to 20 are moved to the nearest end: 0 and -5 read step 1, 99 reads step
    // 20.
    const struct {
        int horizon, up, down, flat;
    } cases[] = {{1, 1, 0, 0}, {0, 1, 0, 0}, {-5, 1, 0, 0}, {20, 0, 1, 0}, {99, 0, 1, 0}, {10, 0, 0, 1}};
    for (const auto& c : cases) {
        const OutcomeCounts counts = countOutcomes(library, one, c.horizon, 0.0);
        EXPECT_EQ(counts.up, c.up) << c.horizon;
        EXPECT_EQ(counts.down, c.down) << c.horizon;
        EXPECT_EQ(counts.flat, c.flat) << c.horizon;
        EXPECT_EQ(counts.total, 1) << c.horizon;
    }
    EXPECT_EQ(countOutcomes(library, one, 10, 0.0).flat, 1);
    // The rise of 0.01 at step 1 stays within a threshold of 0.02 and counts as flat.
    const OutcomeCounts threshold = countOutcomes(library, one, 1, 0.02);
    EXPECT_EQ(threshold.flat, 1);
}
