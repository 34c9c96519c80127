#pragma once
// The system configuration pane (pane type 39, never in a saved layout): one embedded property grid of
// the client display options, the node's trading parameters, the trading hot keys and, of one chosen
// logged-in account, two risk limits and whether its login takes over other terminals' working
// orders. Every change in the grid applies all values at once: checked first, then taken, stored in
// conf/config.json and passed to the back end. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/docking/docking_pane_base.h"

namespace ui::controls {
class CPopupPropertyGridWnd;
}
struct CTPAccount;

namespace panes::settings {

constexpr int kSystemConfigPaneType = 39;

class CDockingSystemConfigWnd : public ui::docking::CDockingWndZRBase {
 public:
  CDockingSystemConfigWnd();

  const char* className() const override { return "CDockingSystemConfigWnd"; }
  bool saveInLayout() override { return false; }
  void onDataChanged() override { scheduleRebuild(); }
  void saveState(Json::Value& state) override;
  void loadState(const Json::Value& state) override;
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  void buildRows();
  void applyChanges(ui::controls::CPopupPropertyGridWnd* grid);
  CTPAccount* selectedAccount();

  ui::controls::CPopupPropertyGridWnd* grid() const { return grid_; }
  const std::string& chosenAccountId() const { return chosenAccountId_; }

 private:
  void scheduleRebuild();

  ui::controls::CPopupPropertyGridWnd* grid_ = nullptr;
  std::string chosenAccountId_;
  std::vector<std::string> accountIds_;
  int chosenIndex_ = 0;
  int64_t rowsRevision_ = 0;
  bool takeOverShown_ = false;  // the chosen account's take-over switch as the back end last gave it
};

// How many complete applies the system configuration panes have made in this process.
int64_t settingsRevision() noexcept;

// Registers pane type 39 with the pane type registry.
void registerSystemConfigPaneType();

}  // namespace panes::settings
