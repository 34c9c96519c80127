#pragma once
// The account group setting pane (pane type 68, "多账户下单 - 账号组设置"): the copy-trading groups
// on the left, the user's trading accounts in the middle and the chosen group's members with their
// order ratios on the right. Groups are created, filled, saved and deleted here; nothing of the pane
// is kept in layouts or state files.
//
// The back end is asked from front-end jobs only: the accounts and groups when the pane opens (100,
// 115), a create (116, then 115), a save (116) and a delete (117, then 115). Each answer comes back as
// message kGroupAnswerMessage and applies only while the pane is still as it was when it asked.
// Edits stay in the pane until saved; a reload or close that would drop them asks first, and so does
// every delete. UI thread.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "panes/trading/groups/account_group_model.h"
#include "ui/controls/flat_edit.h"
#include "ui/controls/widgets/round_button.h"
#include "ui/docking/docking_pane_base.h"

namespace ui::controls {
class CPopupConfirmWnd;
}

namespace panes::trading {

constexpr int kAccountGroupPaneType = 68;
inline constexpr platform::ui::UINT kGroupAnswerMessage = 0xA5C;
inline constexpr platform::ui::UINT kGroupLoadMessage = 0xA5D;  // the first load, posted by the creation

class CDockingAccountGroupSettingWnd : public ui::docking::CDockingWndZRBase {
 public:
  enum Field { kNameField = 0, kSearchField = 1, kRatioEditor = 2 };
  enum Button { kCreate = 0, kAdd, kRemove, kConfirm, kApply };
  enum class Request { Load, Create, Save, SaveAndClose, Delete, ForceDelete };

  // What a job brings back (the handler owns it).
  struct Answer {
    ui::docking::PaneRef ref;
    Request request = Request::Load;
    int32_t result = 0;
    std::string message;  // UTF-8, the answer's text
    std::string detail;   // UTF-8, the strategies bound to a group
    int64_t groupId = 0;  // the created or deleted group
    bool accountsTaken = false;
    std::vector<GroupAccount> accounts;
    bool groupsTaken = false;
    std::vector<AccountGroupRecord> groups;
    AccountGroupRecord saved{};
  };

  CDockingAccountGroupSettingWnd();
  ~CDockingAccountGroupSettingWnd() override;

  const char* className() const override { return "CDockingAccountGroupSettingWnd"; }
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  bool saveInLayout() override { return false; }
  bool mayClose() override;
  void unsubscribe() override;
  bool preTranslateMessage(platform::ui::MSG& msg) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  void applyAccountSearch();
  // "+": asks first when unsaved edits would be dropped by the reload that follows.
  void createGroup();
  void addSelectedAccount();
  void removeSelectedMember();
  void beginRatioEdit(int member);
  void commitRatioEdit();
  void cancelRatioEdit();
  // "应用" (close false) and "确定" (close true); false when refused before anything was sent.
  bool saveSelectedGroup(bool close);
  // Asks, then deletes; the confirmation shown, or null when none could be shown.
  ui::controls::CPopupConfirmWnd* deleteGroup(int index);
  // The status line: a UTF-8 text (with the answer's message after it) and whether it is an error.
  void setStatus(const char* utf8, bool error, const std::string& messageUtf8 = {});

  const std::vector<AccountGroupRecord>& groups() const { return groups_; }
  const std::vector<GroupCandidate>& candidates() const { return candidates_; }
  const std::vector<int>& filtered() const { return filtered_; }
  int selectedGroup() const { return selectedGroup_; }
  int selectedCandidate() const { return selectedCandidate_; }
  int selectedMember() const { return selectedMember_; }
  int editedMember() const { return editedMember_; }
  void selectCandidate(int filteredIndex) { selectedCandidate_ = filteredIndex; }
  const std::string& status() const { return status_; }  // GBK
  bool statusIsError() const { return statusError_; }
  bool hasUnsavedEdits() const;
  const platform::ui::RECT& groupBox() const { return groupBox_; }
  const platform::ui::RECT& candidateBox() const { return candidateBox_; }
  const platform::ui::RECT& memberBox() const { return memberBox_; }
  const std::vector<platform::ui::RECT>& trashRects() const { return trash_; }
  const std::vector<platform::ui::RECT>& ratioRects() const { return ratio_; }
  int scrollOffset(int list) const { return scroll_[static_cast<std::size_t>(list)]; }
  ui::controls::QKFlatEdit& field(Field f) { return edits_[static_cast<std::size_t>(f)]; }
  ui::controls::ZRRoundButton& button(Button b) { return buttons_[static_cast<std::size_t>(b)]; }
  // Answers applied so far (what a caller waits on).
  uint64_t answersTaken() const { return answersTaken_; }

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void layout();
  void computeBoxes(const platform::ui::RECT& client);
  void post(Request request, AccountGroupRecord record, int64_t groupId);
  void onAnswer(Answer* answer);
  void takeGroups(std::vector<AccountGroupRecord> groups, int64_t preferred);
  void askBeforeDroppingEdits(const char* title, std::function<void()> then);
  void askForcedDelete(int64_t groupId, const std::string& detailUtf8);
  bool onLeftButtonDown(platform::ui::POINT p);
  bool onDoubleClick(platform::ui::POINT p);
  bool onWheel(platform::ui::POINT screen, int delta);
  int rowAt(const platform::ui::RECT& box, int list, platform::ui::POINT p) const;
  void repaint();

  std::vector<GroupCandidate> candidates_;
  std::vector<int> filtered_;
  std::vector<AccountGroupRecord> groups_;
  std::vector<AccountGroupRecord> loaded_;  // as the back end last gave or took them
  int selectedGroup_ = -1, selectedCandidate_ = -1, selectedMember_ = -1, editedMember_ = -1;
  std::array<int, 3> scroll_{};  // groups, candidates, members
  platform::ui::RECT groupBox_{}, candidateBox_{}, memberBox_{};
  std::vector<platform::ui::RECT> trash_, ratio_;
  std::string status_;
  bool statusError_ = false;
  bool closeConfirmed_ = false;
  uint64_t answersTaken_ = 0;
  std::array<ui::controls::QKFlatEdit, 3> edits_;
  std::array<ui::controls::ZRRoundButton, 5> buttons_;
};

void registerAccountGroupPaneType();

}  // namespace panes::trading
