#pragma once
// The settlement statement pane (pane type 41): the statement of one logged-in trading account for
// one trading day. The user picks the account and the day and presses "查结单"; the query runs as a
// front-end job, the statement arrives in pieces (event 340) of that account and day that are joined
// in order and shown as plain text, and "保存", offered once the last piece came, writes the joined
// bytes, as received, to a file the user chooses.
//
// Threads: the piece listener runs on the client proxy's stream thread and only posts a heap copy
// to the window (message 2580); the query's answer comes back as message 2590; everything else runs
// on the UI thread.

#include <cstdint>
#include <string>

#include "panes/trading/accounts/account_choice.h"
#include "panes/trading/statements/text_chunk_assembly.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/ui/window.h"
#include "ui/controls/widgets/round_button.h"
#include "ui/docking/docking_pane_base.h"

struct QKSettlementChunk;

namespace panes::trading {

constexpr int kSettlementPaneType = 41;
constexpr platform::ui::UINT kSettlementChunkMessage = 2580;
constexpr platform::ui::UINT kSettlementAnsweredMessage = 2590;

class CDockingCTPSettlementWnd : public ui::docking::CDockingWndZRBase {
 public:
  CDockingCTPSettlementWnd();
  ~CDockingCTPSettlementWnd() override;

  const char* className() const override { return "CDockingCTPSettlementWnd"; }
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  void saveState(Json::Value& state) override;
  void loadState(const Json::Value& state) override;
  void onDataChanged() override;
  void onAccountFilterChanged() override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  void rebuildAccounts();
  void query();
  // Only a whole statement (its last piece came) is saved; "保存" is enabled only then.
  void save();
  // One piece, as message 2580 hands it on.
  void takeChunk(const QKSettlementChunk& chunk);
  // The date control's day as "%04d%02d%02d", "" when it holds none.
  std::string tradingDay() const;
  // The name "保存" offers (UTF-8), from the chosen account and the day.
  std::string defaultFileName() const;

  AccountChoice& accounts() { return accounts_; }
  const TextChunkAssembly& assembly() const { return assembly_; }
  platform::ui::HWND textView() const { return textView_; }
  platform::ui::HWND dateControl() const { return date_.hwnd(); }
  ui::controls::ZRRoundButton& queryButton() { return queryButton_; }
  ui::controls::ZRRoundButton& saveButton() { return saveButton_; }
  // Pieces and query answers handled so far (what a caller waits on).
  uint64_t chunksTaken() const { return chunksTaken_; }
  uint64_t answersTaken() const { return answersTaken_; }

 private:
  void offerSave();
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  bool createControls();
  void layout();
  void showText(const std::string& gbk);
  void onLeftButtonDown(platform::ui::POINT p);
  void onAnswered(platform::ui::LPARAM l);

  AccountChoice accounts_;
  TextChunkAssembly assembly_;
  platform::ui::HWND textView_ = nullptr;
  platform::ui::Window date_;
  ui::controls::ZRRoundButton queryButton_, saveButton_;
  uint64_t chunksTaken_ = 0;
  uint64_t answersTaken_ = 0;
};

void registerSettlementPaneType();

}  // namespace panes::trading
