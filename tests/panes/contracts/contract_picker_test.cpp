// The contract picker offscreen: where each caller's settings keep their state, a double click that
// hands a stamped copy to the caller and closes the picker, a picker closed by its frame that
// delivers nothing, one picker per workspace, and a caller gone before the double click.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "contract_select_fixture.h"
#include "panes/contracts/contract_picker.h"
#include "platform/ui/input.h"
#include "ui/docking/pane_refs.h"

namespace contract_select_test {
namespace {

using panes::contracts::kContractPickerPaneType;
using panes::contracts::openContractPicker;
using panes::contracts::pickerStateKey;

// With no account and mask 0 the group flag alone decides the form: true gives the plain word
// normal, false gives the array ["","",0,false]. A setting that differs in account, mask or flag
// therefore never shares an entry with another of these cases.
TEST(ContractPickerKeyTest, EachCallerSettingKeepsItsOwnEntry) {
  const struct {
    const char* account;
    uint32_t mask;
    bool group;
    const char* key;
  } cases[] = {
      {"", 0, true, "normal"},
      {"", 6, false, R"(["","",6,false])"},
      {"A1", 6, false, R"(["A1","",6,false])"},
      {"", 0, false, R"(["","",0,false])"},
  };
  for (const auto& c : cases) EXPECT_EQ(pickerStateKey(c.account, c.mask, c.group), c.key) << c.account << c.mask;
}

// A picker disables the main frame while it is open, so this fixture names host_ as that frame. It
// replaces one member in a copy of the installed pane services and puts the saved set back
// afterwards.
class ContractPickerTest : public ContractSelectTest {
 protected:
  void SetUp() override {
    ContractSelectTest::SetUp();
    saved_ = ui::docking::paneBaseServices();
    ui::docking::PaneBaseServices s = saved_;
    const HWND main = host_->hwnd();
    s.mainFrameWindow = [main] { return main; };
    ui::docking::installPaneBaseServices(s);
  }
  void TearDown() override {
    // Pickers go first, while the replaced services and the workspace still exist. The loop walks
    // a vector built beforehand, so destroying a window does not disturb the iteration.
    for (CDockingContractSelectWnd* p : pickers()) DestroyWindow(p->hwnd());
    ui::docking::installPaneBaseServices(saved_);
    ContractSelectTest::TearDown();
  }
  std::vector<CDockingContractSelectWnd*> pickers() {
    std::vector<ui::docking::CDockingWndZRBase*> found;
    ui::docking::collectPanesOfTypeInWorkspace(kContractPickerPaneType, ws_, found);
    std::vector<CDockingContractSelectWnd*> out;
    // A pane that is already closing can still be listed by the workspace, so it is left out of
    // the count. The cast relies on the type filter of the collecting call.
    for (auto* p : found)
      if (!p->closing()) out.push_back(static_cast<CDockingContractSelectWnd*>(p));
    return out;
  }
  ui::docking::PaneBaseServices saved_;
};

TEST_F(ContractPickerTest, ADoubleClickHandsAStampedCopyToTheCallerAndClosesThePicker) {
  logIn("A1", 0);
  CDockingContractSelectWnd* caller = make();
  ASSERT_NE(caller, nullptr);
  std::vector<std::string> picked;
  // The callback owns the contract it receives and has to free it, legs included. It records the
  // text first, because the account stamp is read from the contract itself.
  auto deliver = [&](ZRContract* c, const char* account) {
    picked.push_back(std::string(c->contract) + "@" + c->accountId + "/" + account);
    c->clearLegs();
    delete c;
  };
  openContractPicker(caller, "A1", 6, false, deliver);
  ASSERT_EQ(pickers().size(), 1u);
  // A second caller's picker in the same workspace replaces the first.
  openContractPicker(caller, nullptr, 0, true, deliver);
  ASSERT_TRUE(PumpUntil([&] { return pickers().size() == 1; }, 30000));
  openContractPicker(caller, "A1", 6, false, deliver);
  ASSERT_TRUE(PumpUntil([&] { return pickers().size() == 1; }, 30000));
  CDockingContractSelectWnd* picker = pickers().front();
  EXPECT_EQ(picker->tabTitles(), (std::vector<std::string>{"期货合约", "期货期权"}));
  // Mask 6 has bits 1 and 2 set, which leaves the tabs 1 and 2 and makes 1 the current one.
  EXPECT_FALSE(IsWindowEnabled(host_->hwnd())) << "modal while open";
  ASSERT_EQ(picker->currentTab(), 1);
  ASSERT_GE(picker->futuresTable().rowCount, 1);

  picker->onCellClick(&picker->futuresTable(), 1, 0);
  EXPECT_TRUE(picked.empty()) << "a single click in a picker opens nothing";
  EXPECT_EQ(picker->contractsOpened(), 0u);
  picker->onCellDoubleClick(&picker->futuresTable(), 1, 0);
  // The text joins the contract code, the stamp on the copy and the account argument. It is
  // checked without pumping, so delivery happens inside the double click, while the picker's
  // closing is waited for below.
  EXPECT_EQ(picked, (std::vector<std::string>{"IF2406@A1/A1"}));
  ASSERT_TRUE(PumpUntil([&] { return pickers().empty(); }, 30000));
  EXPECT_TRUE(IsWindowEnabled(host_->hwnd()));
  // The picker's tab was kept in the caller's state under its key.
  const Json::Value popups = caller->readStateSection("state", "popups");
  // The state lies in the caller's own section, under popups, then contractSelect, then the key of
  // the setting, here ["A1","",6,false].
  EXPECT_TRUE(popups["contractSelect"].isMember(pickerStateKey("A1", 6, false))) << popups.toStyledString();
}

TEST_F(ContractPickerTest, APickerClosedByItsFrameOrOutlivingItsCallerDeliversNothing) {
  logIn("A1", 0);
  CDockingContractSelectWnd* caller = make();
  ASSERT_NE(caller, nullptr);
  int calls = 0;
  auto deliver = [&](ZRContract* c, const char*) {
    ++calls;
    delete c;
  };
  openContractPicker(caller, "A1", 6, false, deliver);
  ASSERT_EQ(pickers().size(), 1u);
  ui::docking::requestClosePane(pickers().front());
  ASSERT_TRUE(PumpUntil([&] { return pickers().empty(); }, 30000));
  // The host is enabled again on this path too, so closing without a choice must undo the modal
  // state just as a delivery does.
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(IsWindowEnabled(host_->hwnd()));

  openContractPicker(caller, "A1", 6, false, deliver);
  ASSERT_EQ(pickers().size(), 1u);
  CDockingContractSelectWnd* picker = pickers().front();
  // A contract without an account stamp is refused with a notice; the picker stays.
  picker->deliverPickedContract(new ZRContract("IF2406", tillerbay::kContractFuture));
  EXPECT_TRUE(PumpUntil([&] { return hasNotice("合约 IF2406 无账户戳, 不交出"); }, 30000));
  EXPECT_EQ(pickers().size(), 1u);
  EXPECT_EQ(calls, 0);
  caller->bumpStateRevision();  // the caller was re-bound meanwhile
  // The picker was opened against the earlier state revision. Although the caller's window still
  // exists, the changed revision makes the picker close without calling back, so calls is still 0
  // from the start of the test.
  picker->onCellDoubleClick(&picker->futuresTable(), 1, 0);
  ASSERT_TRUE(PumpUntil([&] { return pickers().empty(); }, 30000));
  EXPECT_EQ(calls, 0) << "the copy is deleted without a call";
}

}  // namespace
}  // namespace contract_select_test
