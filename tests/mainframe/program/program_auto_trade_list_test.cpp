// The auto-trade panes in the workstation as the program wires it, on the paper CTP: a formula
// auto-trade made on the paper account (700) is listed, edited in the property pane (737, 736),
// started, opened in the linked DOM pane by a click (702), stopped, archived (listed under "关闭"
// then) and deleted, each step read back from the back end's own lists and pushes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/signed_in_user.h"
#include "mainframe/frame_messages.h"
#include "backend/account_lifecycle.h"
#include "mainframe/pane_openers.h"
#include "contract/zr_contract.h"
#include "panes/settings/autotrade/autotrade_list_pane.h"
#include "panes/settings/autotrade/autotrade_log_pane.h"
#include "panes/settings/autotrade/autotrade_property_pane.h"
#include "ui/controls/popups/property_grid_wnd.h"
#include "platform/os/code_page.h"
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

std::optional<AutotradeRow> rowOf(const CDockingCTPAutotradeWnd* p, int64_t id) {
  for (const AutotradeRow& r : p->rows())
    if (r.id == id) return r;
  return std::nullopt;
}

std::string statusOf(const CDockingCTPAutotradeWnd* p, int64_t id) {
  const auto row = rowOf(p, id);
  return row ? platform::os::gbkToUtf8(p->cellText(*row, CDockingCTPAutotradeWnd::kStatus)) : std::string("(none)");
}

// A load of the pane's filter has come back whole.
bool loaded(const CDockingCTPAutotradeWnd* p) { return p->answersTaken() >= 1 && !p->loadInFlight(); }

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

}  // namespace
}  // namespace program_wiring_test
