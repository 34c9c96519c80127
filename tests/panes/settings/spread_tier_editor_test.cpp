// The spread-tier editor: the leg texts and the back end's refusals in the user's words, the tiers a
// record loads, and offscreen on a proxy that answers 738: deleted tiers, a new tier that reopens the
// editor without sending, the checks before a send, the payload and the toasts; the editor's picture
// at 1.0 and 1.5.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "autotrade_list_fixture.h"
#include "panes/settings/autotrade/spread_leg_spec.h"
#include "panes/settings/autotrade/spread_tier_editor.h"
#include "ui/controls/popups/property_grid_wnd.h"
#include "ui/controls/popups/toast_notify_wnd.h"

namespace {

using namespace autotrade_list_test;
namespace ps = panes::settings;
using ui::controls::CPopupPropertyGridWnd;
using ui::controls::CToastNotifyWnd;

// Checks the editor in three layers: pure text functions, the draft that a record loads into the
// shared working copy, and the editor window with a scripted back end. A test loads a draft, opens
// the grid from it, changes rows by their ids and confirms; the fixture then keeps the 738 command
// that went out and the toasts show the outcome. The draft has to be loaded before the editor
// opens, since the rows are built from the working copy.
TEST(SpreadTierEditorTexts, LegSidesParseOrAreRefused) {
  struct Case {
    const char* text;
    bool taken;
    const char* code;
    int32_t mode;
  } cases[] = {
      {"au2612.bid", true, "au2612", 1},  {"  au2612  ", true, "au2612", 1}, {"au2610.Close", true, "au2610", 0},
      {"ag2612.ASK", true, "ag2612", 2},  {"au2612.mid", false, "", 0},      {"au2612.", false, "", 0},
      {"", false, "", 0},                 {"au-2612", false, "", 0},
      {"a23456789012345678901234567890123", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string code = "kept";
    int32_t mode = -1;
    EXPECT_EQ(ps::parseSpreadLegSpec(c.text, code, mode), c.taken);
    EXPECT_EQ(code, c.taken ? c.code : "kept");
    EXPECT_EQ(mode, c.taken ? c.mode : -1);
  }
}

TEST(SpreadTierEditorTexts, BackEndRefusalsAreShownInTheUsersWords) {
  struct Case {
    const char* backend;
    const char* shown;
  } cases[] = {
      {"tiers invalid (order/crossing/limit), tier index 3", "挡位表非法(同向须递进/买卖不可交叉/上限须>0)"},
      {"tier 2 has open position, cannot remove/modify", "有持仓的挡不可删除或改方向"},
      {"can't find autotrade", "找不到该价差做市对象"},
      {"template combo has no priceMode legs",
       "模板组合未配置取价口径: 在交易菜单的[组合窗口]打开该组合, 点[合约]列头的[取价], 给腿选买1价或卖1价"},
      {"send_insert_volume must be > 0", "每批量必须大于 0"},
      {"价差做市参数命令未装载", "价差做市参数命令未装载"},
      {"", ""},
  };
  // The refusal goes in as UTF-8 and comes out as GBK. Tier numbers inside the text vary, so they
  // do not affect the translation, and a text without a translation keeps its words.
  for (const Case& c : cases) EXPECT_EQ(platform::os::gbkToUtf8(ps::translateSpreadTierError(c.backend)), c.shown);
}

// A spread market maker's record with `count` stored tiers (stored beyond 12 when asked): tier i has
// spread i + 1 and its run state N = 10 + i.
AutotradeRow spreadRecord(int32_t count) {
  AutotradeRow r = rowOf({77, 3, "8001", "rb2410", 37, 1, 1, 0, 0});
  // The fields are written by byte offset: the count at 15260, four modes at 15264, ten parameters
  // at 15280 and the tiers from 15328 on, 48 bytes apart. These offsets must follow the record's
  // layout.
  auto* bytes = reinterpret_cast<unsigned char*>(&r);
  std::memcpy(bytes + 15224, "rb2501", 6);
  // The count is stored exactly as asked, even 15 or -2, while the loop below fills at most twelve
  // tiers and none for a negative count. That is how a test gets a record whose count does not
  // match its tiers.
  std::memcpy(bytes + 15260, &count, 4);
  const int32_t modes[4] = {1, 2, 1, 1}, params[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::memcpy(bytes + 15264, modes, sizeof modes);
  std::memcpy(bytes + 15280, params, sizeof params);
  for (int32_t i = 0; i < std::min(count, 12); ++i) {
    ps::SpreadTierDef t;
    t.baseSpread = i + 1;
    std::memcpy(bytes + 15328 + 48 * i, &t, sizeof t);
    const int32_t run[4] = {10 + i, 1, 0, 2};
    // The run state sits 24 bytes into the tier, behind the definition. For i = 1 the tier starts
    // at 15376 and its run state at 15400.
    std::memcpy(bytes + 15328 + 48 * i + 24, run, sizeof run);
  }
  return r;
}

bool hasRow(const std::vector<ui::controls::PropertyGridItem>& rows, int32_t id) {
  return std::any_of(rows.begin(), rows.end(), [id](const auto& r) { return r.id == id; });
}

TEST(SpreadTierEditorDraft, AStoredCountIsClampedToTwelveAndNothingBelowZero) {
  struct Case {
    int32_t stored, loaded;
    // Whether the row for adding a tier, id 900, is offered. It disappears at twelve tiers, so a
    // stored 15 and a stored 12 both lack it.
    bool newTierRow;
  } cases[] = {{15, 12, false}, {12, 12, false}, {3, 3, true}, {-2, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ps::loadSpreadTierDraft("8001", spreadRecord(c.stored));
    EXPECT_EQ(ps::spreadTierWorkingCopy().tierCount, c.loaded);
    EXPECT_EQ(hasRow(ps::buildSpreadTierRows(), 900), c.newTierRow);
  }
  ps::loadSpreadTierDraft("8001", spreadRecord(2));
  const auto rows = ps::buildSpreadTierRows();
  // Row ids are 100 + 10 * tier index + field, with field 7 for the state. So 117 is the second
  // tier, whose N is 10 + 1 = 11.
  const auto state = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.id == 117; });
  ASSERT_NE(state, rows.end());
  EXPECT_EQ(platform::os::gbkToUtf8(state->value), "N=11 持仓 轮批1 作废0");
}

// Opens the editor on a logged-in account with its own main frame window and a back end that
// answers from refusal_. The pane services are global, so they are saved in SetUp and put back in
// TearDown.
class SpreadTierEditorTest : public AutotradeListTest {
 protected:
  void SetUp() override {
    AutotradeListTest::SetUp();
    logIn("8001");
    frame_ = &top(RECT{0, 0, 300, 200});
    saved_ = ui::docking::paneBaseServices();
    ui::docking::PaneBaseServices services = saved_;
    services.mainFrameWindow = [h = frame_->hwnd()] { return h; };
    ui::docking::installPaneBaseServices(services);
    // Answers each command with success, or with refusal_ and code 1 when that text is set. A 738
    // is recorded before the answer is made, so a refused send counts in payloads() too.
    command_->responder = [this](const QKCommand& c) {
      std::lock_guard<std::mutex> guard(lock_);
      if (c.code == 738) payloads_.push_back(c);
      return proxy_test::AnsweringCommandTransport::response(refusal_.empty() ? 0 : 1, refusal_.c_str());
    };
  }
  void TearDown() override {
    // The windows go while the fixture's services are still installed. The loop after this relies
    // on a destroyed toast leaving the open list.
    if (CPopupPropertyGridWnd::instance != nullptr) DestroyWindow(CPopupPropertyGridWnd::instance->hwnd());
    while (!CToastNotifyWnd::openToasts().empty()) DestroyWindow(CToastNotifyWnd::openToasts().front()->hwnd());
    ui::docking::installPaneBaseServices(saved_);
    AutotradeListTest::TearDown();
  }
  static CPopupPropertyGridWnd* grid() { return CPopupPropertyGridWnd::instance; }
  // Gives a pointer into the open grid's rows, or nullptr for an id that is not there. Look the
  // row up again after a confirm that reopens the editor, since the rows are then built anew. A
  // grid must be open.
  static ui::controls::PropertyGridItem* row(int32_t id) {
    for (auto& r : grid()->rows)
      if (r.id == id) return &r;
    return nullptr;
  }
  // Confirm, then the completion run on the UI thread.
  void confirm() {
    ps::applySpreadTierEdits(kAt, 1, grid());
    poster_.drain();
  }
  std::u16string lastToast() const {
    return CToastNotifyWnd::openToasts().empty() ? u"(none)" : CToastNotifyWnd::openToasts().back()->text;
  }
  std::vector<QKCommand> payloads() {
    // Returns a copy taken under the lock, because the responder may still be adding to the list.
    std::lock_guard<std::mutex> guard(lock_);
    return payloads_;
  }

  static constexpr POINT kAt{200, 150};
  proxy_test::QueuePoster poster_;
  kestrune_ui_test::Recorder* frame_ = nullptr;
  ui::docking::PaneBaseServices saved_;
  std::vector<QKCommand> payloads_;
  // The back end's refusal text; empty means that commands are accepted.
  std::string refusal_;
};

TEST_F(SpreadTierEditorTest, DeletedTiersGoAndTheOthersAreSentInOrder) {
  ps::loadSpreadTierDraft("8001", spreadRecord(4));
  ps::openSpreadTierEditor(kAt);
  ASSERT_NE(grid(), nullptr);
  // Field 8 of a tier is its delete tick, so 108 and 128 are the tiers with index 0 and 2. Of the
  // spreads 1, 2, 3 and 4, the 2 and the 4 remain, and the 4 becomes -2.5 through row 132, field 2
  // of index 3.
  row(108)->ticked = true;  // tier 1
  row(128)->ticked = true;  // tier 3
  row(13)->intValue = 40;   // 每批量
  row(132)->setValue("-2.5");  // tier 4
  confirm();
  ASSERT_EQ(payloads().size(), 1u);
  SpreadTierOptions sent;
  std::memcpy(&sent, payloads()[0].payload, sizeof sent);
  EXPECT_EQ(sent.version, 1);
  int32_t count = 0, sendVolume = 0;
  std::memcpy(&count, sent.body, 4);
  // The ten parameters start at byte 140 of the body, four bytes each, so +12 is the fourth. The
  // record held 4 there and row 13 changed it to 40.
  std::memcpy(&sendVolume, sent.body + 140 + 12, 4);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(sendVolume, 40);
  // Takes one slot more than the two tiers sent, to check what a slot beyond the count holds. The
  // tiers start at 180, right behind the forty bytes of parameters.
  ps::SpreadTierDef tiers[3];
  std::memcpy(tiers, sent.body + 180, sizeof tiers);
  EXPECT_EQ(tiers[0].baseSpread, 2);
  EXPECT_EQ(tiers[1].baseSpread, -2.5);
  EXPECT_EQ(tiers[2].direction, 0) << "an unused slot";
  EXPECT_EQ(tiers[2].enabled, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent.body + 45)), "rb2501");
  EXPECT_EQ(lastToast(), u"价差做市参数已生效");
}

TEST_F(SpreadTierEditorTest, ANewTierReopensTheEditorAndNeedsASpreadBeforeItIsSent) {
  ps::loadSpreadTierDraft("8001", spreadRecord(2));
  ps::openSpreadTierEditor(kAt);
  // An ordinary edit made together with the new-tier tick, to show that reopening the editor does
  // not lose it.
  row(11)->intValue = 7;
  row(900)->ticked = true;
  confirm();
  EXPECT_TRUE(payloads().empty()) << "nothing is sent";
  ASSERT_NE(grid(), nullptr) << "the editor opened again";
  // The new tier has index 2 after the two stored ones, so its state row is 120 + 7 = 127.
  ASSERT_NE(row(127), nullptr);
  EXPECT_EQ(platform::os::gbkToUtf8(row(127)->value), "(新挡, 确定后生效)");
  EXPECT_EQ(row(11)->intValue, 7) << "the edits stay in the working copy";
  // The new tier still has a spread of 0, so this confirm is stopped by the editor's own check and
  // no command goes out.
  confirm();
  EXPECT_TRUE(payloads().empty());
  EXPECT_EQ(lastToast(), u"基准价差不能为 0");
  // A tier at its limit of twelve is not added from a chart.
  ps::appendTierAndOpenEditor("8001", spreadRecord(12), ps::SpreadTierDef{}, kAt);
  EXPECT_EQ(lastToast(), u"挡位数量已达上限");
  // The working copy now comes from the full record, so the count is its twelve and not the three
  // of the earlier draft.
  EXPECT_EQ(ps::spreadTierWorkingCopy().tierCount, 12);
  EXPECT_FALSE(row(900));
}

TEST_F(SpreadTierEditorTest, ARefusalIsShownTranslatedAndADraggedTierIsSentAtOnce) {
  refusal_ = "tiers invalid (order/crossing/limit), tier index 1";
  const AutotradeRow record = spreadRecord(2);
  // The table as a drag on a chart would leave it: a tier with a positive spread and one at -3
  // with direction -1. It is sent without an open editor.
  ps::SpreadTierDef dragged[2];
  dragged[0].baseSpread = 1.5;
  dragged[1].baseSpread = -3;
  dragged[1].direction = -1;
  ps::submitSpreadTierParams("8001", record, dragged, 2);
  poster_.drain();
  // The command did go out; the refusal came back as its answer.
  ASSERT_EQ(payloads().size(), 1u);
  EXPECT_EQ(lastToast(), u"挡位表非法(同向须递进/买卖不可交叉/上限须>0)");
  refusal_.clear();
  ps::submitSpreadTierParams("8001", record, dragged, 2);
  poster_.drain();
  EXPECT_EQ(lastToast(), u"挡位已更新");
  // An empty account and a negative tier count are both dropped before sending, so the total below
  // stays at the two earlier sends.
  ps::submitSpreadTierParams("", record, dragged, 2);
  ps::submitSpreadTierParams("8001", record, dragged, -1);
  EXPECT_EQ(payloads().size(), 2u);
}

TEST_F(SpreadTierEditorTest, PicturesAtBothScales) {
  struct Case {
    // The opening point picks the monitor and with it the scale; the area around it is what gets
    // compared.
    POINT at;
    RECT area;
    const char* picture;
  } cases[] = {{{60, 40}, {0, 0, 600, 700}, "spread_tier_editor"},
               {{1500, 140}, {1400, 100, 2300, 1150}, "spread_tier_editor_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(3000, 3000);
    ps::loadSpreadTierDraft("8001", spreadRecord(2));
    ps::openSpreadTierEditor(c.at);
    ASSERT_NE(grid(), nullptr);
    expectPicture(c.area, c.picture, 40, 1500);
    // Closed here so that the next pass opens a new editor at its own point and scale.
    DestroyWindow(grid()->hwnd());
  }
}

}  // namespace
