#pragma once
// The follow deviation pane (pane type 70): every logged-in account's copy-trading pairs, a master
// strategy beside its shadow with the shadow's target and filled lots per side and the deviation
// still open (target less the lots the shadow holds), red when not zero; the in-flight columns stay
// empty, as the worker's rows carry no such count. It asks each logged-in account (904) every 2 s, at most
// one query in flight per account, so an older answer never replaces a newer one. UI thread.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "panes/trading/deviations/follow_deviation_rows.h"
#include "ui/controls/tables/table_view.h"
#include "ui/controls/tables/table_view_callback.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::trading {

constexpr int kFollowDeviationPaneType = 70;
inline constexpr uintptr_t kFollowDeviationTimer = 7401;

class CDockingFollowDeviationWnd : public ui::docking::CDockingWndZRBase,
                                   public ui::controls::IZRTableScrollViewWndCallback {
 public:
  CDockingFollowDeviationWnd();
  ~CDockingFollowDeviationWnd() override;

  const char* className() const override { return "CDockingFollowDeviationWnd"; }
  void subscribe() override;
  void unsubscribe() override;
  bool mayClose() override { return true; }
  void onDataChanged() override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  void drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column, const RECT& cell,
                   int32_t align) override;
  int32_t preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) override;

  // One round: the logged-out accounts' rows go, every logged-in account without a query in flight
  // is asked.
  void poll();
  const std::vector<FollowDeviationEntry>& rows() const { return rows_; }
  ui::controls::ZRTableScrollViewWnd& table() { return table_; }
  // Answers taken so far, for callers that wait on them.
  uint64_t answersTaken() const { return answersTaken_; }
  // What the pane says in the table's place while it holds no row (UTF-8; empty while it holds rows).
  std::string emptyHint() const;
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void refreshAccounts();
  void onAnswer(const std::string& accountId, int32_t code, const std::vector<QKFollowDeviationRow>& rows);
  void applyRowCount();
  void showTableOrHint();

  std::vector<FollowDeviationEntry> rows_;
  std::vector<std::string> loggedIn_;
  std::map<std::string, std::string> names_;
  std::set<std::string> inFlight_;
  uint64_t answersTaken_ = 0;
  int32_t lastFailure_ = 0;  // the last failed answer's code while no answer came since
  ui::controls::ZRTableScrollViewWnd table_;
};

void registerFollowDeviationPaneType();

}  // namespace panes::trading
