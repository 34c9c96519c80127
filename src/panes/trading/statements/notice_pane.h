#pragma once
// The notice pane: the broker notices (mode 0, pane type 64) or the trading notices (mode 1, pane
// type 65) of one logged-in trading account, one notice per page. "查询" asks the back end (command
// 326 or 327, run as a front-end job); the joined text arrives in pieces (event 341), is cut at every
// byte 0x01 into pages, and a footer pages through them with "‹", a counter and "›".
//
// Threads: the piece listener runs on the client proxy's stream thread and only posts a heap copy
// (message 2585); the query's answer comes back as message 2591; everything else on the UI thread.

#include <cstdint>
#include <string>
#include <vector>

#include "panes/trading/accounts/account_choice.h"
#include "panes/trading/statements/text_chunk_assembly.h"
#include "ui/controls/widgets/round_button.h"
#include "ui/docking/docking_pane_base.h"

struct QKNoticeChunk;

namespace panes::trading {

constexpr int kBrokerNoticePaneType = 64;
constexpr int kTradingNoticePaneType = 65;
constexpr platform::ui::UINT kNoticeChunkMessage = 2585;
constexpr platform::ui::UINT kNoticeAnsweredMessage = 2591;

// The pages of a joined notice text: cut at every 0x01, empty items kept (n separators, n + 1 pages).
std::vector<std::string> splitNoticePages(const std::string& text);

class CDockingNoticeWnd : public ui::docking::CDockingWndZRBase {
 public:
  explicit CDockingNoticeWnd(int mode);
  ~CDockingNoticeWnd() override;

  const char* className() const override { return "CDockingNoticeWnd"; }
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  void saveState(Json::Value& state) override;
  void loadState(const Json::Value& state) override;
  void onDataChanged() override;
  void onAccountFilterChanged() override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  void reloadAccounts();
  void requestNotices();
  void takeChunk(const QKNoticeChunk& chunk);
  void showCurrentPage();

  int mode() const { return mode_; }
  AccountChoice& accounts() { return accounts_; }
  const std::vector<std::string>& pages() const { return pages_; }
  int currentPage() const { return page_; }
  std::string counterText() const;
  const platform::ui::RECT& previousBox() const { return previousBox_; }
  const platform::ui::RECT& nextBox() const { return nextBox_; }
  platform::ui::HWND textView() const { return textView_; }
  ui::controls::ZRRoundButton& queryButton() { return queryButton_; }
  const TextChunkAssembly& assembly() const { return assembly_; }
  // Pieces and query answers handled so far (what a caller waits on).
  uint64_t chunksTaken() const { return chunksTaken_; }
  uint64_t answersTaken() const { return answersTaken_; }

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void layoutControls();
  void showText(const char* utf8);
  bool onLeftButtonDown(platform::ui::POINT p);
  void onAnswered(platform::ui::LPARAM l);
  void repaint();

  int mode_;
  AccountChoice accounts_;
  TextChunkAssembly assembly_;
  std::vector<std::string> pages_;
  int page_ = 0;
  platform::ui::RECT previousBox_{0, 0, 0, 0}, nextBox_{0, 0, 0, 0};
  platform::ui::HWND textView_ = nullptr;
  ui::controls::ZRRoundButton queryButton_;
  uint64_t chunksTaken_ = 0;
  uint64_t answersTaken_ = 0;
};

void registerNoticePaneTypes();

}  // namespace panes::trading
