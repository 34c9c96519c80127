/*
 * Turns raw reconciliation records into the text and colour of table cells. Byte blobs become
 * fixed-size rows, the rows are counted into a summary or filtered into a list of indices, and
 * cells are then built one at a time from a row or a summary. Nothing here keeps state between
 * calls. One test of imbalance serves the count, the filter and the red cells, so a change to it
 * moves all three together.
 */
#include "panes/trading/reconcile/reconcile_rows.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/byte_fields.h"
#include "core/china_time.h"
#include "core/code_page.h"

namespace panes::trading {

namespace {

// Rows that fail this test show a dash in place of the strategy and its leg lots.
bool strategyRow(const QKStrategyPosReconcileRow& r) { return r.mismatch == 0 && r.strategyId != 0; }

// The text cut to at most n bytes without splitting a UTF-8 character.
std::string cutUtf8(std::string text, std::size_t n) {
  if (text.size() <= n) return text;
  // text[end] is the first byte dropped, so stepping back over continuation bytes (10xxxxxx) puts
  // the cut before a whole character. With two three-byte characters and n = 4, text[4] is a
  // continuation byte and text[3] a lead byte, so three bytes remain.
  std::size_t end = n;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// Formats with one %d simply leave b unused, as printf ignores surplus arguments.
std::string formatted(const char* format, int a, int b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

ReconcileCell gbk(const std::string& utf8, platform::ui::COLORREF colour) { return {utf8ToAcpString(utf8), colour}; }

}  // namespace

bool reconcileRowUnbalanced(const QKStrategyPosReconcileRow& r) { return r.difference != 0 || r.danglingLots != 0; }

std::vector<QKStrategyPosReconcileRow> reconcileRowsOf(const std::vector<std::vector<unsigned char>>& bytes) {
  std::vector<QKStrategyPosReconcileRow> rows;
  for (const auto& b : bytes) {
    // Longer blobs are accepted and their tail is ignored.
    if (b.size() < sizeof(QKStrategyPosReconcileRow)) continue;
    QKStrategyPosReconcileRow r;
    std::memcpy(&r, b.data(), sizeof r);
    rows.push_back(r);
  }
  return rows;
}

ReconcileSummary summarise(const std::string& accountId, const std::string& time,
                           const std::vector<QKStrategyPosReconcileRow>& rows) {
  // The literal 0 is the unbalanced count that the loop raises; items counts balanced rows too.
  ReconcileSummary s{accountId, time, 0, static_cast<int32_t>(rows.size())};
  for (const QKStrategyPosReconcileRow& r : rows) s.unbalanced += reconcileRowUnbalanced(r) ? 1 : 0;
  return s;
}

// The indices point into the rows passed in, so they must be rebuilt whenever that vector changes.
std::vector<std::size_t> visibleReconcileRows(const std::vector<QKStrategyPosReconcileRow>& rows, bool onlyUnbalanced) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!onlyUnbalanced || reconcileRowUnbalanced(rows[i]) || rows[i].contractState != 0) out.push_back(i);
  return out;
}

ReconcileCell summaryCell(const ReconcileSummary& s, int32_t column, bool selected, const std::string& accountName) {
  const platform::ui::COLORREF colour = selected ? kReconcileWhite : kReconcileGrey;
  switch (column) {
    case kSumAccount: return {accountName.empty() ? s.accountId : accountName, colour};
    case kSumItems: return {std::to_string(s.items), colour};
    // Red wins over the selection colour as soon as one row is unbalanced.
    case kSumMismatch: return {std::to_string(s.unbalanced), s.unbalanced >= 1 ? kReconcileRed : colour};
    case kSumTime: return {s.time, colour};
    default: return {};
  }
}

// A positive difference means the strategies hold more than the account, a negative one the
// reverse, printed without its sign. With 2 dangling lots and a difference of -3, the text names 2
// broken-leg lots and 3 position lots without a strategy.
std::string reconcileDescription(const QKStrategyPosReconcileRow& r) {
  const int d = r.difference, m = r.danglingLots;
  std::string text;
  if (m >= 1) {
    if (d >= 1) text = formatted("策略撇腿%d手需手工处理; 另策略多%d手无对应持仓", m, d);
    else if (d < 0) text = formatted("策略撇腿%d手需手工处理; 另持仓多%d手无对应策略", m, -d);
    else text = formatted("策略撇腿%d手需手工处理", m);
  } else if (d > 0) {
    text = formatted("策略多%d手无对应持仓", d);
  } else if (d < 0) {
    text = formatted("持仓多%d手无对应策略", -d);
  } else if (strategyRow(r) && r.legLots == 0) {
    text = "已平";
  }
  // The expiry note is appended to whichever text came before, even an empty one, so a balanced
  // row can still carry it.
  if (r.contractState == 2) {
    text += "（腿已到期）";
  } else if (r.contractState != 0) {
    char date[11];
    formatDateInto(static_cast<int32_t>(r.expiryStamp), date);
    const std::string_view day(date);
    // Keeps the last five characters; the size test stops size() - 5 from wrapping on a shorter
    // text.
    text += "（" + std::string(day.substr(day.size() >= 5 ? day.size() - 5 : 0)) + " 到期）";
  }
  // The limit counts UTF-8 bytes, before the cell is converted to the ANSI code page.
  return cutUtf8(std::move(text), 127);
}

ReconcileCell detailCell(const QKStrategyPosReconcileRow& r, int32_t column) {
  const bool strategy = strategyRow(r);
  const bool unbalanced = reconcileRowUnbalanced(r);
  switch (column) {
    case kDetStrategy: {
      if (!strategy) return gbk("—", kReconcileGrey);
      char id[32];
      std::snprintf(id, sizeof id, "%" PRId64 " ", r.strategyId);
      return {id + fieldText(r.strategyName, sizeof r.strategyName), kReconcileWhite};
    }
    case kDetLegContract: return {fieldText(r.contract, sizeof r.contract), kReconcileWhite};
    case kDetLegDirection: return r.side > 0 ? gbk("多", kReconcileRed) : gbk("空", kReconcileGreen);
    case kDetLegPosition: return strategy ? ReconcileCell{std::to_string(r.legLots), kReconcileWhite} : gbk("—", kReconcileGrey);
    case kDetCtpPosition: return {std::to_string(r.liveRemaining), kReconcileWhite};
    // The sign is printed: 3 gives "+3", and a row with dangling lots alone gives a red "+0".
    case kDetDifference: return unbalanced ? ReconcileCell{formatted("%+d", r.difference), kReconcileRed} : ReconcileCell{"0", kReconcileWhite};
    case kDetDescription: return gbk(reconcileDescription(r), unbalanced ? kReconcileRed : kReconcileGrey);
    default: return {};
  }
}

}  // namespace panes::trading
