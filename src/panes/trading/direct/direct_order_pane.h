#pragma once
// The direct order pane (pane type 35, "CTP下单-<code>"): a small form for one contract (account,
// buy or sell, open, close or close today, a quantity of 1 to 100 and a price picked from the five
// depth levels beside it) that hands a plain limit order to the client proxy (302); its answer is
// awaited in a front-end job and a refusal shown as a notice (the self-trade guard's naming the
// order and why). At most one exists; the main frame re-binds it to the next contract; opened
// without one it shows its form with "选择合约" in the contract box, which picks it. It is never
// kept in a layout and stores no state. Painted with GDI at fixed pixels; clicks on the UI thread;
// ticks, painting and binding hold the pane lock.

#include <memory>
#include <mutex>
#include <string>

#include "contract/zr_contract.h"
#include "panes/trading/direct/direct_order_layout.h"
#include "transport/proxy/tick_subscriptions.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::trading {

constexpr int kDirectOrderPaneType = 35;

class CDockingCTPTradeDirectlyWnd : public ui::docking::CDockingWndZRBase, public ITickMarketDataHandler {
 public:
  CDockingCTPTradeDirectlyWnd();
  ~CDockingCTPTradeDirectlyWnd() override;

  const char* className() const override { return "CDockingCTPTradeDirectlyWnd"; }
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  bool saveInLayout() override { return false; }
  bool mayClose() override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  // Binds the pane to a copy of the contract: the old ticks go, the account is picked again, the
  // title follows, the new contract's ticks come. The chosen price and the old depth are cleared, as
  // neither belongs to the new contract; side, offset and quantity stay.
  void openForContract(const tillerbay::ZRContract& contract);
  // The contract's own account when it is logged in and listed, else the sole logged-in account, else "".
  static std::string pickDefaultAccount(const tillerbay::ZRContract& contract);
  // The submit button: without a contract, an account or a price, or with an account no longer logged
  // in a level-3 notice and nothing sent; else one order to the proxy, a refusal shown when it comes.
  void submitOrder();

  void onTick(const QKTick& tick) override;
  uintptr_t tickWindowHandle() const override { return reinterpret_cast<uintptr_t>(hwnd()); }
  const char* tickWindowClass() const override { return className(); }

  // What the form holds now.
  int side() const { return side_; }
  int offset() const { return offset_; }
  int quantity() const { return quantity_; }
  double price() const { return price_; }
  const std::string& accountId() const { return accountId_; }
  std::string contractCode();
  DirectOrderDepth depth();
  // The rectangles of the last paint (empty before the first paint of a bound pane).
  DirectOrderHits hits();
  // The pickers' answers.
  void chooseAccount(const char* accountId);
  void chooseQuantity(int quantity);

 private:
  void onClick(platform::ui::POINT at);
  void openPicker();

  std::mutex lock_;  // guards contract_, depth_ and hits_
  std::unique_ptr<tillerbay::ZRContract> contract_;
  int side_ = 1;     // 1 buy, -1 sell
  int offset_ = 1;   // 1 open, -1 close, -2 close today
  int quantity_ = 1;
  double price_ = 0;  // 0: none chosen
  std::string accountId_;
  DirectOrderHits hits_;
  DirectOrderDepth depth_;
  platform::ui::POINT cursor_{-1, -1};
};

void registerDirectOrderPaneType();

}  // namespace panes::trading
