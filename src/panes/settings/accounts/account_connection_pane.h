#pragma once
// The account connection pane (pane type 53, "多账户管理"): one row per trading account of the
// signed-in user with its exchange kind, its name (renamed in place), whether it is its kind's
// market-data source (with a switch action where the back end allows one), its trading link, edit and
// delete icons, a log-in / log-out button and a status text; a bar above holds the new-account and
// refresh buttons. The list and the run states are loaded by a front-end job of the pane; connection
// events, link states and account-list pushes arrive on the stream thread, change only the pane's
// book (account_connection_book.h) or ask for a reload, and mark the pane dirty for the next frame.
// A start that no connection event answers is forgotten after 240 s. UI thread.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "backend/account_commands.h"
#include "panes/settings/accounts/account_connection_book.h"
#include "panes/settings/accounts/account_connection_rows.h"
#include "panes/settings/scaled_table.h"
#include "ui/docking/docking_pane_base.h"

class QKClientProxy;

namespace panes::settings {

inline constexpr int kAccountConnectionPaneType = 53;
inline constexpr platform::ui::UINT kAccountsLoadedMessage = 0xA11, kAccountsReloadMessage = 0xA12;
// The answers of the pane's start and stop jobs (lParam: an AccountCommandAnswer the handler frees).
inline constexpr platform::ui::UINT kAccountStartAnsweredMessage = 0xA1C, kAccountStopAnsweredMessage = 0xA1D;

class CDockingAccountConnectionWnd : public ui::docking::CDockingWndZRBase,
                                     public ui::controls::IZRTableScrollViewWndCallback {
 public:
  enum Column { kExchange = 0, kName, kMarketData, kTrade, kEdit, kDelete, kConnect, kStatus, kColumnCount };

  CDockingAccountConnectionWnd();
  ~CDockingAccountConnectionWnd() override;

  const char* className() const override { return "CDockingAccountConnectionWnd"; }
  void subscribe() override;
  void unsubscribe() override;
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  void redraw() override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  // Posts the reload job (nothing without a client proxy).
  void refreshAccounts();
  // A loaded list replaces the rows: sorted and counted by the table.
  void showAccounts(std::vector<QKAccountConfig> rows);
  // 0 not logged in, 1 connecting, 2 logged in (the proxy's logged-in set decides the last).
  int accountState(const QKAccountConfig& account) const;
  void onConnectClicked(std::size_t index);
  void confirmMarketDataSwitch(std::size_t index);
  void confirmDeleteAccount(std::size_t index);

  const std::vector<QKAccountConfig>& accounts() const { return accounts_; }
  AccountConnectionBook& book() { return book_; }
  const MarketDataSourceInfo& sourceOf(int kind) const { return sources_[static_cast<std::size_t>(kind)]; }
  ScaledTable& table() { return table_; }
  int reloads() const { return reloads_; }  // lists received
  const platform::ui::RECT& newAccountButton() const { return newRect_; }
  const platform::ui::RECT& refreshButton() const { return refreshRect_; }

  // Table callbacks.
  // The reload job's result, owned by the message that carries it.
  struct Loaded;
  // A start's or stop's answer: whether it held and, for a refused start, the proxy's code and text.
  struct AccountCommandAnswer {
    std::string accountId;
    bool ok = false;
    int32_t code = 0;
    std::string message;
  };

  void drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column, const RECT& cell,
                   int32_t align) override;
  void onCellClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column) override;
  int32_t preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) override;
  void getCellText(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column, char* buffer,
                   int32_t capacity) override;
  bool validateCellEdit(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column, const char* text) override;
  void commitCellEdit(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column, const char* text) override;

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void layout();
  void onAccountsLoaded(Loaded* loaded);
  void onStartAnswered(const AccountCommandAnswer& answer);
  void onStopAnswered(const AccountCommandAnswer& answer);
  // The reload job asks the back end for the market-data source of each listed kind (command 231).
  static void queryMarketDataSources(QKClientProxy& proxy, const std::vector<QKAccountConfig>& accounts, Loaded& into);
  void expirePending();
  bool anyMarketDataLinkDown(int kind) const;
  int barHeight() const;
  std::string nameOf(const QKAccountConfig& a) const;  // GBK
  void openEditor(const QKAccountConfig* record, bool viewOnly);

  std::vector<QKAccountConfig> accounts_;
  std::array<MarketDataSourceInfo, 8> sources_{};
  AccountConnectionBook book_;
  std::map<std::string, int64_t> pendingSince_;  // UI thread: when each start was sent (steady ms)
  ScaledTable table_;
  platform::ui::RECT newRect_{}, refreshRect_{};
  int hovered_ = -1;
  int reloads_ = 0;
  bool listening_ = false;
};

// The pane's eight columns (the table takes ownership when they are set).
std::vector<ui::controls::TableColumn*> accountConnectionColumns();

// Registers pane type 53 with the pane type registry.
void registerAccountConnectionPaneType();

}  // namespace panes::settings
