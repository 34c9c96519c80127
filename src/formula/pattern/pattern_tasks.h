#pragma once
// The library tasks of a product: statistics (type 0), downloading and completing the bars and
// back-test ticks of its contracts (1), an incremental scan into the four libraries (2) and a full
// rebuild that deletes them first (3).
//
// A task runs as a job of the front-end task queue and answers only by posting: message 3140 with a
// new ProgressMessage as it goes and message 3141 with a new LibraryTaskResult at the end; the pane
// takes them over and frees them, and an undelivered one is freed by the releasers registered by
// registerPatternTaskReleasers. The job checks its cancel token between contracts and steps; a
// cancelled job closes what it opened, so every file stays whole. Each library is written under its
// process-wide guard, so two panes of one product never interleave records. Failures (a download that
// brought nothing, a tick library that did not open, a contract refused by a full library) are named
// in the final text and make ok false.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formula/pattern/pattern_algo.h"
#include "formula/pattern/pattern_library.h"
#include "platform/ui/types.h"

namespace tillerbay {

inline constexpr unsigned kPatternProgressMessage = 0x0C44;    // 3140
inline constexpr unsigned kPatternTaskResultMessage = 0x0C45;  // 3141

struct ProgressMessage {
    std::string text;  // GBK
    std::int32_t progress = 0;
};

struct LibraryTaskResult {
    std::string message;                   // GBK
    std::vector<std::string> statusLines;  // GBK
    bool ok = true;
};

enum PatternTaskType : int { kPatternTaskStatistics = 0, kPatternTaskDownload = 1, kPatternTaskScan = 2, kPatternTaskRebuild = 3 };

// Appends the bar samples of one contract that are newer than the library's last time of it: the
// number appended, 0 when nothing new can be completed, -1 for bad input or a first append that fails.
std::int32_t buildKlineSamples(PatternLibrary& library, const IKlinePatternAlgo& algorithm, const char* symbol,
                               const double* opens, const double* highs, const double* lows, const double* closes,
                               const std::int32_t* times, std::int32_t count);
// The same for ticks: 20 outcomes 3, 6, ... 60 seconds on within the tick's trading day.
std::int32_t buildTickSamples(PatternLibrary& library, const ITickPatternAlgo& algorithm, const char* symbol,
                              const BtkTick* ticks, std::int32_t count, double minTick);

// Adds the sub-folders of the K-line cache's "china_future" folder that name contracts of the
// product (the product code, any case, then a digit) and are not yet listed.
void listLocalContracts(const std::string& product, std::vector<std::string>& list);

// The four status lines of the product's libraries and tick stores (read only; nothing is created).
void buildLibraryStatusLines(const std::string& product, LibraryTaskResult& result);

// Brings one period of a contract's cached bars up to date; false when the download brought nothing.
bool downloadBarsForPeriod(const std::string& contract, int period, std::int64_t lookbackSeconds);

using PatternProgressSink = std::function<void(std::unique_ptr<ProgressMessage>)>;

// The task's work without the posts: progress goes to the sink, the result is returned.
std::unique_ptr<LibraryTaskResult> computePatternLibraryTask(int type, const std::string& product,
                                                             const std::vector<std::string>& contracts, double minTick,
                                                             const PatternProgressSink& progress);

// The job body: posts progress and the result to the pane window.
void runPatternLibraryTask(platform::ui::HWND paneWindow, int type, const std::string& product,
                           const std::vector<std::string>& contracts, double minTick);

void registerPatternTaskReleasers();

}  // namespace tillerbay
