#pragma once
// What the pattern matching pane decides without drawing: its settings as kept in the pane's state
// ("pattern": page, product, follow mode, layer filter, horizon, top-k, alert threshold, anchor,
// contract and the chart of the link), each taken back only when present, of its type and in range;
// the layer that raises the warning banner; the monitor page's link text; and a product's contracts
// and price tick from the front end's contract tables. UI thread, except the pure functions.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

#include "formula/pattern/pattern_query.h"

namespace tillerbay {

struct PatternPaneSettings {
  std::int32_t page = 0;  // 0 monitor, 1 history data
  std::string product;
  bool followMode = false;  // true: locked
  std::int32_t layerFilter = -1;
  std::int32_t forwardN = 5;
  std::int32_t topK = 20;
  std::int32_t alertPct = 60;
  std::int64_t anchorX = 0;
  std::string contract;
  std::string chartWorkspaceKey;  // of the link, with chartPaneId
  std::int32_t chartPaneId = 0;
};

// The "pattern" object; "chart" only when the link's workspace is the pane's now and a pane id is set.
Json::Value patternStateJson(const PatternPaneSettings& s, const std::string& paneWorkspaceKey);
// Takes each key that is present, of its type and in range; "chart" only for the pane's workspace.
void readPatternState(const Json::Value& pattern, const std::string& paneWorkspaceKey, PatternPaneSettings& s);

struct PatternWarning {
  int layer = -1;  // -1: no banner
  int percent = 0;
};
// Among the valid layers with a total above 0, the one with the largest down share that reaches
// alertPct (the first on ties).
PatternWarning patternWarning(const std::array<LayerResult, 4>& layers, int alertPct);
// "⚠ %s层历史相似场景 %d%% 下跌 —— 谨慎开多" (UTF-8), the tick layer named "tick".
std::string patternWarningText(const PatternWarning& w);
// The monitor page's link text (UTF-8): linked without or with an anchor, or the hint to link.
std::string patternLinkText(bool linked, const std::string& contract, std::int64_t anchorX);

// The contracts of a product in the eight contract tables: codes starting with the product (letters
// without regard to case) and then a digit, lower-cased, each once.
std::vector<std::string> productContracts(const std::string& product);
// The price tick of the first such contract whose tick is above 0; 0 for none.
double productMinTick(const std::string& product);
// A code that starts with the product and then a digit (letters without regard to case).
bool codeOfProduct(const std::string& code, const std::string& product);

}  // namespace tillerbay
