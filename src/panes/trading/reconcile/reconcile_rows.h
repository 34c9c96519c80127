#pragma once
// What the strategy/position reconciliation pane shows: one summary per account (its rows and how
// many do not balance, stamped with China time), the rows of the selected account through the
// "only unbalanced" filter, and each cell's GBK text and colour, the description included.

#include <cstdint>
#include <string>
#include <vector>

#include "backend/worker/account_query_records.h"
#include "platform/ui/types.h"

namespace panes::trading {

enum ReconcileSummaryColumn : int32_t { kSumAccount = 0, kSumItems, kSumMismatch, kSumTime, kSumColumnCount };
enum ReconcileDetailColumn : int32_t {
  kDetStrategy = 0,
  kDetLegContract,
  kDetLegDirection,
  kDetLegPosition,
  kDetCtpPosition,
  kDetDifference,
  kDetDescription,
  kDetColumnCount
};

inline constexpr platform::ui::COLORREF kReconcileWhite = 0xFFFFFF;
inline constexpr platform::ui::COLORREF kReconcileGrey = 0xD3D3D3;
inline constexpr platform::ui::COLORREF kReconcileRed = 0x3232FF;
inline constexpr platform::ui::COLORREF kReconcileGreen = 0x35AC35;

struct ReconcileSummary {
  std::string accountId;
  std::string time;  // China time of the answer
  int32_t unbalanced = 0;
  int32_t items = 0;
};

// A difference or broken-leg lots.
bool reconcileRowUnbalanced(const QKStrategyPosReconcileRow& r);
// Rows of 248 bytes; shorter ones are left out.
std::vector<QKStrategyPosReconcileRow> reconcileRowsOf(const std::vector<std::vector<unsigned char>>& bytes);
ReconcileSummary summarise(const std::string& accountId, const std::string& time,
                           const std::vector<QKStrategyPosReconcileRow>& rows);
// Indices of the rows shown: all, or with `onlyUnbalanced` the unbalanced and the expiring ones.
std::vector<std::size_t> visibleReconcileRows(const std::vector<QKStrategyPosReconcileRow>& rows, bool onlyUnbalanced);

struct ReconcileCell {
  std::string text;  // GBK
  platform::ui::COLORREF colour = kReconcileWhite;
};
ReconcileCell summaryCell(const ReconcileSummary& s, int32_t column, bool selected, const std::string& accountName);
ReconcileCell detailCell(const QKStrategyPosReconcileRow& r, int32_t column);
// The "说明" text in UTF-8, at most 127 bytes.
std::string reconcileDescription(const QKStrategyPosReconcileRow& r);

}  // namespace panes::trading
