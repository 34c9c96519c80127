/*
 * Turns the pane's settings into JSON and back, picks the layer that deserves a warning, words the
 * banner and link lines, and looks up a product's contracts and tick. Each saved value is tested
 * on its own, so one bad key leaves the caller's value in place while the others still load. Both
 * contract lookups share one walk over the front end's tables, which runs its callback under the
 * tables' mutex. The functions here keep no state between calls.
 */
#include "formula/pattern/pattern_pane_model.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>

#include "contract/frontend_contract_tables.h"
#include "core/china_time.h"
#include "formula/pattern/pattern_search.h"

namespace tillerbay {

namespace {

// Longest product or contract code taken from saved state; a longer string is ignored, not cut.
constexpr std::size_t kMaxCodeChars = 32;

// The cast to unsigned char is needed because tolower on a negative char is undefined.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool intIn(const Json::Value& v, std::int64_t lo, std::int64_t hi) {
  return v.isIntegral() && v.asInt64() >= lo && v.asInt64() <= hi;
}

void takeInt(const Json::Value& o, const char* key, std::int64_t lo, std::int64_t hi, std::int32_t& out) {
  if (o.isMember(key) && intIn(o[key], lo, hi)) out = static_cast<std::int32_t>(o[key].asInt64());
}

void takeCode(const Json::Value& o, const char* key, std::string& out) {
  if (o.isMember(key) && o[key].isString() && o[key].asString().size() <= kMaxCodeChars) out = o[key].asString();
}

// The mutex is held while visit runs and is not recursive, so visit must not take it again and
// should stay short. It is released between tables. A visitor cannot stop the walk early.
template <class Visit>
void forEachContract(Visit visit) {
  for (int kind = 0; kind < 8; ++kind) {
    const std::shared_ptr<ContractTable> table = frontendContractTable(kind);
    std::lock_guard<std::mutex> lock(frontendContractTablesMutex());
    if (!table) continue;
    const ContractTradeInfo* records = table->records();
    for (int i = 0; i < table->used(); ++i)
      if (!records[i].isPlaceholder && records[i].contract[0] != '\0') visit(records[i]);
  }
}

}  // namespace

Json::Value patternStateJson(const PatternPaneSettings& s, const std::string& paneWorkspaceKey) {
  Json::Value o(Json::objectValue);
  o["page"] = s.page;
  o["product"] = s.product;
  o["followMode"] = s.followMode ? 1 : 0;
  o["layerFilter"] = s.layerFilter;
  o["forwardN"] = s.forwardN;
  o["topK"] = s.topK;
  o["alertPct"] = s.alertPct;
  o["anchorX"] = static_cast<Json::Int64>(s.anchorX);
  o["contract"] = s.contract;
  if (!s.chartWorkspaceKey.empty() && s.chartWorkspaceKey == paneWorkspaceKey && s.chartPaneId != 0) {
    Json::Value chart(Json::objectValue);
    chart["workspaceKey"] = s.chartWorkspaceKey;
    chart["paneId"] = s.chartPaneId;
    o["chart"] = chart;
  }
  return o;
}

void readPatternState(const Json::Value& o, const std::string& paneWorkspaceKey, PatternPaneSettings& s) {
  // Member lookup needs an object, so any other JSON type ends here and leaves s as the caller
  // filled it.
  if (!o.isObject()) return;
  takeInt(o, "page", 0, 1, s.page);
  takeCode(o, "product", s.product);
  takeCode(o, "contract", s.contract);
  std::int32_t follow = s.followMode ? 1 : 0;
  takeInt(o, "followMode", 0, 1, follow);
  s.followMode = follow == 1;
  // -1 shows every layer; 0 to 3 pick one.
  takeInt(o, "layerFilter", -1, 3, s.layerFilter);
  takeInt(o, "forwardN", 1, 20, s.forwardN);
  takeInt(o, "topK", 1, 50, s.topK);
  takeInt(o, "alertPct", 0, 100, s.alertPct);
  // Zero means the latest bar, so only negative anchors are refused.
  if (o.isMember("anchorX") && o["anchorX"].isIntegral() && o["anchorX"].asInt64() >= 0) s.anchorX = o["anchorX"].asInt64();
  // A missing key yields a null value here, which then fails isObject, so old states without a
  // link load normally.
  const Json::Value& chart = o["chart"];
  if (chart.isObject() && chart["workspaceKey"].isString() && chart["workspaceKey"].asString() == paneWorkspaceKey &&
      chart["paneId"].isIntegral() && intIn(chart["paneId"], INT32_MIN, INT32_MAX)) {
    s.chartWorkspaceKey = paneWorkspaceKey;
    s.chartPaneId = static_cast<std::int32_t>(chart["paneId"].asInt64());
  }
}

PatternWarning patternWarning(const std::array<LayerResult, 4>& layers, int alertPct) {
  PatternWarning w;
  for (int i = 0; i < static_cast<int>(layers.size()); ++i) {
    const LayerResult& r = layers[static_cast<std::size_t>(i)];
    if (!r.valid || r.total <= 0) continue;
    const int pct = r.down * 100 / r.total;
    // The share is cut to a whole percent: 2 of 3 gives 66, and 599 of 1000 gives 59, which misses
    // a threshold of 60. The layer test lets a first hit of 0 percent count when alertPct is 0;
    // after that only a larger share replaces it.
    if (pct >= alertPct && (w.layer < 0 || pct > w.percent)) w = PatternWarning{i, pct};
  }
  return w;
}

std::string patternWarningText(const PatternWarning& w) {
  if (w.layer < 0) return {};
  const char* name = w.layer == kPatternTickLayer ? "tick" : patternLayer(w.layer).displayName;
  char text[256];
  std::snprintf(text, sizeof text, "⚠ %s层历史相似场景 %d%% 下跌 —— 谨慎开多", name, w.percent);
  return text;
}

std::string patternLinkText(bool linked, const std::string& contract, std::int64_t anchorX) {
  if (!linked) return "未关联 —— 按住靶子拖到某个图表窗后松开(拖到某根K线上=锚定那根)";
  char text[256];
  if (anchorX == 0)
    std::snprintf(text, sizeof text, "已关联: %s  (最新, 随行情滚动)", contract.c_str());
  else
    std::snprintf(text, sizeof text, "已关联: %s  锚定 %s", contract.c_str(),
                  formatCompactDateTime(static_cast<std::int32_t>(anchorX)));
  return text;
}

// The digit after the product keeps short names apart: "a" accepts "a2501" but not "ag2412". The
// length test guarantees that this character exists.
bool codeOfProduct(const std::string& code, const std::string& product) {
  if (product.empty() || code.size() <= product.size()) return false;
  for (std::size_t i = 0; i < product.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(code[i])) != std::tolower(static_cast<unsigned char>(product[i])))
      return false;
  return std::isdigit(static_cast<unsigned char>(code[product.size()])) != 0;
}

std::vector<std::string> productContracts(const std::string& product) {
  std::vector<std::string> out;
  forEachContract([&](const ContractTradeInfo& r) {
    // Lower-casing comes before the duplicate search, so codes that differ only in case count as
    // one.
    const std::string code = lower(r.contract);
    if (codeOfProduct(code, product) && std::find(out.begin(), out.end(), code) == out.end()) out.push_back(code);
  });
  return out;
}

double productMinTick(const std::string& product) {
  double tick = 0;
  forEachContract([&](const ContractTradeInfo& r) {
    // The walk goes on after a hit; the test for 0 is what keeps the first tick found.
    if (tick == 0 && r.minTick > 0 && codeOfProduct(r.contract, product)) tick = r.minTick;
  });
  return tick;
}

}  // namespace tillerbay
