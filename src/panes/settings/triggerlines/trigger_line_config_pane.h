#pragma once
// The trigger-line configuration pane (pane type 18, floating, never in a saved layout): one line's
// action side, lots, proxy strategy and leg and timed trigger. Every change goes to the back end at
// once (511) with the whole set of the line's settings; after each answer the copy takes the line's
// revision from the client registry. Drawn with GDI. UI thread only; the save waits on the UI thread,
// the strategy queries answer on proxy threads and post their copies to the pane.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "contract/zr_contract.h"
#include "core/strategy_trigger_line.h"
#include "shared/strategy_model/future_strategy.h"
#include "ui/docking/docking_pane_base.h"

namespace ui::controls {
struct CPopupMenuWndItem;
}

namespace panes::settings {

inline constexpr int kTriggerLineConfigType = 18;
// lParam: a heap ProxyStrategyAnswer / a heap vector of strategies, owned by the handler.
inline constexpr platform::ui::UINT kProxyStrategyMessage = 0xA0C, kStrategyMenuMessage = 0xA1C;
inline constexpr int kNoProxyStrategyCommand = 10649, kProxyStrategyCommand = 10650, kNoProxyLegCommand = 10700,
                     kProxyLegCommand = 10701;

struct ProxyStrategyAnswer {
  std::shared_ptr<FutureStrategy> holder;
  FutureStrategy strategy{};
  int64_t legId = 0;
  bool selectLeg = false;
};

class CDockingTriggerLineConfigWnd : public ui::docking::CDockingWndZRBase {
 public:
  enum Field { kBuy = 0, kSell, kLots, kTimer, kProxy, kProxyLeg, kFieldCount };

  CDockingTriggerLineConfigWnd();
  ~CDockingTriggerLineConfigWnd() override;

  const char* className() const override { return "CDockingTriggerLineConfigWnd"; }
  bool saveInLayout() override { return false; }
  bool allowMaximize() override { return false; }
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  void loadTriggerLine(const tillerbay::ZRContract* contract, std::shared_ptr<FutureStrategy> strategy,
                       const StrategyTriggerLine& line);
  // Sends the line (511) and shows the result; the result code.
  int64_t saveTriggerLine();
  // What a left click at the point does (client coordinates).
  void clickAt(platform::ui::POINT p);
  void takeTypedTime(const char* text);
  void takeLots(int lots);
  void onMenuCommand(int id);

  const StrategyTriggerLine* line() const { return line_.get(); }
  const FutureStrategy* proxyHolder() const { return holder_.get(); }
  int proxyLegIndex() const { return proxyLeg_; }
  const std::vector<std::shared_ptr<FutureStrategy>>& strategyList() const { return strategies_; }
  const platform::ui::RECT& fieldRect(Field f) const { return rects_[f]; }
  int savesSent() const { return saves_; }

 private:
  void fetchProxyStrategy(int64_t id, int64_t legId, bool selectLeg);
  void applyProxyStrategy(bool found, ProxyStrategyAnswer* answer);
  void showStrategyMenu(std::vector<FutureStrategy>* strategies);
  void showLegMenu();
  void showMenuBelow(const platform::ui::RECT& field, const std::vector<ui::controls::CPopupMenuWndItem>& items);
  void repaint();

  std::unique_ptr<tillerbay::ZRContract> contract_;
  std::shared_ptr<FutureStrategy> strategy_;
  std::unique_ptr<StrategyTriggerLine> line_;
  std::shared_ptr<FutureStrategy> holder_;
  int proxyLeg_ = -1;  // index into the holder's legs
  std::vector<std::shared_ptr<FutureStrategy>> strategies_;
  platform::ui::RECT rects_[kFieldCount]{};
  int saves_ = 0;
};

// Shows the workspace's pane (made floating at the cursor when there is none) and loads the line.
CDockingTriggerLineConfigWnd* openTriggerLineConfigPane(ui::docking::CDockingWndZRBase* owner,
                                                        const tillerbay::ZRContract* contract,
                                                        std::shared_ptr<FutureStrategy> strategy,
                                                        const StrategyTriggerLine& line);

// Registers pane type 18 with the pane type registry.
void registerTriggerLineConfigPaneType();

}  // namespace panes::settings
