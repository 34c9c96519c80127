// The auto-trade panes in the workstation as the program wires it, on the paper CTP: a formula
// auto-trade made on the paper account (700) is listed, edited in the property pane (737, 736),
// started, opened in the linked DOM pane by a click (702), stopped, archived (listed under "关闭"
// then) and deleted, each step read back from the back end's own lists and pushes. Auto-trades of
// the program's kinds are made from the chart's "新建" and from the list's own menu in the property
// pane (700, then their options), and started, stopped and deleted from the list's menu.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/signed_in_user.h"
#include "core/code_page.h"
#include "mainframe/frame_messages.h"
#include "mainframe/main_frame.h"
#include "backend/account_lifecycle.h"
#include "mainframe/pane_openers.h"
#include "contract/zr_contract.h"
#include "panes/chart/chart_toolbar.h"
#include "panes/chart/chart_trading.h"
#include "panes/chart/contract_chart_pane.h"
#include "panes/settings/autotrade/autotrade_list_pane.h"
#include "panes/settings/autotrade/autotrade_log_pane.h"
#include "panes/settings/autotrade/autotrade_property_pane.h"
#include "ui/controls/popup_menu_clicks.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/popups/property_grid_wnd.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "ui/docking/pane_refs.h"
#include "platform/os/code_page.h"
#include "autotrade_list_rows.h"
#include "program_fixture.h"
#include "proxy_answers.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/proxy_messages.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/pane_link.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

using panes::settings::AutotradeRow;
using panes::settings::CDockingCTPAutotradeWnd;

// A DOM pane of the link group that keeps the auto-trades the links hand it.
class LinkedDom : public ui::docking::CDockingWndZRBase, public ui::docking::PaneLinkTarget {
 public:
  std::vector<int64_t> autoTrades;
  void onPaneLink(int, const ui::docking::PaneLinkBinding& b) override {
    autoTrades.push_back(b.autoTrade != nullptr ? b.autoTrade->id : 0);
  }
};

std::string statusOf(const CDockingCTPAutotradeWnd* p, int64_t id) {
  const auto row = rowOf(p, id);
  return row ? platform::os::gbkToUtf8(p->cellText(*row, CDockingCTPAutotradeWnd::kStatus)) : std::string("(none)");
}

TEST_F(ProgramWiringTest, AFormulaAutotradeIsListedStartedLinkedStoppedArchivedAndDeleted) {
  ASSERT_TRUE(start());
  QKClientProxy* proxy = clientProxy();
  ASSERT_NE(proxy, nullptr);
  ASSERT_TRUE(ui::docking::paneTypeBuilt(panes::settings::kAutotradeListPaneType));
  // The DOM pane of the group is a stand-in of this test; the program's own entry comes back after it.
  struct RestoredDomType {
    bool built = ui::docking::paneTypeBuilt(13);
    ui::docking::PaneTypeEntry entry = ui::docking::PaneTypeRegistry()[13];
    ~RestoredDomType() {
      if (built) {
        ui::docking::registerPaneType(13, entry.factory, entry.dockable, entry.restoreExcluded);
        return;
      }
      ui::docking::PaneTypeRegistry().erase(13);
      ui::docking::registerProgramPaneTypes();
    }
  } restoredDomType;
  ui::docking::registerPaneType(13, [] { return new LinkedDom; }, true, false);
  auto* p = dynamic_cast<CDockingCTPAutotradeWnd*>(
      openOrActivatePane(panes::settings::kAutotradeListPaneType, u"算法交易", platform::ui::RECT{100, 100, 620, 320}));
  ASSERT_NE(p, nullptr);
  auto* dom = dynamic_cast<LinkedDom*>(createPaneInCurrentWorkspace(13, u"DOM", platform::ui::RECT{700, 100, 900, 300}));
  ASSERT_NE(dom, nullptr);
  auto* log = dynamic_cast<panes::settings::CDockingCTPAutotradeLogWnd*>(createPaneInCurrentWorkspace(
      panes::settings::kAutotradeLogPaneType, u"log", platform::ui::RECT{700, 400, 1100, 600}));
  ASSERT_NE(log, nullptr);
  ASSERT_TRUE(until([&] { return loaded(p); }));
  auto setStatus = [proxy](int64_t id, int32_t status) {
    return answerOf([&](QKClientProxy::ResultCallback cb) {
      proxy->sendAutotradeUpdateStatus(kPaperAccountId, id, "rb2410", status, std::move(cb));
    });
  };
  // Made as the chart pane makes it, which then hands the record to the list (0xC34).
  auto detail = std::make_unique<AutotradeRow>();
  std::memset(detail.get(), 0, sizeof *detail);
  detail->type = 1;
  detail->periodType = 8;
  std::snprintf(detail->userId, sizeof detail->userId, "%s", signedInUser().userId.c_str());
  std::strcpy(detail->accountId, kPaperAccountId);
  std::strcpy(detail->contract, "rb2410");
  const auto added = answerOf([&](QKClientProxy::ResultCallback cb) { proxy->addAutotrade(*detail, std::move(cb)); });
  ASSERT_TRUE(added.has_value());
  const int64_t id = std::atoll(added->body.c_str());
  ASSERT_GT(id, 0) << added->message;
  detail->id = id;
  log->showAutotrade(nullptr, detail.get());
  platform::ui::SendMessage(p->hwnd(), panes::settings::kAutotradeAddedOrDeletedMessage, 1,
              reinterpret_cast<platform::ui::LPARAM>(new AutotradeRow(*detail)));
  EXPECT_EQ(statusOf(p, id), "挂起");
  // The back end stores the new row through its database writer; the list has it once it is stored.
  for (int attempt = 0; attempt < 100 && !rowOf(p, id); ++attempt) {
    p->reload();
    ASSERT_TRUE(until([&] { return loaded(p); }));
  }
  ASSERT_TRUE(rowOf(p, id)) << "the new auto-trade is listed under 正常";
  EXPECT_EQ(statusOf(p, id), "挂起");
  EXPECT_EQ(platform::os::gbkToUtf8(p->cellText(*rowOf(p, id), CDockingCTPAutotradeWnd::kName)), "rb2410-5分钟-公式交易");

  // Its options and formula edited in the property pane and saved (737, 736): the back end's list
  // gives them back.
  auto* prop = dynamic_cast<panes::settings::CDockingCTPAutotradePropertyWnd*>(openOrActivatePane(
      panes::settings::kAutotradePropertyPaneType, u"算法交易属性", platform::ui::RECT{100, 100, 700, 740}));
  ASSERT_NE(prop, nullptr);
  tillerbay::ZRContract contract("rb2410", tillerbay::kContractFuture);
  contract.exchange_type = 4;
  const AutotradeRow listed = *rowOf(p, id);
  prop->setAutotrade(&contract, &listed);
  contract.clearLegs();
  for (ui::controls::PropertyGridItem& item : prop->grid()->rows) {
    if (item.id == panes::settings::kRowLongLots) item.intValue = 3;
    if (item.id == panes::settings::kRowMemo) item.setValue(platform::os::utf8ToGbk("联调"));
    if (item.id == panes::settings::kRowFormulaName) item.setValue("MA");
  }
  prop->editor().document().setText(u"ENTERLONG:C>O; EXITLONG:C<O; ENTERSHORT:C<O; EXITSHORT:C>O;");
  prop->saveOptions();
  ASSERT_EQ(prop->sends(), 1);
  auto saved = [&] {
    const auto row = rowOf(p, id);
    return row && row->longInitPosition == 3 && std::string(row->memo) == "联调" &&
           panes::settings::autotradeIndicatorName(*row) == "MA";
  };
  for (int attempt = 0; attempt < 100 && !saved(); ++attempt) {
    p->reload();
    ASSERT_TRUE(until([&] { return loaded(p); }));
  }
  ASSERT_TRUE(saved()) << "the edits are read back from the back end: lots " << rowOf(p, id)->longInitPosition
                       << " memo " << rowOf(p, id)->memo << " name "
                       << panes::settings::autotradeIndicatorName(*rowOf(p, id));
  EXPECT_EQ(platform::os::gbkToUtf8(p->cellText(*rowOf(p, id), CDockingCTPAutotradeWnd::kName)), "rb2410-5分钟-MA");

  // Started: the status push reloads the list.
  const auto started = setStatus(id, 1);
  ASSERT_TRUE(started.has_value());
  ASSERT_EQ(started->result, 0) << started->message;
  ASSERT_TRUE(until([&] {
    const std::string s = statusOf(p, id);
    return loaded(p) && (s == "正常" || s == "观察");
  })) << statusOf(p, id);

  // The back end's log line of the start reaches the log pane showing the auto-trade through the main
  // frame, in its level's colour.
  ASSERT_TRUE(until([&] { return platform::ui::GetWindowText(log->view()).find(u"算法交易") != std::u16string::npos; }))
      << platform::os::utf16ToUtf8(platform::ui::GetWindowText(log->view()));

  // A click asks for the record (702); its push opens the auto-trade in the linked DOM pane.
  int32_t row = 0;
  const std::vector<AutotradeRow> rows = p->rows();
  for (std::size_t k = 0; k < rows.size(); ++k)
    if (rows[k].id == id) row = static_cast<int32_t>(k + 1);
  p->onCellClick(&p->table(), row, 1);
  ASSERT_TRUE(until([&] { return !dom->autoTrades.empty(); }));
  EXPECT_EQ(dom->autoTrades, (std::vector<int64_t>{id}));
  EXPECT_EQ(p->awaitedId(), 0);

  // Stopped, then archived: gone from 正常, listed under 关闭.
  const auto stopped = setStatus(id, 0);
  ASSERT_TRUE(stopped.has_value());
  ASSERT_EQ(stopped->result, 0) << stopped->message;
  ASSERT_TRUE(until([&] { return loaded(p) && statusOf(p, id) == "挂起"; })) << statusOf(p, id);
  const auto archived = setStatus(id, 2);
  ASSERT_TRUE(archived.has_value());
  ASSERT_EQ(archived->result, 0) << archived->message;
  ASSERT_TRUE(until([&] { return loaded(p) && !rowOf(p, id); }));
  platform::ui::SendMessage(p->hwnd(), ui::docking::kHeaderButtonMessage, 0, 1);
  ASSERT_TRUE(until([&] { return loaded(p) && rowOf(p, id); }));
  EXPECT_EQ(p->filter(), 1);
  EXPECT_EQ(statusOf(p, id), "归档");

  // Deleted: the chart pane tells the list (0xC34 wParam 0), and the back end no longer lists it.
  const auto deleted = answerOf([&](QKClientProxy::ResultCallback cb) {
    proxy->sendAutotradeDelete(kPaperAccountId, id, "rb2410", std::move(cb));
  });
  ASSERT_TRUE(deleted.has_value());
  EXPECT_EQ(deleted->result, 0) << deleted->message;
  platform::ui::SendMessage(p->hwnd(), panes::settings::kAutotradeAddedOrDeletedMessage, 0,
              reinterpret_cast<platform::ui::LPARAM>(new AutotradeRow(*detail)));
  EXPECT_FALSE(rowOf(p, id));
  // The database writer removes the row; the list loses it once it is gone.
  for (int attempt = 0; attempt < 100 && rowOf(p, id); ++attempt) {
    p->reload();
    ASSERT_TRUE(until([&] { return loaded(p); }));
  }
  EXPECT_FALSE(rowOf(p, id)) << "the back end no longer lists the deleted auto-trade";
}

class TraderWeekAutoTrades : public ProgramWiringTest {
 protected:
  using Property = panes::settings::CDockingCTPAutotradePropertyWnd;
  // The list from the caption's "算法交易", loaded, and a chart of the paper contract.
  static void openListAndChart(const char* code, CDockingCTPAutotradeWnd*& list, panes::chart::CDockingContractChartWnd*& chart) {
    CMainFrame::instance()->executeCommand(10900);
    list = dynamic_cast<CDockingCTPAutotradeWnd*>(ui::docking::findPaneByType(panes::settings::kAutotradeListPaneType));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(until([&] { return loaded(list); }));
    chart = dynamic_cast<panes::chart::CDockingContractChartWnd*>(
        openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
    ASSERT_NE(chart, nullptr);
    chart->setContract(paperContract(code).get(), 0, -1);
  }
  static Property* propertyPane() {
    return dynamic_cast<Property*>(ui::docking::findPaneByType(panes::settings::kAutotradePropertyPaneType));
  }
  static ui::controls::PropertyGridItem* gridRow(Property& prop, int id) {
    for (ui::controls::PropertyGridItem& item : prop.grid()->rows)
      if (item.id == id) return &item;
    return nullptr;
  }
  // Picks the kind in the new auto-trade's kind row, as the grid's choice does; the rows follow.
  static bool chooseKind(Property& prop, int32_t type) {
    const auto& kinds = panes::settings::autotradeKindChoices();
    ui::controls::PropertyGridItem* kind = gridRow(prop, panes::settings::kRowKind);
    if (kind == nullptr) return false;
    for (std::size_t k = 0; k < kinds.size(); ++k)
      if (kinds[k].type == type) kind->choiceIndex = static_cast<int32_t>(k);
    prop.grid()->onChange(prop.grid());
    // The kind's own rows, made once the grid's change is over.
    return until([&] {
      const bool formula = gridRow(prop, panes::settings::kRowFormulaName) != nullptr;
      const bool kama = gridRow(prop, panes::settings::kRowKamaN1) != nullptr;
      return prop.record().type == type && formula == (type == 1) && kama == (type == 4 || type == 36);
    });
  }
  // The made auto-trade's id once its 700 has answered; 0 when it did not.
  static int64_t madeId(Property& prop) {
    if (!until([&] { return !prop.creating(); })) return 0;
    return prop.record().id;
  }
  static int32_t tableRow(const CDockingCTPAutotradeWnd& list, int64_t id) {
    const std::vector<AutotradeRow> rows = list.rows();
    for (std::size_t k = 0; k < rows.size(); ++k)
      if (rows[k].id == id) return static_cast<int32_t>(k + 1);
    return 0;
  }
  // The list's right-click menu on the auto-trade's row once the list shows it, its item chosen.
  static bool chooseInListMenu(CDockingCTPAutotradeWnd& list, int64_t id, int command) {
    if (!until([&] { return loaded(&list) && tableRow(list, id) != 0; })) return false;
    list.onCellRightClick(&list.table(), tableRow(list, id), 1);
    return popup_menu_test::clickOpenMenuItem(command);
  }
  // The back end lists the auto-trade (reloaded until it does, or no longer does when `listed` is false).
  static bool backEndLists(CDockingCTPAutotradeWnd& list, int64_t id, bool listed = true) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      list.reload();
      if (!until([&] { return loaded(&list); })) return false;
      if (rowOf(&list, id).has_value() == listed) return true;
    }
    return false;
  }
  static std::string lastNotice() {
    const tillerbay::UiNotice* n = CMainFrame::instance()->lastNotice();
    return n != nullptr ? std::string(acpToUtf8(n->text)) : std::string();
  }
  static ui::controls::CPopupConfirmWnd* openQuestion() {
    return dynamic_cast<ui::controls::CPopupConfirmWnd*>(platform::ui::Window::fromHandle(platform::ui::GetActiveWindow()));
  }
  static bool press(ui::controls::CPopupConfirmWnd& popup, int button) {
    const platform::ui::HWND h = popup.hwnd();
    platform::ui::PostMessage(popup.roundButtons[button].hwnd(), platform::ui::WM_LBUTTONDOWN, 0, platform::ui::MAKELPARAM(10, 10));
    platform::ui::PostMessage(popup.roundButtons[button].hwnd(), platform::ui::WM_LBUTTONUP, 0, platform::ui::MAKELPARAM(10, 10));
    return until([&] { return !platform::ui::IsWindow(h); });
  }
};

TEST_F(TraderWeekAutoTrades, EveryKindIsOfferedAFormulaOneMadeFromTheChartRunsAndIsDeletedFromTheList) {
  ASSERT_TRUE(start());
  CDockingCTPAutotradeWnd* list = nullptr;
  panes::chart::CDockingContractChartWnd* chart = nullptr;
  ASSERT_NO_FATAL_FAILURE(openListAndChart("rb2410", list, chart));
  ASSERT_TRUE(panes::chart::createStrategyFromChart(*chart));

  // The chart's "新建" offers both; its "算法交易" opens the property pane with a new auto-trade.
  panes::chart::showNewMenu(*chart, platform::gfx::RectF{10, 10, 40, 30});
  const ui::controls::CPopupMenuWnd* menu = ui::controls::CPopupMenuWnd::currentMenu;
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->items.size(), 2u);
  EXPECT_EQ(acpToUtf8(menu->items[0].text), std::string("策略"));
  EXPECT_EQ(acpToUtf8(menu->items[1].text), std::string("算法交易"));
  ASSERT_TRUE(popup_menu_test::clickOpenMenuItem(menu->items[1].id));
  Property* prop = propertyPane();
  ASSERT_NE(prop, nullptr);
  ASSERT_TRUE(prop->isNew());
  EXPECT_EQ(prop->title(), u"新建算法交易");
  EXPECT_STREQ(prop->record().contract, "rb2410");
  EXPECT_STREQ(prop->record().accountId, kPaperAccountId);
  const ui::controls::PropertyGridItem* kinds = gridRow(*prop, panes::settings::kRowKind);
  ASSERT_NE(kinds, nullptr) << "a new auto-trade has its kind chosen";
  // It starts with the lots a stored auto-trade starts with (0 lots are refused when saved).
  EXPECT_EQ(gridRow(*prop, panes::settings::kRowLongLots)->intValue, 1);
  EXPECT_EQ(gridRow(*prop, panes::settings::kRowShortLots)->intValue, 1);
  const std::vector<std::string> offered = [&] {
    std::vector<std::string> out;
    for (const std::string& c : kinds->choices) out.push_back(acpToUtf8(c.c_str()));
    return out;
  }();
  EXPECT_EQ(offered, (std::vector<std::string>{"公式交易", "逐笔自适应均线(TickKamaEma)", "价差做市",
                                               "双均线通道(kama) (已封存, 不能启用)", "平滑线交叉(PHISMOOTH) (已封存, 不能启用)",
                                               "做市 (已封存, 不能启用)", "CheapOption (已封存, 不能启用)",
                                               "PatternChannel (已封存, 不能启用)"}));

  // The adaptive average's own rows come with its kind, the formula's with the formula kind.
  ASSERT_TRUE(chooseKind(*prop, 36));
  EXPECT_NE(gridRow(*prop, panes::settings::kRowKamaN1), nullptr);
  EXPECT_EQ(gridRow(*prop, panes::settings::kRowFormulaName), nullptr);
  // A spread maker is made on its combination's chart: refused here, nothing sent.
  ASSERT_TRUE(chooseKind(*prop, 37));
  prop->saveOptions();
  EXPECT_FALSE(prop->creating());
  EXPECT_EQ(prop->sends(), 0);
  if (ui::controls::CPopupConfirmWnd* told = openQuestion()) {
    EXPECT_NE(told->text.find(utf8ToAcpString("新增价差做市挡位")), std::string::npos);
    ASSERT_TRUE(press(*told, 0));
  }

  // A formula auto-trade: saved, it is made (700) with its options (737, 736) and listed at once.
  ASSERT_TRUE(chooseKind(*prop, 1));
  ASSERT_NE(gridRow(*prop, panes::settings::kRowFormulaName), nullptr);
  gridRow(*prop, panes::settings::kRowFormulaName)->setValue("MA");
  gridRow(*prop, panes::settings::kRowLongLots)->intValue = 2;
  prop->editor().document().setText(u"ENTERLONG:C>O; EXITLONG:C<O; ENTERSHORT:C<O; EXITSHORT:C>O;");
  prop->saveOptions();
  const int64_t id = madeId(*prop);
  ASSERT_GT(id, 0) << lastNotice();
  EXPECT_FALSE(prop->isNew());
  EXPECT_EQ(prop->sends(), 1);
  ASSERT_TRUE(rowOf(list, id).has_value()) << "the list shows the new auto-trade";
  auto stored = [&] {
    const auto row = rowOf(list, id);
    return row && row->type == 1 && row->longInitPosition == 2 && row->shortInitPosition == 1 &&
           panes::settings::autotradeIndicatorName(*row) == "MA";
  };
  for (int attempt = 0; attempt < 100 && !stored(); ++attempt) {
    list->reload();
    ASSERT_TRUE(until([&] { return loaded(list); }));
  }
  ASSERT_TRUE(stored()) << "the back end keeps the kind and the options";

  // Started and stopped from the list's menu.
  ASSERT_TRUE(chooseInListMenu(*list, id, CDockingCTPAutotradeWnd::kMenuStart));
  ASSERT_TRUE(until([&] {
    const std::string st = statusOf(list, id);
    return loaded(list) && (st == "正常" || st == "观察");
  })) << statusOf(list, id) << " " << lastNotice();
  ASSERT_TRUE(chooseInListMenu(*list, id, CDockingCTPAutotradeWnd::kMenuStop));
  ASSERT_TRUE(until([&] { return loaded(list) && statusOf(list, id) == "挂起"; })) << statusOf(list, id);

  // Deleted from the menu once the question is answered "是": archived, then gone from the back end.
  ASSERT_TRUE(chooseInListMenu(*list, id, CDockingCTPAutotradeWnd::kMenuDelete));
  ui::controls::CPopupConfirmWnd* question = openQuestion();
  ASSERT_NE(question, nullptr);
  ASSERT_EQ(question->buttons.size(), 2u);
  ASSERT_TRUE(press(*question, 0));
  ASSERT_TRUE(until([&] { return !rowOf(list, id).has_value(); })) << lastNotice();
  list->onHeaderButton(1);  // "关闭": the back end removes the row through its database writer
  EXPECT_TRUE(backEndLists(*list, id, false)) << "the back end no longer lists it, not even as archived";
}

TEST_F(TraderWeekAutoTrades, TheListMakesOneForItsChartAndASealedKindIsRefusedWhenStarted) {
  ASSERT_TRUE(start());
  CDockingCTPAutotradeWnd* list = nullptr;
  panes::chart::CDockingContractChartWnd* chart = nullptr;
  ASSERT_NO_FATAL_FAILURE(openListAndChart("hc2410", list, chart));

  // The list's menu, away from any row, offers the new auto-trade only.
  list->onCellRightClick(&list->table(), 0, 0);
  ASSERT_NE(ui::controls::CPopupMenuWnd::currentMenu, nullptr);
  EXPECT_EQ(ui::controls::CPopupMenuWnd::currentMenu->items.size(), 1u);
  ASSERT_TRUE(popup_menu_test::clickOpenMenuItem(CDockingCTPAutotradeWnd::kMenuNew));
  Property* prop = propertyPane();
  ASSERT_NE(prop, nullptr);
  ASSERT_TRUE(prop->isNew());
  EXPECT_STREQ(prop->record().contract, "hc2410") << "the chart's contract";

  // The two-average channel is made and kept, but the back end refuses to switch it on.
  ASSERT_TRUE(chooseKind(*prop, 4));
  EXPECT_NE(gridRow(*prop, panes::settings::kRowKamaPower2), nullptr);
  prop->saveOptions();
  const int64_t id = madeId(*prop);
  ASSERT_GT(id, 0) << lastNotice();
  ASSERT_TRUE(backEndLists(*list, id));
  EXPECT_EQ(rowOf(list, id)->type, 4);
  ASSERT_TRUE(chooseInListMenu(*list, id, CDockingCTPAutotradeWnd::kMenuStart));
  ASSERT_TRUE(until([&] { return lastNotice().find("已封存") != std::string::npos; })) << lastNotice();
  list->reload();
  ASSERT_TRUE(until([&] { return loaded(list); }));
  EXPECT_EQ(statusOf(list, id), "挂起");
}

}  // namespace
}  // namespace program_wiring_test
