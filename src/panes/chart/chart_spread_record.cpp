/*
 * Copies the spread section out of a record's bytes and back, lists its tiers and rounds prices;
 * changes to a copied section count only once stored.
 */
#include "panes/chart/chart_spread_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace panes::chart {

SpreadMakerSection spreadMakerSection(const tillerbay::ZRAutoTradeData& record) {
  SpreadMakerSection s;
  std::memcpy(&s, record.spreadTierPart, sizeof s);
  return s;
}

void storeSpreadMakerSection(tillerbay::ZRAutoTradeData& record, const SpreadMakerSection& section) {
  std::memcpy(record.spreadTierPart, &section, sizeof section);
}

std::vector<SpreadTierRow> spreadTierRows(const tillerbay::ZRAutoTradeData& record) {
  const SpreadMakerSection s = spreadMakerSection(record);
  // The count comes from record bytes and bounds the reads of tiers: 15 becomes 12, -1 becomes 0.
  const int32_t n = std::clamp(s.tierCount, 0, kMaxSpreadTiers);
  std::vector<SpreadTierRow> rows;
  rows.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) rows.push_back(s.tiers[i].row);
  return rows;
}

double roundToTick(double price, double tick) {
  // Also true for a NaN tick.
  if (!(tick > 0)) return price;
  return std::nearbyint(price / tick) * tick;
}

}  // namespace panes::chart
