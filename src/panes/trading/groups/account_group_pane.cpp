/*
 * Shows groups, candidate accounts and the members of the selected group as three painted lists
 * with child edits and buttons over them, and edits the groups in memory. groups_ holds the edited
 * records and loaded_ the state last taken from the back end; a difference between the two is an
 * unsaved edit. A request goes from post() to a job that calls runRequest, and its Answer comes
 * back as a window message to onAnswer, which is where both lists are replaced or brought in step.
 * Painting records the trash and ratio rectangles that later clicks are tested against. Questions
 * are answered through callbacks, so these check that the window still exists before they touch
 * the pane.
 */
#include "panes/trading/groups/account_group_pane.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "app/frontend_tasks.h"
#include "app/signed_in_user.h"
#include "app/ui_scale.h"
#include "backend/account_commands.h"
#include "chart/engine/draw/icons.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "core/code_page.h"
#include "panes/trading/common/pane_metrics.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/pane_type_registry.h"
#include "ui/docking/workspace_panes.h"

namespace panes::trading {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr pui::UINT kFieldIds[3] = {2501, 2502, 2503};
// Button i gets id 2504 + i, so the five buttons take 2504 to 2508, right after the three fields.
constexpr pui::UINT kFirstButtonId = 2504;
// A COLORREF holds blue in the high byte and red in the low one: 0x9E5A00 is blue 158, green 90,
// red 0.
constexpr pui::COLORREF kBack = 0x000000;
constexpr pui::COLORREF kListBack = 0x1E1E1E;     // (30, 30, 30)
constexpr pui::COLORREF kFrame = 0x505050;        // (80, 80, 80)
constexpr pui::COLORREF kText = 0xDCDCDC;         // (220, 220, 220)
constexpr pui::COLORREF kTitle = 0x969696;        // (150, 150, 150)
constexpr pui::COLORREF kSelected = 0x9E5A00;     // (0, 90, 158)
constexpr pui::COLORREF kTrashHot = 0x483E3A;     // (58, 62, 72)
constexpr pui::COLORREF kRatio = 0xCC7A00;        // (0, 122, 204)
constexpr pui::COLORREF kError = 0x5154E5;        // (229, 84, 81)
constexpr pui::COLORREF kSuccess = 0x78C860;      // (96, 200, 120)
constexpr int kTrashIcon = 376, kTrashIconLarge = 421;
// In button order. The first three match the table of actions in onCreate; the last two both save.
const char* const kCaptions[5] = {"+", ">", "<", "确定", "应用"};

std::string gbk(const char* utf8) { return utf8ToAcpString(utf8); }
int px(int n) { return scaledPx(n); }
int rowHeight() { return px(24); }

// The last row may be scrolled up to the top of its box: offset 9 in a list of 5 becomes 4. The
// empty case is taken apart because std::clamp must not get an upper bound below the lower one.
int clampOffset(int offset, int count) { return count <= 0 ? 0 : std::clamp(offset, 0, count - 1); }

// The answer's text as the pane shows it: at most 255 characters.
std::string answerMessage(const std::string& utf8) {
  std::u16string wide = utf8ToCString(utf8);
  // The limit counts UTF-16 units, which is why the text is widened first: a common Chinese
  // character counts as one here, not as three bytes.
  if (wide.size() > 255) wide.resize(255);
  const char* back = wideToUtf8(wide.c_str());
  return back != nullptr ? back : std::string();
}

// Copies four fields out of each record, so the full records need not leave the job that fetched
// them.
std::vector<GroupAccount> keptAccounts(const std::vector<QKAccountConfig>& records) {
  std::vector<GroupAccount> out;
  out.reserve(records.size());
  for (const QKAccountConfig& r : records)
    out.push_back({std::string(r.accountId, strnlen(r.accountId, sizeof r.accountId)),
                   std::string(r.accountName, strnlen(r.accountName, sizeof r.accountName)),
                   std::string(r.investorId, strnlen(r.investorId, sizeof r.investorId)), r.exchangeType});
  return out;
}

// Runs one request against the back end (a job thread).
void runRequest(QKClientProxy& proxy, const std::string& user, CDockingAccountGroupSettingWnd::Answer& a) {
  using Request = CDockingAccountGroupSettingWnd::Request;
  // Runs in the same job as the change before it, so one answer carries both the outcome and the
  // fresh list. A failed listing shows in groupsTaken and leaves `result` as it was.
  auto listGroups = [&] { a.groupsTaken = proxy.queryAccountGroups(a.groups) == 0; };
  switch (a.request) {
    case Request::Load: {
      std::vector<QKAccountConfig> records;
      a.accountsTaken = proxy.queryAccountList(user.c_str(), records) == 0;
      if (a.accountsTaken) a.accounts = keptAccounts(records);
      // Overwrites the full records before the vector is freed. It has to follow keptAccounts,
      // which reads them, and it runs whether or not the query succeeded.
      std::fill(reinterpret_cast<unsigned char*>(records.data()),
                reinterpret_cast<unsigned char*>(records.data() + records.size()), 0);
      listGroups();
      return;
    }
    case Request::Create:
      // The new group's id is written to a.groupId, by which onAnswer selects the group in the
      // fresh list.
      a.result = proxy.saveAccountGroup(a.saved, &a.groupId, &a.message);
      if (a.result == 0) listGroups();
      return;
    case Request::Save:
    // Both save requests do the same work here; onAnswer closes the pane for SaveAndClose.
    case Request::SaveAndClose:
      a.result = proxy.saveAccountGroup(a.saved, nullptr, &a.message);
      return;
    case Request::Delete:
    case Request::ForceDelete:
      // Fills a.detail as well as the message: a refusal that comes with a detail makes onAnswer
      // offer the forced delete.
      a.result = proxy.deleteAccountGroup(a.groupId, &a.message, a.request == Request::ForceDelete, &a.detail);
      if (a.result == 0) listGroups();
      return;
  }
}

}  // namespace

CDockingAccountGroupSettingWnd::CDockingAccountGroupSettingWnd() { setPaneType(kAccountGroupPaneType); }

// Uses the same owner key that post() hands to the task queue, so it concerns this pane's jobs and
// no others.
CDockingAccountGroupSettingWnd::~CDockingAccountGroupSettingWnd() { qk_frontend_tasks::joinJobsOf(this, false); }

int CDockingAccountGroupSettingWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  // Keeps the pane's own painting, which fills the whole client area, from drawing over the edits
  // and buttons.
  pui::SetWindowLongStyle(hwnd(), pui::GetWindowLongStyle(hwnd()) | pui::WS_CLIPCHILDREN);
  const gfx::HFONT* font = chart::engine::getUIScaleFontSet()->slot(chart::engine::Normal);
  const char* const cues[3] = {"输入组名", "账号查找", nullptr};
  for (std::size_t i = 0; i < edits_.size(); ++i) {
    ui::controls::QKFlatEdit& e = edits_[i];
    e.textColour = kText;
    e.backgroundColour = e.borderColour = e.focusBorderColour = kListBack;
    // The 10 by 10 rectangle is a placeholder, as layout() below places every control. A failure
    // returns -1, which makes Windows give up creating the window.
    if (!e.create(pui::WS_CHILD | pui::WS_VISIBLE | pui::ES_AUTOHSCROLL, 0, pui::RECT{0, 0, 10, 10}, hwnd(),
                  kFieldIds[i]))
      return -1;
    if (font != nullptr) pui::SendMessage(e.hwnd(), pui::WM_SETFONT, reinterpret_cast<pui::WPARAM>(font), 0);
    if (cues[i] != nullptr) e.setCueText(utf8ToCString(cues[i]));
  }
  // Stays hidden until beginRatioEdit moves it over a ratio cell.
  pui::ShowWindow(field(kRatioEditor).hwnd(), pui::SW_HIDE);
  // Buttons 0 to 2 call the method at their index. Buttons 3 and 4 get a null action and fall
  // through to saveSelectedGroup, with `close` true for the confirm button alone.
  void (CDockingAccountGroupSettingWnd::*const actions[3])() = {&CDockingAccountGroupSettingWnd::createGroup,
                                                                &CDockingAccountGroupSettingWnd::addSelectedAccount,
                                                                &CDockingAccountGroupSettingWnd::removeSelectedMember};
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    ui::controls::ZRRoundButton& b = buttons_[i];
    b.setText(gbk(kCaptions[i]).c_str());
    if (i == kConfirm)
      b.setColors({0xCC7A00, 0xE0911C, 0xAA6400, 0x3E3C3C, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x6E6E6E, 0xCC7A00, kBack});
    if (!b.createChild(hwnd(), pui::RECT{0, 0, 10, 10}, kFirstButtonId + static_cast<pui::UINT>(i))) return -1;
    b.setClickHandler([this, i, action = i < 3 ? actions[i] : nullptr](int32_t mouse) {
      if (mouse != 0) return;
      if (action != nullptr) (this->*action)();
      else saveSelectedGroup(i == kConfirm);
    });
  }
  layout();
  // The first load is asked once the pane stands in its workspace (after its creation and float):
  // an answer keyed to the pane while it is still being made would never find it.
  pui::PostMessage(hwnd(), kGroupLoadMessage, 0, 0);
  return 0;
}

void CDockingAccountGroupSettingWnd::unsubscribe() { qk_frontend_tasks::stopOwner(this, false); }

// Compares by position, which works because loaded_ starts as a copy of groups_ and neither is
// reordered afterwards. A ratio still being typed does not count until commitRatioEdit has stored
// it.
bool CDockingAccountGroupSettingWnd::hasUnsavedEdits() const {
  if (groups_.size() != loaded_.size()) return true;
  for (std::size_t i = 0; i < groups_.size(); ++i)
    if (!sameGroupRecord(groups_[i], loaded_[i])) return true;
  return false;
}

bool CDockingAccountGroupSettingWnd::mayClose() {
  // Stores a ratio still being typed first, so that it counts as an edit in the test below.
  commitRatioEdit();
  // The close is refused while the question is open. A yes sets closeConfirmed_ and requests the
  // close again, and this line then lets it through without asking twice.
  if (closeConfirmed_ || !hasUnsavedEdits() || ui::docking::workspacesTearingDown()) return true;
  const pui::HWND window = hwnd();
  ui::controls::CPopupConfirmWnd::show(gbk("账号组设置").c_str(), gbk("有未保存的修改, 关闭将丢弃这些修改, 确定关闭?").c_str(),
                                       2, [this, window](int32_t result) {
                                         // The window is tested before any member is used, as the
                                         // pane may be gone by the time the answer comes. Result 2
                                         // is the one that goes on; every other result changes
                                         // nothing.
                                         if (result != 2 || !pui::IsWindow(window)) return;
                                         closeConfirmed_ = true;
                                         ui::docking::requestClosePane(this);
                                       });
  return false;
}

// With px(n) equal to n and a client of 800 by 500, c is 196, g is 196 + 538 / 2 = 465, t is 70
// and b is 448. The boxes then span 14 to 184, 196 to 465 and 517 to 786 across; the 52 between
// the last two holds the add and remove buttons.
void CDockingAccountGroupSettingWnd::computeBoxes(const pui::RECT& client) {
  const int w = pui::Width(client), h = pui::Height(client);
  const int c = px(14) + px(170) + px(12);
  const int g = c + (w - px(14) - c - px(52)) / 2;
  const int t = px(14) + px(34) + px(22), b = h - px(36) - px(16);
  groupBox_ = pui::RECT{px(14), t, px(14) + px(170), b};
  candidateBox_ = pui::RECT{c, t, g, b};
  memberBox_ = pui::RECT{g + px(52), t, w - px(14), b};
}

void CDockingAccountGroupSettingWnd::layout() {
  if (hwnd() == nullptr) return;
  pui::RECT client;
  pui::GetClientRect(hwnd(), &client);
  computeBoxes(client);
  const int w = pui::Width(client), h = pui::Height(client);
  const int editH = paneControlHeight();
  // Centres the controls in the 34 unit strip above the list titles.
  const int top = px(14) + (px(34) - editH) / 2;
  pui::MoveWindow(field(kNameField).hwnd(), px(14) + 1, top, px(170) - px(6) - px(28), editH, true);
  pui::MoveWindow(button(kCreate).hwnd(), px(14) + px(170) - px(28), top, px(28), editH, true);
  const int c = candidateBox_.left;
  // The halved width is the candidate box's own, less 2, so the field sits one pixel inside the
  // box on both sides: 197 to 464 in a client 800 wide at scale 1.
  pui::MoveWindow(field(kSearchField).hwnd(), c + 1, top, (w - px(52) - c - px(14)) / 2 - 2, editH, true);
  const int t = groupBox_.top, b = groupBox_.bottom;
  const int bx = candidateBox_.right + (px(52) - px(36)) / 2;
  // Centres the two buttons and their gap, 66 units in all, on the lists: with t 70 and b 448 the
  // first starts at 226 and the second ends at 292.
  const int y0 = t + (b - 2 * px(28) - px(10) - t) / 2;
  pui::MoveWindow(button(kAdd).hwnd(), bx, y0, px(36), px(28), true);
  pui::MoveWindow(button(kRemove).hwnd(), bx, y0 + px(10) + px(28), px(36), px(28), true);
  const int by = h - px(28) - px(14);
  pui::MoveWindow(button(kApply).hwnd(), w - px(72) - px(14), by, px(72), px(28), true);
  pui::MoveWindow(button(kConfirm).hwnd(), w - 2 * px(72) - px(14) - px(10), by, px(72), px(28), true);
  // The cell under the ratio editor moves with the new size, so an open edit is dropped and its
  // text is not stored.
  cancelRatioEdit();
  repaint();
}

void CDockingAccountGroupSettingWnd::repaint() {
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

void CDockingAccountGroupSettingWnd::setStatus(const char* utf8, bool error, const std::string& messageUtf8) {
  // Converted once here, because painting draws the stored text through the ANSI call. The
  // caller's own words are kept whole; the 255 limit applies to the back end's message alone.
  status_ = utf8ToAcpString(std::string(utf8) + answerMessage(messageUtf8));
  statusError_ = error;
  repaint();
}

void CDockingAccountGroupSettingWnd::post(Request request, AccountGroupRecord record, int64_t groupId) {
  bumpStateRevision();
  auto answer = std::make_unique<Answer>();
  answer->ref = getPaneRef();
  answer->request = request;
  answer->saved = record;
  answer->groupId = groupId;
  // Stays at -1 when no proxy is there to run the request, so create, save and delete then report
  // a failure.
  answer->result = -1;
  if (clientProxy() == nullptr) {
    // Without a proxy the answer is handled at once, inside this call, so onAnswer may have
    // changed the lists before post() returns.
    onAnswer(answer.release());
    return;
  }
  // The window handle and the user id are read here and captured by value, so the job itself
  // touches no member of the pane.
  const pui::HWND window = hwnd();
  const std::string user = signedInUser().userId;
  // The shared_ptr keeps the lambda copyable, which a captured unique_ptr would not. The job fills
  // in its own copy of the answer.
  qk_frontend_tasks::post(this, [window, user, answer = std::shared_ptr<Answer>(std::move(answer))] {
    auto owned = std::make_unique<Answer>(*answer);
    if (QKClientProxy* proxy = clientProxy()) runRequest(*proxy, user, *owned);
    // The message owns the answer once it is posted, and onAnswer deletes it. If posting fails,
    // `owned` still holds it and frees it here.
    if (pui::PostMessage(window, kGroupAnswerMessage, 0, reinterpret_cast<pui::LPARAM>(owned.get()))) owned.release();
  });
}

void CDockingAccountGroupSettingWnd::takeGroups(std::vector<AccountGroupRecord> groups, int64_t preferred) {
  // Must come before the swap: editedMember_ is a row of the old list, and a later commit would
  // write its text into a different group.
  cancelRatioEdit();
  groups_ = std::move(groups);
  loaded_ = groups_;
  selectedGroup_ = -1;
  // A preferred id of 0 means none. With ids 5, 7 and 9, preferring 7 selects row 1; preferring 0,
  // or an id not in the list, selects row 0. An empty list leaves -1.
  for (std::size_t i = 0; preferred != 0 && i < groups_.size(); ++i)
    if (groups_[i].groupId == preferred) selectedGroup_ = static_cast<int>(i);
  if (selectedGroup_ < 0 && !groups_.empty()) selectedGroup_ = 0;
  selectedMember_ = -1;
  repaint();
}

void CDockingAccountGroupSettingWnd::onAnswer(Answer* raw) {
  // Takes ownership first, so every return below frees the answer, including the next one, which
  // drops an answer meant for a pane other than this one.
  const std::unique_ptr<Answer> a(raw);
  if (a->ref.resolve() != this) return;
  ++answersTaken_;
  switch (a->request) {
    case Request::Load:
      candidates_ = a->accountsTaken ? groupCandidates(a->accounts) : std::vector<GroupCandidate>{};
      // Has to follow the new candidates_, since filtered_ holds positions in it.
      applyAccountSearch();
      takeGroups(a->groupsTaken ? std::move(a->groups) : std::vector<AccountGroupRecord>{}, 0);
      // An empty account column says why.
      if (!a->accountsTaken) setStatus("交易账户列表未能取得, 请重新打开本窗口", true);
      else if (candidates_.empty()) setStatus("没有可加入账号组的交易账户(模拟账户 PAPERCTP 不参与多账户下单)", false);
      return;
    case Request::Create:
      if (a->result != 0) return setStatus("创建失败: ", true, a->message);
      // The name field is emptied on success alone, so after a refusal the typed name can be sent
      // again.
      pui::SetWindowTextA(field(kNameField).hwnd(), "");
      setStatus("组已创建, 请添加成员并设置比例", false);
      takeGroups(a->groupsTaken ? std::move(a->groups) : std::vector<AccountGroupRecord>{}, a->groupId);
      return;
    case Request::Save:
    case Request::SaveAndClose:
      if (a->result != 0) return setStatus("保存失败: ", true, a->message);
      // Takes over the record as it was sent, not the one now in groups_. A member added while the
      // save was under way therefore still counts as unsaved, and so do edits to other groups.
      for (std::size_t i = 0; i < loaded_.size(); ++i)
        if (loaded_[i].groupId == a->saved.groupId) loaded_[i] = a->saved;
      setStatus("已保存", false);
      // Goes through mayClose like any other close, so edits left in other groups still bring up
      // the question.
      if (a->request == Request::SaveAndClose) ui::docking::requestClosePane(this);
      return;
    case Request::Delete:
      // Three outcomes: deleted, refused with a detail, which leads to the question about a forced
      // delete, or refused without one, which shows in the status line. The edited groups are
      // replaced in the first case alone.
      if (a->result == 0) {
        setStatus("组已删除", false);
        takeGroups(a->groupsTaken ? std::move(a->groups) : std::vector<AccountGroupRecord>{}, 0);
      } else if (!a->detail.empty() && clientProxy() != nullptr) {
        askForcedDelete(a->groupId, a->detail);
      } else {
        setStatus("删除失败: ", true, a->message);
      }
      return;
    case Request::ForceDelete:
      if (a->result != 0) return setStatus("删除失败: ", true, a->message);
      setStatus("组已删除, 绑定策略的跟单已停用", false);
      takeGroups(a->groupsTaken ? std::move(a->groups) : std::vector<AccountGroupRecord>{}, 0);
      return;
  }
}

void CDockingAccountGroupSettingWnd::applyAccountSearch() {
  // The window text is in the ANSI code page, like the candidate texts it is matched against.
  const std::string search = hwnd() != nullptr ? pui::GetWindowTextA(field(kSearchField).hwnd()) : std::string();
  filtered_ = filterGroupCandidates(candidates_, search);
  // The selection is a row of filtered_, so it means nothing after a new search. The scroll offset
  // is left alone, as painting clamps it to the new count.
  selectedCandidate_ = -1;
}

void CDockingAccountGroupSettingWnd::askBeforeDroppingEdits(const char* title, std::function<void()> then) {
  // Runs `then` directly when nothing would be lost. Otherwise it runs later, from the question's
  // callback, so it must carry its own copies of what it needs.
  if (!hasUnsavedEdits()) return then();
  const pui::HWND window = hwnd();
  const ui::docking::PaneRef ref = getPaneRef();
  ui::controls::CPopupConfirmWnd::show(gbk(title).c_str(), gbk("重新读取账号组将丢弃未保存的修改, 确定继续?").c_str(), 2,
                                       [this, window, ref, then = std::move(then)](int32_t result) {
                                         if (result == 2 && pui::IsWindow(window) && ref.resolve() == this) then();
                                       });
}

void CDockingAccountGroupSettingWnd::createGroup() {
  // Read before the question and captured by value, so the group gets this name even if the field
  // changes meanwhile.
  const std::string name = pui::GetWindowTextA(field(kNameField).hwnd());
  if (name.empty()) return setStatus("请先输入组名", true);
  askBeforeDroppingEdits("创建账号组", [this, name] {
    // The field gives ANSI text while records store UTF-8. A null result becomes an empty name
    // instead of reaching the string constructor.
    const char* utf8 = acpToUtf8(name.c_str());
    post(Request::Create, newGroupRecord(utf8 != nullptr ? utf8 : ""), 0);
  });
}

void CDockingAccountGroupSettingWnd::addSelectedAccount() {
  if (selectedGroup_ < 0 || selectedGroup_ >= static_cast<int>(groups_.size()))
    return setStatus("请先创建/选择一个组", true);
  if (selectedCandidate_ < 0 || selectedCandidate_ >= static_cast<int>(filtered_.size())) return;
  // Two steps of indexing: with filtered_ holding 2 and 5, a selected row 1 means candidates_[5].
  const GroupCandidate& c = candidates_[static_cast<std::size_t>(filtered_[static_cast<std::size_t>(selectedCandidate_)])];
  int index = -1;
  // An account already in the group is no error: `index` is then its present row, which is
  // selected below. The new member exists in groups_ alone until the group is saved.
  if (addGroupMember(groups_[static_cast<std::size_t>(selectedGroup_)], c.accountId, &index) == MemberAdd::Full)
    return setStatus("组成员已达上限 16", true);
  selectedMember_ = index;
  repaint();
}

void CDockingAccountGroupSettingWnd::removeSelectedMember() {
  if (selectedGroup_ < 0 || selectedGroup_ >= static_cast<int>(groups_.size())) return;
  AccountGroupRecord& g = groups_[static_cast<std::size_t>(selectedGroup_)];
  if (selectedMember_ < 0 || selectedMember_ >= memberCount(g)) return;
  // Stores an open ratio edit while its row number still fits, since the removal moves the later
  // members up.
  commitRatioEdit();
  removeGroupMember(g, selectedMember_);
  // The selection stays on the same row, now the next member. Removing row 2 of 3 moves it to row
  // 1, and removing the only member leaves -1.
  if (selectedMember_ >= memberCount(g)) selectedMember_ = memberCount(g) - 1;
  repaint();
}

void CDockingAccountGroupSettingWnd::beginRatioEdit(int member) {
  if (selectedGroup_ < 0 || selectedGroup_ >= static_cast<int>(groups_.size())) return;
  const AccountGroupRecord& g = groups_[static_cast<std::size_t>(selectedGroup_)];
  // Cells are recorded by painting, so a member added since the last paint has none yet and cannot
  // be edited until it is drawn.
  if (member < 0 || member >= memberCount(g) || member >= static_cast<int>(ratio_.size())) return;
  // Stores the value of another cell still open, as the one editor serves all rows. It comes
  // before the text below is read, so that shows the stored ratio.
  commitRatioEdit();
  editedMember_ = member;
  const pui::HWND editor = field(kRatioEditor).hwnd();
  pui::SetWindowTextA(editor, groupRatioText(g.members[member].ratio).c_str());
  const pui::RECT& cell = ratio_[static_cast<std::size_t>(member)];
  pui::RECT box{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
  const int editH = paneControlHeight();
  // An edit lower than paneControlHeight is made taller and centred on the cell. If that height
  // were 26 and the cell 22, the editor would start 2 above the cell and end 2 below it.
  if (pui::Height(box) < editH) {
    box.top = cell.top + (pui::Height(cell) - editH) / 2;
    box.bottom = box.top + editH;
  }
  pui::MoveWindow(editor, box.left, box.top, pui::Width(box), pui::Height(box), true);
  pui::ShowWindow(editor, pui::SW_SHOW);
  pui::SetFocus(editor);
  // Selects the whole text, so typing replaces the old ratio.
  pui::SendMessage(editor, pui::EM_SETSEL, 0, -1);
  pui::SendMessage(editor, pui::EM_SCROLLCARET, 0, 0);
}

void CDockingAccountGroupSettingWnd::cancelRatioEdit() {
  editedMember_ = -1;
  // A size message can lead here before the editor has been created, hence the test.
  if (field(kRatioEditor).hwnd() != nullptr) pui::ShowWindow(field(kRatioEditor).hwnd(), pui::SW_HIDE);
}

void CDockingAccountGroupSettingWnd::commitRatioEdit() {
  if (editedMember_ < 0) return;
  // Row and text are taken before cancelRatioEdit, which resets editedMember_. From then on a
  // second call returns at once, so callers may commit without knowing whether an edit is open.
  const int member = editedMember_;
  const std::string text = pui::GetWindowTextA(field(kRatioEditor).hwnd());
  cancelRatioEdit();
  if (selectedGroup_ < 0 || selectedGroup_ >= static_cast<int>(groups_.size())) return;
  AccountGroupRecord& g = groups_[static_cast<std::size_t>(selectedGroup_)];
  if (member >= memberCount(g)) return;
  const std::optional<double> ratio = parseGroupRatio(text);
  // A refused text leaves the record as it was, and the next paint shows the old ratio again.
  if (!ratio) return setStatus("比例须在 (0, 100] 之间, 已恢复原值", true);
  g.members[member].ratio = *ratio;
  repaint();
}

// Sends the selected group alone; edits to other groups stay unsaved. True means the request was
// handed on, not that the save succeeded, which onAnswer reports later.
bool CDockingAccountGroupSettingWnd::saveSelectedGroup(bool close) {
  commitRatioEdit();
  if (selectedGroup_ < 0 || selectedGroup_ >= static_cast<int>(groups_.size())) {
    setStatus("没有可保存的组", true);
    return false;
  }
  const AccountGroupRecord& g = groups_[static_cast<std::size_t>(selectedGroup_)];
  if (memberCount(g) == 0) {
    setStatus("组内还没有成员", true);
    return false;
  }
  post(close ? Request::SaveAndClose : Request::Save, g, g.groupId);
  return true;
}

ui::controls::CPopupConfirmWnd* CDockingAccountGroupSettingWnd::deleteGroup(int index) {
  if (index < 0 || index >= static_cast<int>(groups_.size())) return nullptr;
  // The callback keeps the id rather than the row, since the list may have been replaced by the
  // time the question is answered.
  const int64_t id = groups_[static_cast<std::size_t>(index)].groupId;
  std::string text = "确定删除账号组 \"" + groupName(groups_[static_cast<std::size_t>(index)]) + "\"?";
  // Every group's edits are at stake, not just those of the deleted one, because a successful
  // delete reloads the whole list.
  if (hasUnsavedEdits()) text += "\n未保存的修改将被丢弃。";
  const pui::HWND window = hwnd();
  const ui::docking::PaneRef ref = getPaneRef();
  return ui::controls::CPopupConfirmWnd::show(gbk("删除账号组").c_str(), utf8ToAcpString(text).c_str(), 2,
                                              [this, window, ref, id](int32_t result) {
                                                if (result != 2 || !pui::IsWindow(window) || ref.resolve() != this) return;
                                                post(Request::Delete, AccountGroupRecord{}, id);
                                              });
}

void CDockingAccountGroupSettingWnd::askForcedDelete(int64_t groupId, const std::string& detailUtf8) {
  const std::string text = utf8ToAcpString(detailUtf8 + "以上策略的跟单将被停用(影子策略保留), 确定删除该组?");
  const pui::HWND window = hwnd();
  ui::controls::CPopupConfirmWnd::show(gbk("删除账号组").c_str(), text.c_str(), 2, [this, window, groupId](int32_t result) {
    // The proxy is tested again, as it may have gone while the question was open.
    if (result != 2 || !pui::IsWindow(window) || clientProxy() == nullptr) return;
    post(Request::ForceDelete, AccountGroupRecord{}, groupId);
  });
}

int CDockingAccountGroupSettingWnd::rowAt(const pui::RECT& box, int list, pui::POINT p) const {
  // With a box top of 70, rows 24 high and a scroll offset of 2, a click at y 130 gives 60 / 24 +
  // 2 = row 4. The result can lie past the last row, so callers check it against their count.
  return (p.y - box.top) / rowHeight() + scroll_[static_cast<std::size_t>(list)];
}

bool CDockingAccountGroupSettingWnd::onLeftButtonDown(pui::POINT p) {
  // Edits end on any press in the pane, before a click can change the selected group the ratio
  // belongs to.
  commitRatioEdit();
  // Tested before the group box, which contains the bins, so a click on one asks about deleting
  // without selecting its row. Rows not drawn have empty rectangles, which no point hits.
  for (std::size_t i = 0; i < trash_.size(); ++i) {
    if (!pui::PtInRect(trash_[i], p)) continue;
    deleteGroup(static_cast<int>(i));
    return true;
  }
  if (pui::PtInRect(groupBox_, p)) {
    const int row = rowAt(groupBox_, 0, p);
    // Pressing the group already selected changes nothing, so its member selection is kept.
    if (row >= 0 && row < static_cast<int>(groups_.size()) && row != selectedGroup_) {
      selectedGroup_ = row;
      selectedMember_ = -1;
      repaint();
    }
    return true;
  }
  if (pui::PtInRect(candidateBox_, p)) {
    const int row = rowAt(candidateBox_, 1, p);
    if (row >= 0 && row < static_cast<int>(filtered_.size())) {
      selectedCandidate_ = row;
      repaint();
    }
    return true;
  }
  if (pui::PtInRect(memberBox_, p)) {
    const int row = rowAt(memberBox_, 2, p);
    if (selectedGroup_ >= 0 && selectedGroup_ < static_cast<int>(groups_.size()) && row >= 0 &&
        row < memberCount(groups_[static_cast<std::size_t>(selectedGroup_)])) {
      selectedMember_ = row;
      repaint();
    }
    return true;
  }
  return false;
}

bool CDockingAccountGroupSettingWnd::onDoubleClick(pui::POINT p) {
  if (pui::PtInRect(candidateBox_, p)) {
    const int row = rowAt(candidateBox_, 1, p);
    if (row >= 0 && row < static_cast<int>(filtered_.size())) {
      selectedCandidate_ = row;
      addSelectedAccount();
    }
    return true;
  }
  for (std::size_t i = 0; i < ratio_.size(); ++i) {
    if (!pui::PtInRect(ratio_[i], p)) continue;
    beginRatioEdit(static_cast<int>(i));
    return true;
  }
  // Windows sends the second of two quick presses as a double click instead of a button press, so
  // it is handled as a press here and fast clicking is not lost.
  return onLeftButtonDown(p);
}

bool CDockingAccountGroupSettingWnd::onWheel(pui::POINT screen, int delta) {
  pui::POINT p = screen;
  // Wheel messages carry screen coordinates, while the boxes are in client coordinates.
  pui::ScreenToClient(hwnd(), &p);
  // A delta of 240 is two notches and moves the list 6 rows up. Deltas below 120, as fine wheels
  // send, would divide to 0, so they count as one notch in their direction.
  const int notches = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : -1);
  const int step = -3 * notches;  // a notch away from the user shows earlier rows
  const bool grouped = selectedGroup_ >= 0 && selectedGroup_ < static_cast<int>(groups_.size());
  const struct {
    const pui::RECT& box;
    int count;
  } lists[3] = {{groupBox_, static_cast<int>(groups_.size())},
                {candidateBox_, static_cast<int>(filtered_.size())},
                {memberBox_, grouped ? memberCount(groups_[static_cast<std::size_t>(selectedGroup_)]) : 0}};
  for (std::size_t i = 0; i < 3; ++i) {
    if (!pui::PtInRect(lists[i].box, p)) continue;
    int& offset = scroll_[i];
    offset = std::max(0, offset + step);
    if (i != 2 || grouped) offset = clampOffset(offset, lists[i].count);
    repaint();
    return true;
  }
  return false;
}

bool CDockingAccountGroupSettingWnd::preTranslateMessage(pui::MSG& msg) {
  if (msg.message != pui::WM_KEYDOWN) return CDockingWndZRBase::preTranslateMessage(msg);
  const pui::HWND editor = field(kRatioEditor).hwnd(), search = field(kSearchField).hwnd();
  // Enter stores the ratio and Escape drops it. Returning true ends the handling of the key here,
  // so the edit does not get it.
  if (msg.hwnd == editor && (msg.wParam == pui::VK_RETURN || msg.wParam == pui::VK_ESCAPE)) {
    if (msg.wParam == pui::VK_RETURN) commitRatioEdit();
    else cancelRatioEdit();
    repaint();
    return true;
  }
  if (msg.hwnd == search && msg.wParam == pui::VK_RETURN) {
    applyAccountSearch();
    repaint();
    return true;
  }
  const bool inField = msg.hwnd == editor || msg.hwnd == search || msg.hwnd == field(kNameField).hwnd();
  // The high bit of the key state says that Ctrl is held. The clipboard message is sent straight
  // to the focused field and the key goes no further.
  if (inField && (pui::GetKeyState(pui::VK_CONTROL) & 0x8000) != 0) {
    const pui::UINT clip = msg.wParam == 'V' ? pui::WM_PASTE : msg.wParam == 'C' ? pui::WM_COPY : msg.wParam == 'X' ? pui::WM_CUT : 0;
    if (clip != 0) {
      pui::SendMessage(msg.hwnd, clip, 0, 0);
      return true;
    }
  }
  return CDockingWndZRBase::preTranslateMessage(msg);
}

void CDockingAccountGroupSettingWnd::paintGdi(gfx::DC& dc, const pui::RECT& client) {
  const UiScaleScope scale(hwnd());
  if (pui::Width(client) <= 0 || pui::Height(client) <= 0) return;
  // Worked out again from the client area being painted, so the boxes that clicks are tested
  // against match what is drawn.
  computeBoxes(client);
  const int w = pui::Width(client), h = pui::Height(client);
  const gfx::HFONT* font = chart::engine::getUIScaleFontSet()->slot(chart::engine::Normal);
  const gfx::HGDIOBJ oldFont = font != nullptr ? dc.SelectObject(*font) : gfx::HGDIOBJ{};
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.FillRect(client, gfx::CreateSolidBrush(kBack));
  const unsigned line = gfx::DT_SINGLELINE | gfx::DT_VCENTER;
  const unsigned cut = line | gfx::DT_LEFT | gfx::DT_END_ELLIPSIS;
  auto text = [&](const std::string& s, pui::RECT r, pui::COLORREF colour, unsigned format) {
    dc.SetTextColor(colour);
    dc.DrawTextA(s.c_str(), -1, &r, format);
  };
  const int t = groupBox_.top, b = groupBox_.bottom, titleTop = t - px(22);
  text(gbk("账号组"), pui::RECT{groupBox_.left, titleTop, groupBox_.right, t}, kTitle, line | gfx::DT_LEFT);
  text(gbk("可选账号 (双击直接添加)"), pui::RECT{candidateBox_.left, titleTop, candidateBox_.right, t}, kTitle,
       line | gfx::DT_LEFT);
  text(gbk("已选账号"), pui::RECT{memberBox_.left, titleTop, memberBox_.right - px(8) - px(70), t}, kTitle, line | gfx::DT_LEFT);
  text(gbk("下单比例(双击修改)"), pui::RECT{memberBox_.right - px(160), titleTop, memberBox_.right - px(4), t}, kTitle,
       line | gfx::DT_RIGHT);
  for (const pui::RECT* box : {&groupBox_, &candidateBox_, &memberBox_}) {
    dc.FillRect(*box, gfx::CreateSolidBrush(kListBack));
    dc.FrameRect(*box, gfx::CreateSolidBrush(kFrame));
  }
  const int rh = rowHeight();
  // Rows from a list's offset while a whole row fits; `row` draws one.
  auto rows = [&](const pui::RECT& box, int list, int count, int selected, auto&& row) {
    int& offset = scroll_[static_cast<std::size_t>(list)];
    // Writes the clamped offset back, so a list that has shrunk is not left scrolled past its end
    // and rowAt counts from the same first row.
    offset = clampOffset(offset, count);
    // A row that would cross the bottom edge is left out: a box from 70 to 448 with rows of 24
    // starts at 71 and shows 15.
    for (int i = offset, top = box.top + 1; i < count && top + rh <= box.bottom; ++i, top += rh) {
      const pui::RECT r{box.left + 1, top, box.right - 1, top + rh};
      if (i == selected) dc.FillRect(r, gfx::CreateSolidBrush(kSelected));
      row(i, r);
    }
  };
  // Cleared on every paint, so a row scrolled out of view leaves no rectangle behind that a click
  // could hit.
  trash_.assign(groups_.size(), pui::RECT{0, 0, 0, 0});
  // The pointer is read while painting, so the highlight of a bin follows it when the pane is next
  // drawn.
  pui::POINT cursor{-1, -1};
  pui::GetCursorPos(&cursor);
  pui::ScreenToClient(hwnd(), &cursor);
  const int iconSide = px(14);
  // Picks the image by the side it is drawn at: 14 takes the small one, 28 the large one.
  const gfx::Image* icon = chart::engine::getCachedImage(iconSide > 24 ? kTrashIconLarge : kTrashIcon);
  rows(groupBox_, 0, static_cast<int>(groups_.size()), selectedGroup_, [&](int i, const pui::RECT& r) {
    text(groupTitle(groups_[static_cast<std::size_t>(i)]), pui::RECT{r.left + px(8), r.top, r.right - px(18) - px(4), r.bottom},
         kText, cut);
    const pui::RECT bin{r.right - px(4) / 2 - px(18), r.top + 2, r.right - px(4) / 2, r.bottom - 2};
    if (pui::PtInRect(bin, cursor)) dc.FillRect(bin, gfx::CreateSolidBrush(kTrashHot));
    chart::engine::drawImageCentered(dc, icon, bin, iconSide, iconSide, 1.0f);
    trash_[static_cast<std::size_t>(i)] = bin;
  });
  rows(candidateBox_, 1, static_cast<int>(filtered_.size()), selectedCandidate_, [&](int i, const pui::RECT& r) {
    const GroupCandidate& c = candidates_[static_cast<std::size_t>(filtered_[static_cast<std::size_t>(i)])];
    text(c.text, pui::RECT{r.left + px(8), r.top, r.right, r.bottom}, kText, cut);
  });
  const bool grouped = selectedGroup_ >= 0 && selectedGroup_ < static_cast<int>(groups_.size());
  // One cell for each member, empty until its row is drawn; onDoubleClick finds the member by the
  // cell's position in this list.
  ratio_.assign(grouped ? static_cast<std::size_t>(memberCount(groups_[static_cast<std::size_t>(selectedGroup_)])) : 0,
                pui::RECT{0, 0, 0, 0});
  if (grouped) {
    const AccountGroupRecord& g = groups_[static_cast<std::size_t>(selectedGroup_)];
    rows(memberBox_, 2, memberCount(g), selectedMember_, [&](int i, const pui::RECT& r) {
      text(groupMemberText(candidates_, memberAccountId(g.members[i])),
           pui::RECT{r.left + px(8), r.top, r.right - px(70) - px(4), r.bottom}, kText, cut);
      const pui::RECT cell{r.right - px(70), r.top + 1, r.right - px(4), r.bottom - 1};
      dc.FrameRect(cell, gfx::CreateSolidBrush(kFrame));
      // On the selected row's blue the ratio's own blue would not read; it takes the row's text colour there.
      text(groupRatioText(g.members[i].ratio), cell, i == selectedMember_ ? kText : kRatio, line | gfx::DT_CENTER);
      ratio_[static_cast<std::size_t>(i)] = cell;
    });
  }
  // Uses the 16 unit strip left free between the lists and the bottom row of buttons.
  if (!status_.empty())
    text(status_, pui::RECT{px(14), b + 2, w - px(14), b + px(16)}, statusError_ ? kError : kSuccess, cut);
  text(gbk("委托类型: 跟单 (按委托数量×比例下单)"),
       pui::RECT{px(14), h - px(28) - px(14), w - 2 * px(72) - px(12) - px(14) - px(10), h - px(14)}, kTitle, cut);
  // Puts the earlier font back, so the device context does not keep this one selected after the
  // paint.
  if (oldFont) dc.SelectObject(oldFont);
}

pui::LRESULT CDockingAccountGroupSettingWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_SIZE: {
      // The base class handles the new size first; layout() then reads the client area and places
      // the controls in it.
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      layout();
      return r;
    }
    case pui::WM_ERASEBKGND:
      // Reports the background as erased, since paintGdi fills it; erasing it here as well would
      // flicker.
      return 1;
    case pui::WM_LBUTTONDOWN:
      if (onLeftButtonDown(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)})) return 0;
      break;
    case pui::WM_LBUTTONDBLCLK:
      if (onDoubleClick(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)})) return 0;
      break;
    case pui::WM_MOUSEWHEEL:
      if (onWheel(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)}, pui::GET_WHEEL_DELTA_WPARAM(w))) return 0;
      break;
    case kGroupLoadMessage:
      post(Request::Load, AccountGroupRecord{}, 0);
      return 0;
    case kGroupAnswerMessage:
      // Hands the answer's ownership to onAnswer, so `l` must not be used afterwards.
      onAnswer(reinterpret_cast<Answer*>(l));
      return 0;
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

void registerAccountGroupPaneType() {
  ui::docking::registerPaneType(kAccountGroupPaneType, [] { return new CDockingAccountGroupSettingWnd; }, false, false);
  // The answer travels as a bare pointer in the message, so the message layer is told its real
  // type here, to delete one that is never handled.
  pui::SetPostedPayloadReleaser(kGroupAnswerMessage, [](pui::WPARAM, pui::LPARAM l) {
    delete reinterpret_cast<CDockingAccountGroupSettingWnd::Answer*>(l);
  });
}

}  // namespace panes::trading
