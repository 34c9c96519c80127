#pragma once
// The message volume pane (pane type 57): per logged-in account and contract the orders, cancels,
// trades and FAK cancels sent today, the message volume and the back end's over-limit mark. Every
// logged-in account is queried (902) at creation and at each login or logout; pushes (230) collect
// under the pane lock on the stream thread and merge on the UI thread's redraw; a 2 s timer restores
// the row order. The header's gear opens the order risk-control pane. UI thread unless said.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "panes/trading/common/account_query_job.h"
#include "panes/trading/volumes/message_volume_rows.h"
#include "ui/controls/tables/table_view.h"
#include "ui/controls/tables/table_view_callback.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::trading {

constexpr int kMessageVolumePaneType = 57;
inline constexpr platform::ui::UINT kVolumeAnswerMessage = 0xA57;

class CDockingMessageVolumeWnd : public ui::docking::CDockingWndZRBase,
                                 public ui::controls::IZRTableScrollViewWndCallback {
 public:
  enum Column { kAccount = 0, kContract, kOrderCount, kCancelCount, kTradeCount, kFakCancelCount, kMessageVolume, kOverLimit };

  // One account's 902 answer, posted to the pane by the query job.
  struct VolumeAnswer : QueryAnswer {
    std::vector<MessageVolumeRow> rows;
  };

  CDockingMessageVolumeWnd();
  ~CDockingMessageVolumeWnd() override;

  const char* className() const override { return "CDockingMessageVolumeWnd"; }
  void onHeaderButton(int buttonId) override;
  void redraw() override;
  void onDataChanged() override;
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  void subscribe() override;
  void unsubscribe() override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  void drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column, const RECT& cell,
                   int32_t align) override;
  int32_t preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) override;

  // Stream thread: the pushed row waits under the pane lock for the next redraw.
  void onPush(const MessageVolumeRow& row);

  const std::vector<MessageVolumeRow>& rows() const { return rows_; }
  bool multiAccount() const { return multiAccount_; }
  bool needsSort() const { return needsSort_; }
  ui::controls::ZRTableScrollViewWnd& table() { return table_; }
  std::string displayName(const std::string& accountId) const;
  // The logical column a table column shows (the account column only in the multi-account set).
  int columnAt(int32_t tableColumn) const;
  // Counters a caller may wait on: replies applied and pushed rows merged.
  uint64_t answersTaken() const { return answersTaken_; }
  uint64_t pushesMerged() const { return pushesMerged_; }
  // Timer 7301's work: restores the row order when a merge changed it.
  void sortTick();

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void layout();
  void refreshAccounts();
  std::vector<ui::controls::TableColumn*> buildColumns();
  void queryAllAccounts();
  void onAnswer(VolumeAnswer* answer);
  void onQueryResult(const std::string& accountId, int32_t code, const std::vector<MessageVolumeRow>& rows);
  void applyRowCount();
  std::string cellText(const MessageVolumeRow& r, int column) const;

  std::vector<MessageVolumeRow> rows_;
  std::mutex lock_;  // guards pending_ only
  std::vector<MessageVolumeRow> pending_;
  std::vector<std::string> loggedIn_;
  std::map<std::string, std::string> names_;
  bool multiAccount_ = false;
  bool needsSort_ = false;
  bool listening_ = false;
  uint64_t answersTaken_ = 0;
  uint64_t pushesMerged_ = 0;
  ui::controls::ZRTableScrollViewWnd table_;
};

void registerMessageVolumePaneType();

}  // namespace panes::trading
