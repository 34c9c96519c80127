// The settlement statement pane on the real back end with the paper CTP, in this process: the paper
// account's statement of a day comes back in pieces through the worker and the stream, joins in the
// pane, and "保存" writes it byte for byte; a second pane's queries of the account leave the first
// pane's finished statement as it was; the broker notices, a query the paper broker does not take,
// say that the query failed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/code_page.h"
#include "paper_front_end.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_records.h"
#include "paperctp/paper_row_converters.h"
#include "paperctp/paper_texts.h"
#include "panes/trading/statements/notice_pane.h"
#include "panes/trading/statements/settlement_pane.h"
#include "platform/os/code_page.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing.h"
#include "settings_ui_fixture.h"

namespace {

using namespace settings_ui_test;
using panes::trading::CDockingCTPSettlementWnd;
using platform::ui::testing::OutputPath;
using platform::ui::testing::PumpUntil;

class SettlementPanePaperTest : public SettingsUiTest {
 protected:
  void TearDown() override {
    SetDialogTestResponder(nullptr);
    SettingsUiTest::TearDown();
  }
};

TEST_F(SettlementPanePaperTest, ThePaperAccountsStatementComesInPiecesAndSavesByteForByte) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(front.boot(29751, 29752));
  QKClientProxy* proxy = front.proxy.get();
  std::string text;
  int32_t code = 0;
  ASSERT_TRUE(proxy->StartAccount(kPaperAccountId, &text, &code)) << text;
  ASSERT_TRUE(PumpUntil([&] {
    front.drainUi();
    return proxy->isAccountLoggedIn(kPaperAccountId);
  }, 30000));

  // A statement of the day longer than one piece, with both kinds of line end and GBK text.
  std::string statement;
  while (statement.size() < 8065) statement += utf8ToAcpString("资金状况 币种: 人民币 期初结存 1000000.00\r\n");
  statement.resize(8065);
  statement.back() = '\n';
  paperCTP::SettlementData row;
  row.BrokerID = "9999";
  row.InvestorID = "PAPERCTP";
  row.SettlementContent = paperCTP::base64Encode(statement.data(), static_cast<int>(statement.size()));
  row.TradingDay = "20240229";
  const paperCTP::ReplaceStatement stored = paperCTP::makeSettlementDataReplace(row);
  ASSERT_TRUE(paperCTP::paperStore().Insert(stored.sql, stored.values));

  panes::trading::registerSettlementPaneType();
  auto& host = top(RECT{0, 0, 640, 300});
  auto* p = static_cast<CDockingCTPSettlementWnd*>(
      createPaneByType(panes::trading::kSettlementPaneType, u"settlement", 1041, host.hwnd()));
  ASSERT_NE(p, nullptr);
  MoveWindow(p->hwnd(), 0, 0, 640, 300, false);
  ShowWindow(p->hwnd(), SW_SHOW);
  ASSERT_EQ(p->accounts().selectedId(), kPaperAccountId);
  SYSTEMTIME day;
  day.wYear = 2024;
  day.wMonth = 2;
  day.wDay = 29;
  SendMessage(p->dateControl(), DTM_SETSYSTEMTIME, static_cast<WPARAM>(GDT_VALID), reinterpret_cast<LPARAM>(&day));

  SendMessage(p->queryButton().hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(5, 5));
  SendMessage(p->queryButton().hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  ASSERT_TRUE(PumpUntil([&] {
    front.drainUi();
    return p->assembly().expected() == 0 && p->assembly().text().size() == statement.size();
  }, 60000)) << "joined " << p->assembly().text().size() << " bytes";
  EXPECT_EQ(p->chunksTaken(), 2u) << "8065 bytes come as 8064 and 1";
  EXPECT_EQ(p->assembly().text(), statement);

  const std::filesystem::path file = std::filesystem::path(OutputPath("settlement_paper.txt"));
  std::string asked;
  SetDialogTestResponder([&](std::u16string_view q) -> std::optional<std::u16string> {
    asked = platform::os::utf16ToUtf8(q);
    return file.u16string();
  });
  p->save();
  EXPECT_EQ(asked, "save:结算单_PAPERCTP_20240229.txt");
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), statement);
  in.close();
  std::filesystem::remove(file);

  // A second pane asks for the same day, then for a day without a statement: the worker's pieces
  // reach both panes, and the first keeps its finished statement as it was.
  auto* second = static_cast<CDockingCTPSettlementWnd*>(
      createPaneByType(panes::trading::kSettlementPaneType, u"settlement2", 1042, host.hwnd()));
  ASSERT_NE(second, nullptr);
  MoveWindow(second->hwnd(), 0, 0, 640, 300, false);
  ShowWindow(second->hwnd(), SW_SHOW);
  SendMessage(second->dateControl(), DTM_SETSYSTEMTIME, static_cast<WPARAM>(GDT_VALID), reinterpret_cast<LPARAM>(&day));
  const auto queryOn = [&](CDockingCTPSettlementWnd* pane, uint64_t firstPaneChunks) {
    SendMessage(pane->queryButton().hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(5, 5));
    SendMessage(pane->queryButton().hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    return PumpUntil([&] {
      front.drainUi();
      return p->chunksTaken() >= firstPaneChunks;
    }, 60000);
  };
  ASSERT_TRUE(queryOn(second, p->chunksTaken() + 2));
  EXPECT_TRUE(second->assembly().complete());
  EXPECT_EQ(second->assembly().text(), statement);
  EXPECT_EQ(p->assembly().text(), statement) << "the second pane's series is not appended to the first's statement";
  day.wDay = 28;
  SendMessage(second->dateControl(), DTM_SETSYSTEMTIME, static_cast<WPARAM>(GDT_VALID), reinterpret_cast<LPARAM>(&day));
  ASSERT_TRUE(queryOn(second, p->chunksTaken() + 1));
  EXPECT_EQ(platform::os::utf16ToGbk(GetWindowText(second->textView())), utf8ToAcpString("未取到结算单(该交易日无数据)"));
  EXPECT_EQ(p->assembly().text(), statement);
  EXPECT_TRUE(p->saveButton().enabled);
  DestroyWindow(second->hwnd());
  DestroyWindow(p->hwnd());

  // The paper broker publishes no notices: the back end's answer of none ends the query.
  panes::trading::registerNoticePaneTypes();
  auto* notices = static_cast<panes::trading::CDockingNoticeWnd*>(
      createPaneByType(panes::trading::kBrokerNoticePaneType, u"notices", 1064, host.hwnd()));
  ASSERT_NE(notices, nullptr);
  MoveWindow(notices->hwnd(), 0, 0, 520, 280, false);
  ShowWindow(notices->hwnd(), SW_SHOW);
  SendMessage(notices->queryButton().hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(5, 5));
  SendMessage(notices->queryButton().hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  ASSERT_TRUE(PumpUntil([&] {
    front.drainUi();
    return notices->chunksTaken() > 0 && notices->answersTaken() > 0;
  }, 60000));
  // The paper broker publishes no notices: it answers so, and the pane says there is none.
  EXPECT_EQ(platform::os::utf16ToGbk(GetWindowText(notices->textView())), utf8ToAcpString("无经纪商通知"));
  EXPECT_EQ(notices->counterText(), "0/0");
  DestroyWindow(notices->hwnd());
}

}  // namespace
