// The spread-tier editor in the workstation as the program wires it, on the paper CTP: a spread-tier
// auto-trade made on the paper account (700) as a spread chart of rb2410 and m2409 would make it gets
// two tiers in the editor, sent with 738; the back end's own list (710) gives the legs and tiers back,
// the editor reopened on that record shows them, and crossing tiers are refused by the back end in the
// user's words while the stored tiers stay.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/signed_in_user.h"
#include "mainframe/pane_openers.h"
#include "panes/settings/autotrade/autotrade_list_pane.h"
#include "panes/settings/autotrade/spread_tier_editor.h"
#include "platform/os/code_page.h"
#include "autotrade_list_rows.h"
#include "program_fixture.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/popups/property_grid_wnd.h"
#include "ui/controls/popups/toast_notify_wnd.h"

namespace program_wiring_test {
namespace {

namespace ps = panes::settings;
using ps::AutotradeRow;
using ps::CDockingCTPAutotradeWnd;
using ui::controls::CPopupPropertyGridWnd;
using ui::controls::CToastNotifyWnd;
namespace uit = platform::ui::testing;

// The record's spread fields as the chart pane of a spread fills them: leg B, the legs' price modes
// (A at the bid, B at the ask, one lot each) and one lot a batch.
constexpr std::size_t kLegB = 15224, kModes = 15264, kParams = 15280, kTiers = 15328, kTierEntry = 48;

class SpreadTierEditorPaper : public ProgramWiringTest {
 protected:
  void TearDown() override {
    if (CPopupPropertyGridWnd::instance != nullptr) platform::ui::DestroyWindow(CPopupPropertyGridWnd::instance->hwnd());
    ProgramWiringTest::TearDown();
  }
  static ui::controls::PropertyGridItem* row(int32_t id) {
    if (CPopupPropertyGridWnd::instance == nullptr) return nullptr;
    for (auto& r : CPopupPropertyGridWnd::instance->rows)
      if (r.id == id) return &r;
    return nullptr;
  }
  // A new tier added in the open editor, then set: the editor reopens with it.
  static bool addTier(int32_t index, bool buy, const char* spread, int32_t maxExposure) {
    ui::controls::PropertyGridItem* add = row(900);
    if (add == nullptr) return false;
    add->ticked = true;
    ps::applySpreadTierEdits(kAt, 1, CPopupPropertyGridWnd::instance);
    const int32_t b = 100 + 10 * index;
    if (row(b + 1) == nullptr) return false;
    row(b + 1)->choiceIndex = buy ? 0 : 1;
    row(b + 2)->setValue(spread);
    row(b + 5)->intValue = maxExposure;
    return true;
  }
  static std::u16string lastToast() {
    return CToastNotifyWnd::openToasts().empty() ? u"(none)" : CToastNotifyWnd::openToasts().back()->text;
  }
  static ps::SpreadTierDef tierOf(const AutotradeRow& r, int32_t i) {
    ps::SpreadTierDef t;
    std::memcpy(&t, reinterpret_cast<const unsigned char*>(&r) + kTiers + kTierEntry * static_cast<std::size_t>(i), sizeof t);
    return t;
  }

  static constexpr platform::ui::POINT kAt{200, 150};
};

TEST_F(SpreadTierEditorPaper, TiersSentFromTheEditorAreReadBackAndCrossingOnesRefusedInTheUsersWords) {
  ASSERT_TRUE(start());
  QKClientProxy* proxy = clientProxy();
  ASSERT_NE(proxy, nullptr);
  auto* list = dynamic_cast<CDockingCTPAutotradeWnd*>(
      openOrActivatePane(ps::kAutotradeListPaneType, u"算法交易", platform::ui::RECT{100, 100, 620, 320}));
  ASSERT_NE(list, nullptr);
  const auto until = [](auto condition) { return uit::PumpUntil([&] { return condition(); }, 60000); };
  ASSERT_TRUE(until([&] { return loaded(list); }));
  // The back end writes through its database writer: the list gives a change back once it is stored.
  const auto listedWhen = [&](int64_t id, auto holds) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (const auto r = rowOf(list, id); r && holds(*r)) return true;
      list->reload();
      if (!until([&] { return loaded(list); })) return false;
    }
    return false;
  };

  auto detail = std::make_unique<AutotradeRow>();
  std::memset(detail.get(), 0, sizeof *detail);
  detail->type = 37;
  detail->periodType = 6;
  std::snprintf(detail->userId, sizeof detail->userId, "%s", signedInUser().userId.c_str());
  std::strcpy(detail->accountId, kPaperAccountId);
  std::strcpy(detail->contract, "rb2410");
  std::optional<std::string> added;
  proxy->addAutotrade(*detail, [&](int32_t result, const char* message, const char* body) {
    added = result == 0 ? std::string(body) : "refused: " + std::string(message);
  });
  ASSERT_TRUE(until([&] { return added.has_value(); }));
  const int64_t id = std::atoll(added->c_str());
  ASSERT_GT(id, 0) << *added;
  ASSERT_TRUE(listedWhen(id, [](const AutotradeRow&) { return true; })) << "the spread-tier auto-trade is listed";

  // Two tiers, a buy at -5 and a sell at +5, sent from the editor on the listed record.
  AutotradeRow record = *rowOf(list, id);
  auto* bytes = reinterpret_cast<unsigned char*>(&record);
  std::memcpy(bytes + kLegB, "m2409", 6);
  const int32_t modes[4] = {1, 2, 1, 1};
  std::memcpy(bytes + kModes, modes, sizeof modes);
  const int32_t lotsPerBatch = 1;
  std::memcpy(bytes + kParams + 12, &lotsPerBatch, 4);
  ps::loadSpreadTierDraft(kPaperAccountId, record);
  ps::openSpreadTierEditor(kAt);
  ASSERT_TRUE(addTier(0, true, "-5", 2));
  ASSERT_TRUE(addTier(1, false, "5", 3));
  ps::applySpreadTierEdits(kAt, 1, CPopupPropertyGridWnd::instance);
  ASSERT_TRUE(until([&] { return lastToast() == u"价差做市参数已生效"; })) << platform::os::utf16ToUtf8(lastToast());

  const auto storedTiers = [&](const AutotradeRow& r) {
    return ps::spreadTierCount(r) == 2 && tierOf(r, 0).baseSpread == -5 && tierOf(r, 1).baseSpread == 5;
  };
  ASSERT_TRUE(listedWhen(id, storedTiers)) << "the back end gives the tiers back: "
                                           << ps::spreadTierCount(*rowOf(list, id));
  const AutotradeRow stored = *rowOf(list, id);
  EXPECT_EQ(ps::spreadLegB(stored), "m2409");
  const ps::SpreadTierDef buy = tierOf(stored, 0), sell = tierOf(stored, 1);
  EXPECT_EQ(buy.direction, 1);
  EXPECT_EQ(buy.maxExposure, 2);
  EXPECT_EQ(sell.direction, -1);
  EXPECT_EQ(sell.maxExposure, 3);
  // Reopened on the record the back end gave, the editor shows both tiers.
  ps::loadSpreadTierDraft(kPaperAccountId, stored);
  ps::openSpreadTierEditor(kAt);
  ASSERT_NE(row(100), nullptr);
  ASSERT_NE(row(110), nullptr);
  EXPECT_EQ(platform::os::gbkToUtf8(row(100)->label), "挡1  买  -5.0000");
  EXPECT_EQ(platform::os::gbkToUtf8(row(110)->label), "挡2  卖  5.0000");

  // The sell tier moved below the buy: the back end refuses the crossing table and keeps its own.
  row(112)->setValue("-8");
  ps::applySpreadTierEdits(kAt, 1, CPopupPropertyGridWnd::instance);
  ASSERT_TRUE(until([&] { return lastToast() == u"挡位表非法(同向须递进/买卖不可交叉/上限须>0)"; }))
      << platform::os::utf16ToUtf8(lastToast());
  list->reload();
  ASSERT_TRUE(until([&] { return loaded(list); }));
  ASSERT_TRUE(rowOf(list, id));
  EXPECT_TRUE(storedTiers(*rowOf(list, id)));
}

}  // namespace
}  // namespace program_wiring_test
