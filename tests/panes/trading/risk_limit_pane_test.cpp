// The risk limit pane offscreen, on a proxy whose 820, 821 and 822 answers the test scripts: the
// default row first (the worker's built-in values while none is stored), limits edited in place
// (negative typed as 0, an unchanged value sending nothing, a refused store put back with a notice),
// contracts added through the picker as copies of the default row, deletes asked first and refused
// for the default row, a cut-short list noticed; the pictures at 1.0 and 1.5.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/command_result_notice.h"
#include "core/code_page.h"
#include "panes/trading/risklimits/contract_picker_hook.h"
#include "panes/trading/risklimits/risk_limit_pane.h"
#include "panes/trading/risklimits/risk_limit_rows.h"
#include "platform/ui/input.h"
#include "trading_pane_fixture.h"
#include "ui/controls/popups/confirm_wnd.h"

namespace {

using namespace trading_pane_test;
using panes::trading::CDockingRiskLimitWnd;
using panes::trading::RiskLimitRows;

// The values follow the order of the pane's columns: orders, cancels, trades, FAK cancels and
// message volume.
ContractLimitSetting limits(const char* contract, int32_t orders, int32_t cancels, int32_t trades, int32_t fak,
                            int32_t volume) {
  ContractLimitSetting r{};
  std::snprintf(r.contract, sizeof r.contract, "%s", contract);
  r.order_limit = orders;
  r.cancel_limit = cancels;
  r.filled_limit = trades;
  r.cancel_fak_limit = fak;
  r.info_limit = volume;
  return r;
}

// Writes a row as name:orders,cancels,trades,FAK cancels,volume, marks it when the back end does
// not hold it, and ends it with a space, so one string comparison covers order, values and stored
// state.
std::string shown(const RiskLimitRows& rows) {
  std::string out;
  for (std::size_t i = 0; i < rows.rows.size(); ++i) {
    const ContractLimitSetting& r = rows.rows[i];
    out += panes::trading::limitContract(r) + ":" + std::to_string(r.order_limit) + "," + std::to_string(r.cancel_limit) +
           "," + std::to_string(r.filled_limit) + "," + std::to_string(r.cancel_fak_limit) + "," +
           std::to_string(r.info_limit) + (rows.stored[i] ? "" : "(unstored)") + " ";
  }
  return out;
}

TEST(RiskLimitRowsTest, TheDefaultRowLeadsAndTypedLimitsNeverGoBelowZero) {
  // With nothing stored the list is not empty: the built-in default row stands alone, marked as
  // unstored.
  EXPECT_EQ(shown(panes::trading::arrangeLimitRows({})), "default:0,0,0,380,3800(unstored) ");
  // The default row comes second in the input and first in the result. The others keep their
  // order, so rb2410 stays ahead of au2412.
  EXPECT_EQ(shown(panes::trading::arrangeLimitRows({limits("rb2410", 5, 4, 3, 2, 100), limits("default", 9, 9, 9, 9, 900),
                                                     limits("au2412", 1, 1, 1, 1, 10)})),
            "default:9,9,9,9,900 rb2410:5,4,3,2,100 au2412:1,1,1,1,10 ");
  // Text without a number and negative numbers give 0, and a number too large for 32 bits stops at
  // 2147483647 instead of wrapping round.
  const struct {
    const char* text;
    int32_t value;
  } typed[] = {{"-5", 0}, {"", 0}, {"abc", 0}, {"12", 12}, {"0", 0}, {"99999999999", 2147483647}};
  for (const auto& t : typed) EXPECT_EQ(panes::trading::parseLimitText(t.text), t.value) << t.text;
  EXPECT_EQ(panes::trading::parseLimitText(nullptr), 0);

  // No default row among the stored ones, so the copy made below takes the built-in values 380 and
  // 3800.
  const RiskLimitRows rows = panes::trading::arrangeLimitRows({limits("rb2410", 5, 4, 3, 2, 100)});
  // An empty code, the default row's own name and a contract already listed are refused.
  const struct {
    const char* code;
    bool allowed;
  } adds[] = {{"", false}, {"default", false}, {"rb2410", false}, {"au2412", true}};
  for (const auto& a : adds) EXPECT_EQ(panes::trading::mayAddLimitContract(a.code, rows), a.allowed) << a.code;
  // A name of 40 characters is cut to 31 and still reads back as proper text.
  const ContractLimitSetting added = panes::trading::limitRowFor(std::string(40, 'x'), rows);
  EXPECT_EQ(panes::trading::limitContract(added), std::string(31, 'x'));
  EXPECT_EQ(added.info_limit, 3800) << "a new row copies the default row's limits";
  EXPECT_EQ(added.cancel_fak_limit, 380);
}

class RiskLimitPaneTest : public TradingPaneTest {
 protected:
  void SetUp() override {
    TradingPaneTest::SetUp();
    panes::trading::registerRiskLimitPaneType();
    // Kept for TearDown, since the replacement below writes to this fixture.
    kept_ = noticeServices();
    NoticeServices capture = kept_;
    capture.postToMainWindow = [this](std::unique_ptr<UiNotice>& n) {
      // Converted to UTF-8, so that tests can compare the notices with their literals.
      notices_.push_back(acpToUtf8(n->text));
      n.reset();
      return true;
    };
    installNoticeServices(capture);
    // The picker opens nothing: it records what it was asked for as "account/mask" and keeps the
    // callback for the test to call.
    panes::trading::installContractPicker(
        [this](ui::docking::CDockingWndZRBase*, const std::string& account, int mask, bool, panes::trading::ContractPicked cb) {
          pickerAsked_ = account + "/" + std::to_string(mask);
          picked_ = std::move(cb);
        });
    command_->responder = [this](const QKCommand& c) {
      // The same lock guards the scripted answers, which tests change while a pane is open.
      std::lock_guard<std::mutex> guard(lock_);
      // The command's volume tells where the page starts: 0 asks for the first rows, anything else
      // for a later page.
      if (c.code == 820) return c.volume == 0 ? listAnswer_ : laterPage_;
      if (c.code == 821) {
        ContractLimitSetting s;
        // Copied out of the raw payload bytes instead of being read through a cast pointer, which
        // would need the right alignment.
        std::memcpy(&s, c.payload, sizeof s);
        // Recorded before the result is chosen, so a refused store counts here as well.
        stores_.push_back(s);
        return proxy_test::AnsweringCommandTransport::response(storeResult_);
      }
      // The payload of a delete is the contract's name. It is only recorded: the scripted list
      // stays as it is until a test calls answerRows again.
      if (c.code == 822) deletes_.push_back(reinterpret_cast<const char*>(c.payload));
      return proxy_test::AnsweringCommandTransport::response(0);
    };
  }
  void TearDown() override {
    // The picker and the notice callback both point at this fixture, so they are taken out before
    // it goes.
    panes::trading::installContractPicker({});
    installNoticeServices(kept_);
    TradingPaneTest::TearDown();
  }
  // A total of -1 means that the rows given are the whole list. A larger total makes the back end
  // promise more rows than it will ever send.
  void answerRows(const std::vector<ContractLimitSetting>& rows, int32_t total = -1) {
    std::vector<unsigned char> body(24 + sizeof(ContractLimitSetting) * rows.size());
    const int32_t n = static_cast<int32_t>(rows.size());
    // The row count of this page and the total of the list stand side by side; the pane can tell
    // from them whether to ask for a later page.
    const int32_t header[6] = {24, static_cast<int32_t>(sizeof(ContractLimitSetting)), n, total < 0 ? n : total, 0, 0};
    std::memcpy(body.data(), header, sizeof header);
    if (!rows.empty()) std::memcpy(body.data() + 24, rows.data(), sizeof(ContractLimitSetting) * rows.size());
    // Held only while the finished answers are put in place, so both pages change together for the
    // responder.
    std::lock_guard<std::mutex> guard(lock_);
    listAnswer_ = proxy_test::AnsweringCommandTransport::response(0, "", body.data(), static_cast<int32_t>(body.size()));
    // A page past the scripted rows is empty: a total above them is a list cut short.
    laterPage_ = proxy_test::AnsweringCommandTransport::rowsResponse(static_cast<int32_t>(sizeof(ContractLimitSetting)), 0,
                                                                     total < 0 ? n : total, n);
  }
  std::size_t count(uint16_t code) {
    std::size_t n = 0;
    for (uint16_t c : command_->codes()) n += c == code ? 1 : 0;
    return n;
  }
  // awaitList must be false when no account is logged in, as no list is asked for then and the
  // wait would run to its limit. A failed wait is only an EXPECT, because ASSERT cannot be used in
  // a function that returns a value.
  CDockingRiskLimitWnd* open(bool awaitList, RECT r = RECT{0, 0, 560, 240}) {
    auto* p = make<CDockingRiskLimitWnd>(panes::trading::kRiskLimitPaneType, r);
    if (p != nullptr && awaitList) {
      EXPECT_TRUE(PumpUntil([&] { return p->listsTaken() > 0; }, 30000));
    }
    return p;
  }
  // Commits a typed limit and waits for the store's answer when one is sent.
  void type(CDockingRiskLimitWnd* p, int row, int column, const char* text, bool sends) {
    // Read before the edit is committed, so that an answer arriving early still counts as new.
    const uint64_t before = p->storesTaken();
    p->commitCellEdit(&p->table(), row, column, text);
    if (sends) {
      ASSERT_TRUE(PumpUntil([&] { return p->storesTaken() > before; }, 30000));
    }
  }
  // Returns a copy made under the lock, so the caller can look at it while the responder goes on
  // recording.
  std::vector<ContractLimitSetting> stores() {
    std::lock_guard<std::mutex> guard(lock_);
    return stores_;
  }

  std::mutex lock_;
  // Until a test calls answerRows, list requests are answered with result 1 and not with an empty
  // list.
  QKResponse listAnswer_ = proxy_test::AnsweringCommandTransport::response(1);
  QKResponse laterPage_ = proxy_test::AnsweringCommandTransport::response(1);
  // The result of the next stores; anything but 0 makes the back end refuse them.
  int32_t storeResult_ = 0;
  std::vector<ContractLimitSetting> stores_;
  std::vector<std::string> deletes_;
  std::vector<std::string> notices_;
  NoticeServices kept_;
  std::string pickerAsked_;
  panes::trading::ContractPicked picked_;
};

TEST_F(RiskLimitPaneTest, WithoutAnAccountOnlyTheBuiltInDefaultShowsAndNothingIsSent) {
  // No account is logged in, so there is no list to wait for.
  CDockingRiskLimitWnd* p = open(false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(acpToUtf8(p->accounts().selector.placeholder.c_str()), std::string("(无已登录账户)"));
  EXPECT_EQ(shown(p->rows()), "default:0,0,0,380,3800(unstored) ");
  EXPECT_EQ(command_->codes().size(), 0u);
  p->pressButton(CDockingRiskLimitWnd::kAdd);
  EXPECT_EQ(p->refusals(), 1u) << "no account: add refused";
  // The refusal comes before the picker: it was never asked.
  EXPECT_EQ(pickerAsked_, "");

  // A saved account that is not logged in is named " (未登录)" and not queried.
  logIn("B2");
  // The saved account differs from the one logged in, which shows that the pane keeps Z9 instead
  // of moving on to B2.
  Json::Value state;
  state["riskLimits"]["accountId"] = "Z9";
  p->loadState(state);
  EXPECT_EQ(p->currentAccount(), "Z9");
  EXPECT_EQ(acpToUtf8(p->accounts().selector.placeholder.c_str()), std::string("Z9 (未登录)"));
  // Z9 is no entry of the selector, so nothing is selected and the name appears as the placeholder
  // text.
  EXPECT_EQ(p->accounts().selector.selectedIndex, -1);
  EXPECT_EQ(count(820), 0u);
}

TEST_F(RiskLimitPaneTest, ToolTipsNameTheButtonsAndTheSelectorOnly) {
  CDockingRiskLimitWnd* p = open(false);
  ASSERT_NE(p, nullptr);
  // Points are worked out from the pane's own rectangles, so they follow a change in the layout of
  // the buttons.
  const auto centre = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  const struct {
    POINT at;
    const char16_t* tip;
  } cases[] = {
      {centre(p->buttonRect(CDockingRiskLimitWnd::kRefresh)), u"刷新"},
      {centre(p->buttonRect(CDockingRiskLimitWnd::kAdd)), u"添加合约限额"},
      {centre(p->buttonRect(CDockingRiskLimitWnd::kDelete)), u"删除选中合约限额"},
      {centre(p->accounts().selector.rect), u"切换操作账户"},
      {POINT{p->buttonRect(CDockingRiskLimitWnd::kDelete).right + 40, 5}, u""},
      {POINT{20, 150}, u""},  // over the table
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at.x << "," << c.at.y);
    EXPECT_EQ(p->tipAt(c.at), c.tip);
  }
  ui::controls::ZRSelfDrawToolTipManager* tips = ui::controls::currentToolTipManager();
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(tips->owner, p->hwnd()) << "the pane's own manager answers its mouse moves";
  // The manager's own provider gives the same text as tipAt, so the pane's tips do reach the
  // manager.
  EXPECT_EQ(tips->tipProvider(cases[0].at), u"刷新");
}

TEST_F(RiskLimitPaneTest, EditsStoreTheWholeRowAndARefusedStoreIsPutBack) {
  logIn("A1");
  // No default row is scripted, so the built-in one leads and rb2410 is rows[1], which is row 2 in
  // the table.
  answerRows({limits("rb2410", 7, 4, 3, 2, 100)});
  CDockingRiskLimitWnd* p = open(true);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->currentAccount(), "A1");
  EXPECT_EQ(shown(p->rows()), "default:0,0,0,380,3800(unstored) rb2410:7,4,3,2,100 ");

  // Column 1 is the order limit. It was 7, so the 0 that "-5" turns into is a real change and is
  // sent.
  ASSERT_NO_FATAL_FAILURE(type(p, 2, 1, "-5", true));
  ASSERT_EQ(stores().size(), 1u);
  EXPECT_EQ(panes::trading::limitContract(stores()[0]), "rb2410");
  EXPECT_EQ(stores()[0].order_limit, 0) << "-5 is stored as 0";
  EXPECT_EQ(stores()[0].info_limit, 100) << "the whole row goes";
  // The cell holds 0 since the last edit, so typing "0" changes nothing and there is no answer to
  // wait for.
  ASSERT_NO_FATAL_FAILURE(type(p, 2, 1, "0", false));
  EXPECT_EQ(stores().size(), 1u) << "the value the cell holds sends nothing";

  // The built-in default row, once saved, is stored under "default".
  ASSERT_NO_FATAL_FAILURE(type(p, 1, 5, "4000", true));
  EXPECT_EQ(panes::trading::limitContract(stores().back()), "default");
  // The default row has lost its "(unstored)" mark, and rb2410 keeps the 0 stored before.
  EXPECT_EQ(shown(p->rows()), "default:0,0,0,380,4000 rb2410:0,4,3,2,100 ");

  {
    std::lock_guard<std::mutex> guard(lock_);
    storeResult_ = 5;
  }
  // Column 3 is filled_limit. The wait also ends for a refused store, because the pane counts the
  // answer whatever its result.
  ASSERT_NO_FATAL_FAILURE(type(p, 2, 3, "9", true));
  EXPECT_EQ(p->rows().rows[1].filled_limit, 3) << "a refused store puts the old value back";
  ASSERT_EQ(notices_.size(), 1u);
  // The notice names the contract and the value put back, 3, not the 9 that was typed.
  EXPECT_EQ(notices_[0], "委托风控: rb2410 保存失败, 已回退为 3");
}

TEST_F(RiskLimitPaneTest, PickedContractsCopyTheDefaultRowAndDeletesAreAskedFirst) {
  logIn("A1");
  answerRows({limits("default", 6, 5, 4, 3, 2000), limits("rb2410", 7, 4, 3, 2, 100)});
  CDockingRiskLimitWnd* p = open(true);
  ASSERT_NE(p, nullptr);

  p->pressButton(CDockingRiskLimitWnd::kAdd);
  EXPECT_EQ(pickerAsked_, "A1/6");
  ASSERT_TRUE(picked_);
  const uint64_t before = p->storesTaken();
  // The callback is called as the picker would after a choice; the pane then stores a copy of the
  // default row under the new name.
  picked_(std::make_unique<tillerbay::ZRContract>("au2412", 0), "A1");
  ASSERT_TRUE(PumpUntil([&] { return p->storesTaken() > before; }, 30000));
  // The new row goes to the end with the default row's 6,5,4,3,2000 and carries no mark, since the
  // store was accepted.
  EXPECT_EQ(shown(p->rows()), "default:6,5,4,3,2000 rb2410:7,4,3,2,100 au2412:6,5,4,3,2000 ");
  EXPECT_EQ(p->selectedRow(), 2);
  const uint64_t refusedBefore = p->refusals();
  // The kept callback can be called again, and each call is checked anew: au2412 is refused now
  // because the first call added it.
  for (const char* code : {"au2412", "default", ""}) picked_(std::make_unique<tillerbay::ZRContract>(code, 0), "A1");
  EXPECT_EQ(p->refusals(), refusedBefore + 3) << "a listed, the default or an empty code adds nothing";
  // A callback without a contract is counted as a refusal too.
  picked_(nullptr, "A1");
  EXPECT_EQ(p->refusals(), refusedBefore + 4);

  // A failed add adds no row and says so.
  {
    std::lock_guard<std::mutex> guard(lock_);
    storeResult_ = 3;
  }
  const uint64_t storesBefore = p->storesTaken();
  picked_(std::make_unique<tillerbay::ZRContract>("cu2409", 0), "A1");
  ASSERT_TRUE(PumpUntil([&] { return p->storesTaken() > storesBefore; }, 30000));
  // Still the default row, rb2410 and au2412: cu2409 is not shown, as the back end did not take
  // it.
  EXPECT_EQ(p->rows().rows.size(), 3u);
  ASSERT_FALSE(notices_.empty());
  EXPECT_EQ(notices_.back(), "委托风控: 添加 cu2409 失败, 未写入后端");

  // Rows count from 0 here, so 0 is the default row and 1 is rb2410.
  p->selectRow(0);
  EXPECT_EQ(p->askDelete(), nullptr) << "the default row is not deleted";
  p->selectRow(1);
  ui::controls::CPopupConfirmWnd* confirm = p->askDelete();
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(acpToUtf8(confirm->text.c_str()), std::string("删除 rb2410 的委托风控?"));
  // Scripted before the answer is given, since the responder does not take the deleted row out of
  // its list by itself. The list that follows the delete must already find the new rows.
  answerRows({limits("default", 6, 5, 4, 3, 2000)});
  const uint64_t lists = p->listsTaken();
  // The delete is sent by this result, 2, and not by askDelete, which only shows the question.
  confirm->onResult(2);
  DestroyWindow(confirm->hwnd());
  ASSERT_TRUE(PumpUntil([&] { return p->listsTaken() > lists; }, 30000));
  EXPECT_EQ(deletes_, std::vector<std::string>{"rb2410"});
  EXPECT_EQ(shown(p->rows()), "default:6,5,4,3,2000 ") << "the rows come back from the back end";
}

TEST_F(RiskLimitPaneTest, ACutShortListShowsWhatCameAndSaysHowMany) {
  logIn("A1");
  // The first page promises 300 rows and brings two; the page after it is empty, so the list ends
  // short of its total.
  answerRows({limits("rb2410", 1, 1, 1, 1, 10), limits("au2412", 2, 2, 2, 2, 20)}, 300);
  CDockingRiskLimitWnd* p = open(true);
  ASSERT_NE(p, nullptr);
  // Two rows from the back end and the built-in default. The notice below speaks of 2, as it
  // counts the rows received and not the default row added in front.
  EXPECT_EQ(p->rows().rows.size(), 3u);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0], "委托风控: 服务端限额行数超容量被截断, 当前只显示 2 行");
}

TEST_F(RiskLimitPaneTest, PicturesAtBothScales) {
  logIn("A1");
  // Zero limits stand beside positive ones, so the picture shows how both are drawn.
  answerRows({limits("default", 6, 0, 4, 0, 2000), limits("rb2410", 7, 4, 3, 2, 100)});
  struct Case {
    RECT where;
    // The second rectangle is 840 by 300, one and a half times 560 by 200.
    const char* picture;
  } cases[] = {{{0, 0, 560, 200}, "risk_limit_pane"}, {{1400, 100, 2240, 400}, "risk_limit_pane_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    // Keeps the pointer outside both rectangles, so no row or button is drawn as hovered.
    SetCursorPos(3000, 3000);
    CDockingRiskLimitWnd* p = open(true, c.where);
    ASSERT_NE(p, nullptr);
    InvalidateRect(p->hwnd(), nullptr, false);
    // The table is refreshed as well as the pane, so the picture is taken with the listed rows in
    // it.
    p->table().refresh();
    expectPicture(c.where, c.picture, 40, 800);
    DestroyWindow(p->hwnd());
  }
}

}  // namespace
