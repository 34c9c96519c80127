#pragma once
// The pattern query of one contract: for each layer (15-second, 1-minute and 5-minute bars, ticks)
// the feature vector of the current window, or of the window ending at an anchor bar, is searched in
// the product's library of that layer and the outcomes of the nearest matches are counted. One line
// of text per layer (GBK) and the four nearest matches of each bar layer come back.
//
// The query runs as a job of the front-end task queue and answers only by posting message 3142 to
// the pattern pane with a new PatternQueryResult as its long parameter; the pane takes it over and
// frees it. A post that fails, or a message whose window died first, frees it too (the releaser
// registered by registerPatternQueryReleaser). Libraries and tick stores are opened read-only, under
// the library's process-wide guard, and nothing is created.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formula/pattern/pattern_library.h"
#include "platform/ui/types.h"

namespace tillerbay {

inline constexpr unsigned kPatternQueryMessage = 0x0C46;  // 3142

struct LayerResult {
    std::string text;
    std::int32_t up = 0;
    std::int32_t down = 0;
    std::int32_t flat = 0;
    std::int32_t total = 0;
    bool valid = false;  // at least 20 counted outcomes
};

struct PatternMatchInfo {
    std::int32_t layer = 0;
    char symbol[kPatternSymbolBytes] = {};
    std::int64_t time = 0;
    double distance = 0;
    float outcome = 0;  // the stored outcome at the asked step
};

struct PatternQueryResult {
    std::string contract;
    std::array<LayerResult, 4> layers;
    std::vector<PatternMatchInfo> matches;
    bool ok = true;
};

// The whole query (the job's work without the post). contract is the chart's lower-case contract
// code, product its letters before the first digit, minTick its price tick (0 when unknown), horizon
// the step counted (1..20), k the matches wanted, anchorTime a bar time chosen on a chart or 0.
std::unique_ptr<PatternQueryResult> computePatternQuery(const std::string& contract, const std::string& product,
                                                        double minTick, std::int32_t horizon, std::int32_t k,
                                                        std::int64_t anchorTime);

// The job body: computes the query and posts the result to the pane window.
void runPatternQuery(platform::ui::HWND paneWindow, const std::string& contract, const std::string& product, double minTick,
                     std::int32_t horizon, std::int32_t k, std::int64_t anchorTime);

// Frees the result of an undelivered message 3142; registered once at start-up.
void registerPatternQueryReleaser();

}  // namespace tillerbay
