#pragma once
// The built-in catalogue of option combination types: 62 types in 9 groups, each with its name, short
// formula, description, leg description, three tags, payoff outline and the leg templates a concrete
// order is generated from. Names, formulas, tags and the legs' kinds, sides, ranks and lots are those of
// the strategy engine's type table; the catalogue adds the groups, strike offsets, outlines and texts.
// All texts GBK. Read-only, built once; safe from any thread after the first call.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ui::controls {

struct CombGroup {
  int32_t id;
  std::string name;
  int32_t colour;  // 0xRRGGBB
};

struct CombLeg {
  char kind;           // 'C' call, 'P' put, 'F' the underlying or future
  int8_t side;         // +1 buy, -1 sell
  int8_t strikeRank;   // among the type's distinct strikes, 0 lowest; -1 for the underlying
  int8_t strikeOffset; // strike steps from the at-the-money strike
  uint8_t expiry;      // 0 near month, 1 far month
  uint8_t quantity;
};

struct CombType {
  int32_t id = 0;
  std::string name, shortFormula, description, legText;
  int8_t direction = 0;  // 1 bullish, -1 bearish, 2 two-way, 0 neutral
  bool profitLimited = false;
  bool riskLimited = false;
  int32_t combClass = 0;
  int32_t needsUnderlying = 0;
  std::vector<CombLeg> legTemplate;
  std::vector<CombLeg> stockOptionTemplate;
  std::vector<std::pair<float, float>> payoffPoints;  // (u, v) in 0..1, u rising
  int32_t group = 0;
  bool hidden = false;
  bool notForStockOptions = false;
};

// The 9 groups in id order and the 62 types in display order.
const std::vector<CombGroup>& combGroups();
const std::vector<CombType>& combTypes();
// The type of an id, or null.
const CombType* findCombType(int32_t id);
// Whether the type can be chosen (in stock-option mode: its stock-option template, else the primary one).
bool isCombTypeSelectable(const CombType& type, bool stockOptionMode);
// 0xRRGGBB as a COLORREF (0x00BBGGRR).
inline uint32_t combColourRef(int32_t rgb) {
  const uint32_t c = static_cast<uint32_t>(rgb);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace ui::controls
