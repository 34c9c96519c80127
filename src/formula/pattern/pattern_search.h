#pragma once
// The nearest-neighbour search of pattern matching and the outcome counts of what it selected, with
// the layer table the query and the build tasks share.
//
// The search scans every record of an open library once, keeps the finite distances, sorts them and
// selects the nearest k, passing over records inside the query's own neighbourhood (exclusion: later
// than anchorTime - exclusion, any symbol) and near-duplicates of an already selected record of the
// same symbol (dedupe: times closer than dedupe). Times are in the library's record units.

#include <cstdint>
#include <string>
#include <vector>

#include "formula/pattern/pattern_algo.h"
#include "formula/pattern/pattern_library.h"

namespace tillerbay {

struct PatternLayer {
    const char* displayName;  // UTF-8
    int period;               // bar period code; -1 for the tick layer
    const char* key;
    std::int64_t barSeconds;  // 0 for the tick layer
    const char* algorithm;
};

inline constexpr int kPatternLayerCount = 4;
inline constexpr int kPatternTickLayer = 3;
// 15-second, 1-minute, 5-minute bars and ticks, in layer order.
const PatternLayer& patternLayer(int index) noexcept;

struct PatternQuery {
    std::int32_t k = 0;
    std::int64_t anchorTime = 0;
    std::int64_t exclusion = 0;
    std::int64_t dedupe = 0;
    const float* groupWeights = nullptr;
};

struct PatternCandidate {
    std::int32_t index = 0;
    double distance = 0;
};

struct OutcomeCounts {
    std::int32_t up = 0;
    std::int32_t down = 0;
    std::int32_t flat = 0;
    std::int32_t total = 0;
};

// Fills result with up to k candidates, nearest first; their number, or -1 for bad input (no query,
// k <= 0, another dimension than the library's, a NaN first feature).
std::int32_t searchNearest(const PatternLibrary& library, const IPatternDistance& algorithm, const float* queryFeatures,
                           const PatternQuery& query, std::vector<PatternCandidate>& result);

// Counts the stored outcomes `horizon` steps on (clamped to 1..20) of the selected records: above
// threshold up, below -threshold down, else flat; NaN outcomes are left out.
OutcomeCounts countOutcomes(const PatternLibrary& library, const std::vector<PatternCandidate>& selected,
                            std::int32_t horizon, double threshold);

// Fewer than this many counted outcomes make a layer's answer too thin to show as percentages.
inline constexpr std::int32_t kPatternMinSamples = 20;

// The line of a layer (GBK; the name given in UTF-8) for its counts: "<name>: 样本不足(<total>)" below 20 samples, else
// "<name>: 涨<up>% 跌<down>% 平<flat>% (样本<total>)" with percentages rounded down.
std::string patternOutcomeText(const char* layerName, const OutcomeCounts& counts);

}  // namespace tillerbay
