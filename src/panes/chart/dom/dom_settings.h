#pragma once
// The order ladder's own settings (state section "state", member "dom") and the process-wide window
// defaults (conf/window_defaults.json under the program root) that give a new ladder its row height.
// A saved value that is missing, not an integer or out of range leaves the field as it was.

#include <json/value.h>

#include <filesystem>

namespace panes::chart::dom {

inline constexpr int kMinRowHeight = 12, kMaxRowHeight = 100, kDefaultRowHeight = 28;
inline constexpr int kMaxQuantity = 100000, kMaxAddTick = 100000;

struct DomSettings {
  bool noClick = false;
  bool autoCenter = true;
  int offsetMode = 0;     // 0 auto, 1 open, 2 close, 3 close today
  int timeCondition = 0;  // 0..2, copied into resting lines
  int centerBasis = 0;    // 0 last, 1 bid1, 2 ask1, 3 upper limit, 4 lower limit
  int priceMode = 0;      // 0 opposite price, 1 resting price
  int addTick = 5;
  int quantity = 1;
  int quantity1 = 1;
  int rowHeight = kDefaultRowHeight;

  Json::Value toJson() const;
  // Takes what the object holds in range; without "rowHeight" the window defaults' row height.
  void load(const Json::Value& dom);
};

// The row height a new ladder takes: "recentDomRowHeight" of the window defaults (12..100), else 28.
int defaultRowHeight();
// Stores the row height in the window defaults and writes the file whole; false (logged) on failure.
bool saveDefaultRowHeight(int rowHeight);
// The window defaults' file; the document is read from it once, on first use.
std::filesystem::path windowDefaultsPath();
// Forgets the document (tests: the next use reads the file again).
void resetWindowDefaults();

}  // namespace panes::chart::dom
