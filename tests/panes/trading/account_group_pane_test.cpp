// The account group setting pane offscreen, on a proxy whose 100, 115, 116 and 117 answers the test
// scripts: the candidates ("PAPERCTP" only beside another simulated account) and their texts, the search, members added once and at
// most 16, ratios typed in place and refused outside (0, 100], saves that send the whole group or
// nothing, deletes asked first (and again for a group that strategies follow), unsaved edits kept
// until the user lets them go, the wheel's stops; the pictures at 1.0 and 1.5.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "backend/account_commands.h"
#include "core/code_page.h"
#include "panes/trading/groups/account_group_model.h"
#include "panes/trading/groups/account_group_pane.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "trading_pane_fixture.h"

namespace {

using namespace trading_pane_test;
using panes::trading::CDockingAccountGroupSettingWnd;
using Button = CDockingAccountGroupSettingWnd::Button;
using Field = CDockingAccountGroupSettingWnd::Field;

TEST(AccountGroupModel, RatiosNamesCandidatesAndMembers) {
  // A ratio of 0 can stand for refusal because 0 is not a valid ratio itself. The upper bound 100
  // is accepted. "nan" has to be refused even though it parses as a number, and "0.5x" gives 0.5,
  // since the leading number counts and the rest is ignored.
  const struct {
    const char* typed;
    double ratio;  // 0: refused
  } ratios[] = {{"0", 0}, {"-1", 0}, {"100.01", 0}, {"abc", 0}, {"", 0}, {"nan", 0}, {"100", 100}, {"50", 50}, {"0.5x", 0.5}};
  for (const auto& r : ratios) {
    const auto parsed = panes::trading::parseGroupRatio(r.typed);
    EXPECT_EQ(parsed.value_or(0), r.ratio) << r.typed;
  }
  EXPECT_EQ(panes::trading::groupRatioText(50), "50.00");

  const std::string han = "账";  // three bytes in UTF-8
  // A name may take 63 bytes and is cut between characters, not inside one. Thirty characters make
  // 90 bytes, of which 21 characters, 63 bytes, fit exactly. With "a" in front 20 of them fit, 1 +
  // 60 = 61, because another would need 64; with "ab" it is 62.
  std::string long1;
  for (int i = 0; i < 30; ++i) long1 += han;
  const struct {
    std::string name;
    std::size_t kept;
  } names[] = {{long1, 63}, {"a" + long1, 61}, {"ab" + long1, 62}, {std::string(70, 'x'), 63}, {"g1", 2}};
  for (const auto& n : names) {
    const AccountGroupRecord g = panes::trading::newGroupRecord(n.name);
    EXPECT_EQ(panes::trading::groupName(g), n.name.substr(0, n.kept)) << n.name;
    // Group id 0 marks a group that the server has not stored yet; the save answer supplies the
    // real one.
    EXPECT_EQ(g.groupId, 0);
    EXPECT_EQ(g.memberCount, 0);
  }

  // The text is built from what is there: name and investor id joined by a dash, either one alone,
  // or the account id when both are empty. PAPERCTP is left out here, as no other simulated
  // account stands beside it.
  const std::vector<panes::trading::GroupAccount> accounts = {
      {"A1", "张三", "8001"}, {"PAPERCTP", "模拟", ""}, {"A2", "", "8002"}, {"A3", "李四", ""}, {"A4", "", ""}};
  const auto candidates = panes::trading::groupCandidates(accounts);
  std::vector<std::string> texts;
  for (const auto& c : candidates) texts.push_back(c.accountId + ":" + acpToUtf8(c.text.c_str()));
  EXPECT_EQ(texts, (std::vector<std::string>{"A1:张三-8001", "A2:8002", "A3:李四", "A4:A4"}));
  // The filter returns positions in the candidate list, not in the account list: A2 is account 2
  // but candidate 1, because PAPERCTP was dropped before it. The search looks at the id as well as
  // the text, which is how "A3" finds the entry reading 李四, and it respects case.
  const struct {
    const char* search;
    std::vector<int> kept;
  } searches[] = {{"", {0, 1, 2, 3}}, {"800", {0, 1}}, {"A3", {2}}, {"a3", {}}, {"李", {2}}};
  for (const auto& s : searches)
    EXPECT_EQ(panes::trading::filterGroupCandidates(candidates, utf8ToAcpString(s.search)), s.kept) << s.search;
  // A member whose account is not among the candidates is shown by its id.
  EXPECT_EQ(panes::trading::groupMemberText(candidates, "ZZ"), "ZZ");
  // Beside a second simulated account the paper account is offered too: the two can copy-trade.
  const std::vector<panes::trading::GroupAccount> paper = {
      {"PAPERCTP", "模拟回测", "PAPERCTP", 4}, {"PAPERCTP2", "模拟回测2", "PAPERCTP2", 4}, {"A1", "张三", "8001", 0}};
  std::vector<std::string> offered;
  for (const auto& c : panes::trading::groupCandidates(paper)) offered.push_back(c.accountId);
  EXPECT_EQ(offered, (std::vector<std::string>{"PAPERCTP", "PAPERCTP2", "A1"}));

  // Sixteen members fill the group. Adding m3 again reports AlreadyMember and its position, not
  // Full, so the duplicate is looked for before the limit is checked.
  AccountGroupRecord g = panes::trading::newGroupRecord("g");
  int index = -1;
  for (int i = 0; i < 16; ++i)
    ASSERT_EQ(panes::trading::addGroupMember(g, "m" + std::to_string(i), &index), panes::trading::MemberAdd::Added);
  EXPECT_EQ(panes::trading::addGroupMember(g, "m3", &index), panes::trading::MemberAdd::AlreadyMember);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(panes::trading::addGroupMember(g, "m16", &index), panes::trading::MemberAdd::Full);
  EXPECT_EQ(g.members[15].ratio, 1.0);
  // Removal closes the gap: m1 moves to position 0 and 15 members remain at 0 to 14. Position 15
  // is then out of range, and the second removal returns false.
  ASSERT_TRUE(panes::trading::removeGroupMember(g, 0));
  EXPECT_EQ(g.memberCount, 15);
  EXPECT_EQ(panes::trading::memberAccountId(g.members[0]), "m1");
  EXPECT_FALSE(panes::trading::removeGroupMember(g, 15));
  AccountGroupRecord longId = panes::trading::newGroupRecord("g");
  // An account id is cut to the 32 characters its field can hold.
  panes::trading::addGroupMember(longId, std::string(40, 'z'), &index);
  EXPECT_EQ(panes::trading::memberAccountId(longId.members[0]), std::string(32, 'z'));
}

// Plays the server for the pane with the accounts and groups a test sets up, and records each save
// and delete. The scripted tables stay as they are while the pane is edited; a change reaches them
// through a command alone, so a test can tell local edits from sent ones.
class AccountGroupPaneTest : public TradingPaneTest {
 protected:
  void SetUp() override {
    TradingPaneTest::SetUp();
    panes::trading::registerAccountGroupPaneType();
    command_->responder = [this](const QKCommand& c) {
      // Held for the whole answer, since the cases read the scripted tables and append to the
      // records that the tests read.
      std::lock_guard<std::mutex> guard(lock_);
      switch (c.code) {
        case 100: return table(accounts_, c.volume);
        case 115: return table(groups_, c.volume);
        case 116: {
          AccountGroupRecord g;
          std::memcpy(&g, c.payload, sizeof g);
          // The save is recorded before the result is decided, so a refused save counts in saves()
          // too.
          saves_.push_back(g);
          if (saveResult_ != 0) return proxy_test::AnsweringCommandTransport::response(saveResult_, saveText_.c_str());
          // A group with id 0 is new: it gets the next id and is added to the table. A save of an
          // existing group is answered with its id and leaves groups_ alone, so its contents are
          // checked through saves().
          if (g.groupId == 0) {
            g.groupId = nextId_++;
            groups_.push_back(g);
          }
          return proxy_test::AnsweringCommandTransport::response(0, "", &g.groupId, 8);
        }
        case 117: {
          // The payload is the eight-byte group id, and a volume other than 0 means the user has
          // confirmed the delete of a bound group. The record tells the two apart: "5" for a first
          // attempt, "5!" for a confirmed one.
          int64_t id = 0;
          std::memcpy(&id, c.payload, 8);
          deletes_.push_back(std::to_string(id) + (c.volume != 0 ? "!" : ""));
          // While bound_ holds a text, an unconfirmed delete is refused and the list of bound
          // strategies is sent back for the pane to show.
          if (c.volume == 0 && !bound_.empty())
            return proxy_test::AnsweringCommandTransport::textResponse(1009, "组正被 1 条策略跟单绑定", bound_);
          for (std::size_t i = 0; i < groups_.size(); ++i)
            if (groups_[i].groupId == id) groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(i));
          return proxy_test::AnsweringCommandTransport::response(0);
        }
        default:
          return proxy_test::AnsweringCommandTransport::response(0);
      }
    };
  }
  // A page of rows from the command's offset, as many as a response body holds.
  template <class Row>
  static QKResponse table(const std::vector<Row>& rows, int32_t offset) {
    // The offset is clamped into the table, so a request beyond the end gets an empty page that
    // still carries the total.
    const int32_t total = static_cast<int32_t>(rows.size());
    const int32_t start = std::min(std::max(offset, 0), total);
    // Twenty-four bytes of the body go to the header and the rest holds whole rows. The row size
    // is sent along, because accounts and groups share this layout but differ in size.
    const int32_t fits = static_cast<int32_t>((kResponseBodyCapacity - 24) / sizeof(Row));
    const int32_t n = std::min(total - start, fits);
    std::vector<unsigned char> body(24 + sizeof(Row) * static_cast<std::size_t>(n));
    const int32_t header[6] = {24, static_cast<int32_t>(sizeof(Row)), n, total, start, 0};
    std::memcpy(body.data(), header, sizeof header);
    if (n > 0) std::memcpy(body.data() + 24, rows.data() + start, sizeof(Row) * static_cast<std::size_t>(n));
    return proxy_test::AnsweringCommandTransport::response(0, "", body.data(), static_cast<int32_t>(body.size()));
  }
  // Adds a row without taking the lock, as group() does, so both are called before the pane is
  // open and asking.
  void account(const char* id, const char* name, const char* investor) {
    QKAccountConfig a{};
    std::snprintf(a.accountId, sizeof a.accountId, "%s", id);
    std::snprintf(a.accountName, sizeof a.accountName, "%s", name);
    std::snprintf(a.investorId, sizeof a.investorId, "%s", investor);
    accounts_.push_back(a);
  }
  // Members go in through the model, so the record obeys the same limits as one made in the pane.
  // addGroupMember() reports the position, where the ratio it set is then replaced.
  void group(int64_t id, const char* name, std::vector<std::pair<const char*, double>> members = {}) {
    AccountGroupRecord g = panes::trading::newGroupRecord(name);
    g.groupId = id;
    for (const auto& [member, ratio] : members) {
      int index = 0;
      panes::trading::addGroupMember(g, member, &index);
      g.members[index].ratio = ratio;
    }
    groups_.push_back(g);
  }
  CDockingAccountGroupSettingWnd* open(RECT r = RECT{0, 0, 760, 440}) {
    auto* p = make<CDockingAccountGroupSettingWnd>(panes::trading::kAccountGroupPaneType, r);
    if (p != nullptr) {
      EXPECT_TRUE(PumpUntil([&] { return p->answersTaken() > 0; }, 30000));
      UpdateWindow(p->hwnd());
    }
    return p;
  }
  // Runs an action and waits until the pane has taken the answer it asked for.
  template <class Action>
  void awaitAnswer(CDockingAccountGroupSettingWnd* p, Action action) {
    // The count is read before the action, so an answer that arrives while the action still runs
    // is not missed. A failed ASSERT leaves just this helper, which is why the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    const uint64_t before = p->answersTaken();
    action();
    ASSERT_TRUE(PumpUntil([&] { return p->answersTaken() > before; }, 30000));
  }
  static void press(CDockingAccountGroupSettingWnd* p, Button b) {
    SendMessage(p->button(b).hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(5, 5));
    SendMessage(p->button(b).hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  }
  // Sets the text without any key message, so nothing is searched or stored until key() or a click
  // follows.
  static void type(CDockingAccountGroupSettingWnd* p, Field f, const char* utf8) {
    SetWindowTextA(p->field(f).hwnd(), utf8ToAcpString(utf8).c_str());
  }
  // Enter and Escape go through preTranslateMessage(), and the pane must report them as handled;
  // otherwise they would go on to the edit control.
  static void key(CDockingAccountGroupSettingWnd* p, Field f, int vk) {
    MSG m{};
    m.hwnd = p->field(f).hwnd();
    m.message = WM_KEYDOWN;
    m.wParam = static_cast<WPARAM>(vk);
    EXPECT_TRUE(p->preTranslateMessage(m));
  }
  static LPARAM at(POINT pt) { return MAKELPARAM(pt.x, pt.y); }
  static POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // The centre of row `row` (counted from the top shown) of a box.
  static POINT row(const RECT& box, int row) {
    // One pixel for the frame, the rows above, then half a row: row 1 has its centre 37 px below
    // the top of the box.
    return POINT{box.left + 20, box.top + 1 + row * 24 + 12};  // rows of 24 px at scale 1.0
  }
  static std::string status(CDockingAccountGroupSettingWnd* p) { return acpToUtf8(p->status().c_str()); }
  std::vector<AccountGroupRecord> saves() {
    std::lock_guard<std::mutex> guard(lock_);
    return saves_;
  }

  std::mutex lock_;
  std::vector<QKAccountConfig> accounts_;
  std::vector<AccountGroupRecord> groups_;
  std::vector<AccountGroupRecord> saves_;
  std::vector<std::string> deletes_;
  std::string bound_;
  int32_t saveResult_ = 0;
  std::string saveText_;
  // The first group created gets id 31, a value that cannot be mistaken for a position in the
  // list.
  int64_t nextId_ = 31;
};

TEST_F(AccountGroupPaneTest, AGroupIsCreatedFilledAndSavedWhole) {
  account("A1", "张三", "8001");
  account("PAPERCTP", "模拟", "");
  account("A2", "", "8002");
  CDockingAccountGroupSettingWnd* p = open();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->candidates().size(), 2u) << "the paper account is never offered";
  EXPECT_EQ(p->selectedGroup(), -1);

  // The order of the refusals matters: with no group selected, Add stops before it looks at the
  // candidates, and Create stops at the empty name before anything is sent.
  press(p, Button::kAdd);
  EXPECT_EQ(status(p), "请先创建/选择一个组");
  press(p, Button::kCreate);
  EXPECT_EQ(status(p), "请先输入组名");
  EXPECT_TRUE(saves().empty());

  type(p, Field::kNameField, "套利");
  // Creating is a save of its own, so saves()[0] is the empty group with its name, and the pane
  // selects the group it gets back.
  ASSERT_NO_FATAL_FAILURE(awaitAnswer(p, [&] { press(p, Button::kCreate); }));
  EXPECT_EQ(status(p), "组已创建, 请添加成员并设置比例");
  EXPECT_FALSE(p->statusIsError());
  EXPECT_EQ(GetWindowTextA(p->field(Field::kNameField).hwnd()), "");
  ASSERT_EQ(p->groups().size(), 1u);
  EXPECT_EQ(p->selectedGroup(), 0);
  EXPECT_EQ(p->groups()[0].groupId, 31);
  EXPECT_EQ(panes::trading::groupName(saves()[0]), "套利");

  press(p, Button::kApply);
  EXPECT_EQ(status(p), "组内还没有成员") << "nothing is sent for an empty group";
  EXPECT_EQ(saves().size(), 1u);

  // A double click on a candidate adds it; a second one only selects the member.
  SendMessage(p->hwnd(), WM_LBUTTONDBLCLK, 0, at(row(p->candidateBox(), 1)));
  // A2 was added first from row 1 and A1 follows from row 0, so the members stand in the order
  // they were added and not in that of the candidates. The next double click on A2 therefore
  // selects member 0.
  SendMessage(p->hwnd(), WM_LBUTTONDBLCLK, 0, at(row(p->candidateBox(), 0)));
  ASSERT_EQ(p->groups()[0].memberCount, 2);
  SendMessage(p->hwnd(), WM_LBUTTONDBLCLK, 0, at(row(p->candidateBox(), 1)));
  EXPECT_EQ(p->groups()[0].memberCount, 2);
  EXPECT_EQ(p->selectedMember(), 0);
  EXPECT_TRUE(p->hasUnsavedEdits());
  // The paint that is due runs now, so the ratio cells read next belong to the two members.
  UpdateWindow(p->hwnd());
  ASSERT_EQ(p->ratioRects().size(), 2u);

  // Ratios typed in place: refused values keep the old one; Escape stores nothing; a click stores.
  const struct {
    const char* typed;
    int how;  // 0 Enter, 1 Escape, 2 a click elsewhere
    double kept;
    const char* said;
  } edits[] = {{"0", 0, 1.0, "比例须在 (0, 100] 之间, 已恢复原值"},
               {"-1", 0, 1.0, "比例须在 (0, 100] 之间, 已恢复原值"},
               {"100.01", 0, 1.0, "比例须在 (0, 100] 之间, 已恢复原值"},
               {"abc", 0, 1.0, "比例须在 (0, 100] 之间, 已恢复原值"},
               {"7", 1, 1.0, ""},
               {"100", 0, 100.0, ""},
               {"50", 2, 50.0, ""}};
  for (const auto& e : edits) {
    SCOPED_TRACE(e.typed);
    // Cleared so that a message from the previous edit cannot pass for one of this edit.
    p->setStatus("", false);
    SendMessage(p->hwnd(), WM_LBUTTONDBLCLK, 0, at(centre(p->ratioRects()[1])));
    ASSERT_EQ(p->editedMember(), 1);
    EXPECT_TRUE(IsWindowVisible(p->field(Field::kRatioEditor).hwnd()));
    // The editor opens with the stored ratio in two decimals, so after a refused value it shows
    // the old one again.
    EXPECT_EQ(GetWindowTextA(p->field(Field::kRatioEditor).hwnd()), panes::trading::groupRatioText(p->groups()[0].members[1].ratio));
    type(p, Field::kRatioEditor, e.typed);
    // A press elsewhere in the pane ends the edit and stores the value just as Enter does; Escape
    // is the way out that drops it.
    if (e.how == 2) SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(400, 20));
    else key(p, Field::kRatioEditor, e.how == 0 ? VK_RETURN : VK_ESCAPE);
    EXPECT_EQ(p->editedMember(), -1);
    EXPECT_FALSE(IsWindowVisible(p->field(Field::kRatioEditor).hwnd()));
    EXPECT_EQ(p->groups()[0].members[1].ratio, e.kept);
    EXPECT_EQ(status(p), e.said);
  }

  ASSERT_NO_FATAL_FAILURE(awaitAnswer(p, [&] { press(p, Button::kApply); }));
  EXPECT_EQ(status(p), "已保存");
  ASSERT_EQ(saves().size(), 2u);
  // The first save was the create. This one carries the id the server gave and both members, not
  // just the one whose ratio changed.
  const AccountGroupRecord saved = saves()[1];
  EXPECT_EQ(saved.groupId, 31);
  ASSERT_EQ(saved.memberCount, 2);
  EXPECT_EQ(panes::trading::memberAccountId(saved.members[0]), "A2");
  EXPECT_EQ(panes::trading::memberAccountId(saved.members[1]), "A1");
  EXPECT_EQ(saved.members[1].ratio, 50.0);
  EXPECT_FALSE(p->hasUnsavedEdits());

  // A refused save says why and keeps the edits.
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, at(row(p->memberBox(), 0)));
  // A2 stood first, so A1 moves up into position 0 and becomes the selected member.
  press(p, Button::kRemove);
  EXPECT_EQ(p->groups()[0].memberCount, 1);
  EXPECT_EQ(p->selectedMember(), 0);
  {
    std::lock_guard<std::mutex> guard(lock_);
    saveResult_ = 1009;
    saveText_ = "组正被 1 条策略跟单绑定(spread), 请先停用跟单再修改";
  }
  // Confirm saves and closes the pane when the save succeeds, so the refusal must stop the closing
  // as well as keep the shortened member list.
  ASSERT_NO_FATAL_FAILURE(awaitAnswer(p, [&] { press(p, Button::kConfirm); }));
  EXPECT_EQ(status(p), "保存失败: 组正被 1 条策略跟单绑定(spread), 请先停用跟单再修改");
  EXPECT_TRUE(p->statusIsError());
  EXPECT_TRUE(IsWindow(p->hwnd())) << "a refused save keeps the pane open";
  EXPECT_EQ(p->groups()[0].memberCount, 1);
  press(p, Button::kRemove);
  EXPECT_EQ(p->selectedMember(), -1) << "removing the only member leaves none selected";
}

TEST_F(AccountGroupPaneTest, ASeventeenthMemberIsRefusedAndTheSearchFiltersOnEnter) {
  // Sixteen accounts have just an investor id, 900 to 9015, and the last has just a name, so
  // "Beta" can match a single candidate.
  for (int i = 0; i < 17; ++i) {
    const std::string id = "B" + std::to_string(i);
    account(id.c_str(), i == 16 ? "Beta" : "", i == 16 ? "" : ("90" + std::to_string(i)).c_str());
  }
  group(5, "g");
  CDockingAccountGroupSettingWnd* p = open();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->filtered().size(), 17u);
  // The pane keeps its own count here: all seventeen adds are local, and the last one is refused
  // without asking the server.
  for (int i = 0; i < 17; ++i) {
    p->selectCandidate(i);
    press(p, Button::kAdd);
  }
  EXPECT_EQ(p->groups()[0].memberCount, 16);
  EXPECT_EQ(status(p), "组成员已达上限 16");

  type(p, Field::kSearchField, "Beta");
  EXPECT_EQ(p->filtered().size(), 17u) << "typing alone does not filter";
  key(p, Field::kSearchField, VK_RETURN);
  // The result holds the candidate's position in the full list, 16, not its row in the filtered
  // one.
  EXPECT_EQ(p->filtered(), std::vector<int>{16});
  type(p, Field::kSearchField, "beta");
  key(p, Field::kSearchField, VK_RETURN);
  EXPECT_TRUE(p->filtered().empty()) << "case counts";
  type(p, Field::kSearchField, "");
  key(p, Field::kSearchField, VK_RETURN);
  EXPECT_EQ(p->filtered().size(), 17u);

  // The wheel: three rows a notch, stopping with the last row at the top.
  const struct {
    // The first three turns add up on one list: 3, then 3 + 30 cut to 16, the last of 17 rows,
    // then 16 - 6 = 10. A list with a single row cannot move, and the member list moves by 9
    // within its 16 rows.
    RECT box;
    int list;
    int notches;
    int offset;
  } wheels[] = {{p->candidateBox(), 1, -1, 3}, {p->candidateBox(), 1, -10, 16}, {p->candidateBox(), 1, 2, 10},
                {p->groupBox(), 0, -4, 0}, {p->memberBox(), 2, -3, 9}};
  for (const auto& w : wheels) {
    POINT screen = centre(w.box);
    // A wheel message carries screen coordinates, unlike the button messages above, and the pane
    // picks the list under that point.
    ClientToScreen(p->hwnd(), &screen);
    SendMessage(p->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120 * w.notches), MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(p->scrollOffset(w.list), w.offset) << w.list << " " << w.notches;
  }
}

TEST_F(AccountGroupPaneTest, DeletesAreAskedFirstAndABoundGroupIsAskedAgain) {
  account("A1", "", "8001");
  group(5, "one", {{"A1", 2.0}});
  group(6, "two");
  CDockingAccountGroupSettingWnd* p = open();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->trashRects().size(), 2u);

  // takeBox() answers the open box and returns its title and text joined by a bar: 3 presses 否 and
  // 2 presses 是.
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, at(centre(p->trashRects()[1])));
  EXPECT_EQ(takeBox(3), "删除账号组|确定删除账号组 \"two\"?");
  EXPECT_TRUE(deletes_.empty()) << "否 sends nothing";

  {
    std::lock_guard<std::mutex> guard(lock_);
    bound_ = "A1  策略3  spread\n";
  }
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, at(centre(p->trashRects()[0])));
  // The first 是 sends an unconfirmed delete. Its refusal is the answer waited for here, and it
  // opens the second box with the bound strategies. 否 there leaves both groups in place.
  ASSERT_NO_FATAL_FAILURE(awaitAnswer(p, [&] { EXPECT_EQ(takeBox(2), "删除账号组|确定删除账号组 \"one\"?"); }));
  EXPECT_EQ(takeBox(3), "删除账号组|A1  策略3  spread\n以上策略的跟单将被停用(影子策略保留), 确定删除该组?");
  EXPECT_EQ(p->groups().size(), 2u);
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, at(centre(p->trashRects()[0])));
  ASSERT_NO_FATAL_FAILURE(awaitAnswer(p, [&] { takeBox(2); }));
  // The second 是 sends the delete again, this time confirmed, and the server removes the group.
  ASSERT_NO_FATAL_FAILURE(awaitAnswer(p, [&] { takeBox(2); }));
  EXPECT_EQ(status(p), "组已删除, 绑定策略的跟单已停用");
  // Two unconfirmed attempts and one confirmed delete; group "two" was declined in its first box
  // and does not appear.
  EXPECT_EQ(deletes_, (std::vector<std::string>{"5", "5", "5!"}));
  ASSERT_EQ(p->groups().size(), 1u);
  // The deleted group was the first, so the remaining one moves up to position 0 and is selected.
  EXPECT_EQ(p->selectedGroup(), 0);
  EXPECT_EQ(p->groups()[0].groupId, 6);
}

TEST_F(AccountGroupPaneTest, UnsavedEditsAreDroppedOnlyAfterTheUserSaysSo) {
  account("A1", "", "8001");
  group(5, "one");
  CDockingAccountGroupSettingWnd* p = open();
  ASSERT_NE(p, nullptr);
  p->selectCandidate(0);
  press(p, Button::kAdd);
  ASSERT_TRUE(p->hasUnsavedEdits());

  // A create reloads the list: asked first, 否 keeps everything.
  type(p, Field::kNameField, "two");
  // The name is valid, so the question comes from the unsaved member alone. It has to come before
  // the save, because the reload that follows a create would replace the edited group.
  press(p, Button::kCreate);
  EXPECT_EQ(takeBox(3), "创建账号组|重新读取账号组将丢弃未保存的修改, 确定继续?");
  EXPECT_TRUE(saves().empty());
  EXPECT_EQ(p->groups()[0].memberCount, 1);

  // Closing asks too; 否 keeps the pane, 是 closes it.
  EXPECT_FALSE(p->mayClose());
  // mayClose() answers false as soon as it has opened the question, without waiting for the reply;
  // after 是 the pane closes itself later.
  EXPECT_EQ(takeBox(3), "账号组设置|有未保存的修改, 关闭将丢弃这些修改, 确定关闭?");
  EXPECT_TRUE(IsWindow(p->hwnd()));
  // The handle is kept because the pane must not be used once its window is gone.
  const HWND window = p->hwnd();
  EXPECT_FALSE(p->mayClose());
  takeBox(2);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }, 30000));
}

// The selected member's ratio stands out from the selected row's fill, as the others' from the list's.
TEST_F(AccountGroupPaneTest, TheSelectedMembersRatioReads) {
  account("A1", "张三", "8001");
  account("A2", "", "8002");
  group(5, "套利一组", {{"A1", 1.0}, {"A2", 2.5}});
  SetCursorPos(3000, 3000);
  CDockingAccountGroupSettingWnd* p = open();
  ASSERT_NE(p, nullptr);
  // Selects the second member with a full press and release, so the paint below shows one ratio on
  // a selected row and one on a plain row.
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, at(row(p->memberBox(), 1)));
  SendMessage(p->hwnd(), WM_LBUTTONUP, 0, at(row(p->memberBox(), 1)));
  ASSERT_EQ(p->selectedMember(), 1);
  InvalidateRect(p->hwnd(), nullptr, false);
  UpdateWindow(p->hwnd());
  // WCAG's relative luminance and contrast ratio of a cell's fill (inside its frame) and its text's strongest pixel.
  const auto luminance = [](uint32_t rgb) {
    const auto channel = [](uint32_t v) {
      const double c = v / 255.0;
      // Turns an sRGB channel into linear light; dark values follow a straight line and the others
      // a power curve.
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white has luminance 1 and black 0.
    return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) + 0.0722 * channel(rgb & 0xFF);
  };
  const auto contrast = [&](const RECT& cell) {
    // The picture is taken from the desktop, so the cell's corner is converted to screen
    // coordinates while its width and height stay the same.
    POINT origin{cell.left, cell.top};
    ClientToScreen(p->hwnd(), &origin);
    const std::string path = OutputPath("account_group_ratio_cell.png");
    EXPECT_TRUE(SaveDesktopPng(path.c_str(), RECT{origin.x, origin.y, origin.x + cell.right - cell.left, origin.y + cell.bottom - cell.top}));
    auto shot = platform::gfx::Image::loadPng(path);
    // Both cells use the same path, so the file is removed as soon as it has been read. An image
    // that cannot be loaded gives 0, which fails the comparison with 3.0.
    std::filesystem::remove(path);
    if (!shot.has_value()) return 0.0;
    // The point (2, 2) lies inside the frame and in the corner of the cell, where the fill is
    // expected and not the text.
    const double fill = luminance(shot->pixel(2, 2) & 0xFFFFFF);
    // A ratio of 1 means equal luminance and is the lowest possible; white on black gives 1.05 /
    // 0.05 = 21. The loop leaves out the outermost pixels, because the frame could otherwise pass
    // for well readable text.
    double best = 1;
    for (int y = 1; y + 1 < shot->height(); ++y)
      for (int x = 1; x + 1 < shot->width(); ++x) {
        const double l = luminance(shot->pixel(x, y) & 0xFFFFFF);
        best = std::max(best, (std::max(l, fill) + 0.05) / (std::min(l, fill) + 0.05));
      }
    return best;
  };
  ASSERT_EQ(p->ratioRects().size(), 2u);
  EXPECT_GE(contrast(p->ratioRects()[0]), 3.0) << "a member's ratio on the list";
  EXPECT_GE(contrast(p->ratioRects()[1]), 3.0) << "the selected member's ratio on the selected row";
}

TEST_F(AccountGroupPaneTest, PicturesAtBothScales) {
  account("A1", "张三", "8001");
  account("A2", "", "8002");
  account("A3", "李四", "");
  // Z9 has no account behind it, so the picture includes a member shown by its bare id.
  group(5, "套利一组", {{"A1", 1.0}, {"A3", 2.5}, {"Z9", 0.5}});
  group(6, "趋势");
  // The second rectangle is 1140 by 660, which is 760 by 440 at scale 1.5.
  struct Case {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 760, 440}, "account_group_pane"}, {{1400, 100, 2540, 760}, "account_group_pane_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(3000, 3000);
    CDockingAccountGroupSettingWnd* p = open(c.where);
    ASSERT_NE(p, nullptr);
    // The status is set by hand, so the picture shows an error text without an edit having to fail
    // first.
    p->setStatus("比例须在 (0, 100] 之间, 已恢复原值", true);
    InvalidateRect(p->hwnd(), nullptr, false);
    expectPicture(c.where, c.picture, 40, 800);
    DestroyWindow(p->hwnd());
  }
}

}  // namespace
