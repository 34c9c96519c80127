/*
 * Finds the records of one open library that lie nearest to a query vector, then turns their
 * stored outcomes into counts and a line of text. searchNearest first collects the admissible
 * distances, then sorts that list piecewise while a greedy pass picks from it; countOutcomes and
 * patternOutcomeText work on what was picked. Nothing is kept between calls. A candidate holds a
 * record index, so it has a meaning only together with the library it was found in.
 */
#include "formula/pattern/pattern_search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/code_page.h"

namespace tillerbay {
namespace {

// The order is the layer number used across the query and the tasks, and kPatternTickLayer relies
// on ticks standing last. Key and algorithm go into the library path. A rebuild deletes by the
// algorithm text here while the tick scan opens by MicroTickAlgo's name(), so the two must agree.
constexpr PatternLayer kLayers[kPatternLayerCount] = {
    {"15秒", 4, "s15", 15, "formula_v1"},
    {"1分", 6, "m1", 60, "formula_v1"},
    {"5分", 8, "m5", 300, "formula_v1"},
    {"tick", -1, "tick", 0, "micro_v1"},
};

}  // namespace

// Out-of-range numbers are pulled to the nearest layer: -1 gives the first one, 7 the tick layer.
const PatternLayer& patternLayer(int index) noexcept {
    return kLayers[std::clamp(index, 0, kPatternLayerCount - 1)];
}

namespace {

// The finite distances of the admissible records, with the algorithm's type known so that its
// distance is compiled into the loop.
template <typename Algo>
void scanRecords(const PatternLibrary& library, const Algo& algorithm, const float* queryFeatures,
                 const PatternQuery& query, std::vector<PatternCandidate>& kept) {
    // With no anchor time or no exclusion, the whole library is admitted.
    const bool excluding = query.exclusion > 0 && query.anchorTime > 0;
    const std::int64_t latest = query.anchorTime - query.exclusion;
    const std::size_t count = library.recordCount();
    for (std::size_t i = 0; i < count; ++i) {
        if (excluding && library.record(i).time > latest) continue;
        const double d = algorithm.distance(queryFeatures, library.features(i), query.groupWeights);
        // The comparison drops NaN as well as infinity. A NaN let through would break the ordering
        // the sort below depends on.
        if (d < std::numeric_limits<double>::infinity()) kept.push_back({static_cast<std::int32_t>(i), d});
    }
}

}  // namespace

std::int32_t searchNearest(const PatternLibrary& library, const IPatternDistance& algorithm, const float* queryFeatures,
                           const PatternQuery& query, std::vector<PatternCandidate>& result) {
    result.clear();
    if (queryFeatures == nullptr || query.k <= 0 || algorithm.dimension() != library.dimension() ||
        std::isnan(queryFeatures[0])) {
        return -1;
    }
    std::vector<PatternCandidate> kept;
    kept.reserve(library.recordCount());
    // A known concrete type selects its own instantiation of the scan; another implementation
    // still works through the interface in the last branch.
    if (const auto* bars = dynamic_cast<const FormulaKlineAlgo*>(&algorithm)) {
        scanRecords(library, *bars, queryFeatures, query, kept);
    } else if (const auto* ticks = dynamic_cast<const MicroTickAlgo*>(&algorithm)) {
        scanRecords(library, *ticks, queryFeatures, query, kept);
    } else {
        scanRecords(library, algorithm, queryFeatures, query, kept);
    }
    // Candidates are put in order a slice at a time, as far as the selection reaches: the nearest
    // k usually suffice, near-duplicates call for more.
    const auto nearer = [](const PatternCandidate& a, const PatternCandidate& b) { return a.distance < b.distance; };
    const std::size_t wanted = static_cast<std::size_t>(query.k);
    std::size_t sorted = 0;
    // For k = 30 the first slice sorts 120 candidates, and the next, four times as large, reaches
    // 600. Each partial sort draws the smallest of what remains, so the slices joined together are
    // in order by distance.
    std::size_t slice = std::max<std::size_t>(wanted * 4, 64);
    for (std::size_t next = 0; next < kept.size() && result.size() < wanted; ++next) {
        if (next == sorted) {
            const std::size_t end = std::min(kept.size(), sorted + slice);
            std::partial_sort(kept.begin() + static_cast<std::ptrdiff_t>(sorted), kept.begin() + static_cast<std::ptrdiff_t>(end),
                              kept.end(), nearer);
            sorted = end;
            slice *= 4;
        }
        const PatternCandidate& candidate = kept[next];
        const PatternRecordKey& key = library.record(static_cast<std::size_t>(candidate.index));
        bool duplicate = false;
        if (query.dedupe > 0) {
            // Candidates arrive nearest first, so of several close in time the best match is the
            // one already chosen. Times exactly dedupe apart both stay.
            for (const PatternCandidate& chosen : result) {
                const PatternRecordKey& other = library.record(static_cast<std::size_t>(chosen.index));
                const std::int64_t apart = key.time > other.time ? key.time - other.time : other.time - key.time;
                if (apart < query.dedupe && samePatternSymbol(key.symbol, other.symbol)) {
                    duplicate = true;
                    break;
                }
            }
        }
        if (!duplicate) result.push_back(candidate);
    }
    return static_cast<std::int32_t>(result.size());
}

OutcomeCounts countOutcomes(const PatternLibrary& library, const std::vector<PatternCandidate>& selected,
                            std::int32_t horizon, double threshold) {
    OutcomeCounts counts;
    const std::size_t step = static_cast<std::size_t>(std::clamp(horizon, 1, kPatternHorizon) - 1);
    for (const PatternCandidate& candidate : selected) {
        // Indexes outside the library are passed over, so a selection that does not fit it lowers
        // the total instead of reading past the end.
        if (candidate.index < 0 || static_cast<std::size_t>(candidate.index) >= library.recordCount()) continue;
        const double outcome = library.outcomes(static_cast<std::size_t>(candidate.index))[step];
        if (std::isnan(outcome)) continue;
        // With a threshold of 0, as the query passes, only an unchanged price counts as flat.
        if (outcome > threshold) {
            ++counts.up;
        } else if (outcome < -threshold) {
            ++counts.down;
        } else {
            ++counts.flat;
        }
        ++counts.total;
    }
    return counts;
}

std::string patternOutcomeText(const char* layerName, const OutcomeCounts& counts) {
    char text[160];
    // This branch also keeps a total of zero away from the divisions below. Rounded-down shares
    // need not add up to 100: 14, 13 and 3 of 30 print as 46, 43 and 10.
    if (counts.total < kPatternMinSamples) {
        std::snprintf(text, sizeof text, "%s: 样本不足(%d)", layerName, counts.total);
    } else {
        std::snprintf(text, sizeof text, "%s: 涨%d%% 跌%d%% 平%d%% (样本%d)", layerName, counts.up * 100 / counts.total,
                      counts.down * 100 / counts.total, counts.flat * 100 / counts.total, counts.total);
    }
    return utf8ToAcpString(text);
}

}  // namespace tillerbay
