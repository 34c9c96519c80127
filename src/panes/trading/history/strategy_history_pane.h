#pragma once
// The strategy order history pane (pane type 33): the filled leg orders of the strategy it is bound
// to, oldest first, as the back end answers 414. Binding is its only source of data; an answer that
// another pane asked for replaces the rows only with the bound strategy's own records. UI thread
// unless said.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "backend/worker/history_answer_records.h"
#include "ui/controls/tables/table_view.h"
#include "ui/controls/tables/table_view_callback.h"
#include "ui/docking/docking_pane_base.h"

struct FutureStrategy;
namespace tillerbay {
class ZRContract;
}

namespace panes::trading {

constexpr int kStrategyHistoryPaneType = 33;
inline constexpr platform::ui::UINT kStrategyHistoryMessage = 2562;

class CDockingCTPStrategyOrderHistoryWnd : public ui::docking::CDockingWndZRBase,
                                           public ui::controls::IZRTableScrollViewWndCallback {
 public:
  CDockingCTPStrategyOrderHistoryWnd();
  ~CDockingCTPStrategyOrderHistoryWnd() override;

  const char* className() const override { return "CDockingCTPStrategyOrderHistoryWnd"; }
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;
  void redraw() override;

  void drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column, const RECT& cell,
                   int32_t align) override;
  int32_t preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) override;

  // Takes copies of the contract and the strategy (which may be empty), titles the pane after the
  // strategy and asks for its history (414).
  void bindStrategy(const tillerbay::ZRContract* contract, const std::shared_ptr<FutureStrategy>& strategy);
  // Stream thread: the whole history of one answer.
  void onHistory(const std::vector<StrategyHistoryLegOrder>& orders);

  ui::controls::ZRTableScrollViewWnd& table() { return table_; }
  std::vector<StrategyHistoryLegOrder> rows();
  uint64_t historiesShown() const { return historiesShown_.load(); }

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  bool rowAt(int32_t row, StrategyHistoryLegOrder& out);

  std::mutex lock_;  // guards rows_, contract_, strategy_
  std::vector<StrategyHistoryLegOrder> rows_;
  std::unique_ptr<tillerbay::ZRContract> contract_;
  std::shared_ptr<FutureStrategy> strategy_;
  std::atomic<uint64_t> historiesShown_{0};
  ui::controls::ZRTableScrollViewWnd table_;
};

void registerStrategyHistoryPaneType();

}  // namespace panes::trading
