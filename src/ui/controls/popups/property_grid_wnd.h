#pragma once
// The self-drawn property sheet: labelled rows of eight kinds (group headings, check boxes, integers
// with spin arrows, colours, choices, texts, hosted child windows, hot keys), optionally filtered by a
// tab bar, with "确定", "删除", "应用" and "取消" at the bottom. One floating grid at a time (show),
// owned by the main window; or embedded in a pane (create + setRows). A floating grid reports exactly
// one closing button to onButton ("应用" any number of times before): a button, Esc, the close button,
// or 0 when it goes otherwise (a newer show, its owner gone). Numbers are parsed whole: a text that is
// not wholly a number keeps the old value (with a beep). Password rows edit masked, refuse copy and
// cut, and their editor is wiped after the commit. UI thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/dc.h"
#include "ui/controls/flat_edit.h"
#include "ui/controls/popup_wnd.h"
#include "ui/controls/popups/property_grid_item.h"
#include "ui/controls/widgets/round_button.h"

namespace ui::controls {

class CPopupPropertyGridWnd;

// The grid's editors: flat edits that refuse copy and cut while they edit a password.
class PropertyGridEdit : public QKFlatEdit {
 public:
  bool guarded = false;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;
};

class CPopupPropertyGridWnd : public CPopupWndBase {
 public:
  using ButtonCallback = std::function<void(int button, CPopupPropertyGridWnd* grid)>;
  using ChangeCallback = std::function<void(CPopupPropertyGridWnd* grid)>;

  static CPopupPropertyGridWnd* instance;

  static CPopupPropertyGridWnd* show(const char* title, platform::ui::POINT anchor, const std::vector<PropertyGridItem>& rows,
                                     ButtonCallback onButton, ChangeCallback onChange);
  static CPopupPropertyGridWnd* create(platform::ui::HWND parent, platform::ui::UINT id);

  void setRows(const std::vector<PropertyGridItem>& rows, ChangeCallback onChange, bool keepScroll);
  std::string getValue(int32_t rowId) const;
  int rowHeight() const;
  void setTabs(const std::vector<std::string>& names, int32_t current);

  // Layout rules (tests call them directly).
  bool isRowVisible(size_t i) const;
  // isRowVisible of every row, in one pass.
  std::vector<char> visibility() const;
  int rowHeightAt(size_t i) const;
  int contentHeight() const;
  int barHeight() const;
  int tabHeight() const;
  int viewHeight() const;
  void clampScroll();
  void layoutCustomWindows();
  void layoutButtons();
  void beginEdit(size_t row);
  void commitEdit();
  void cancelEdit();
  void finish(int button);

  ButtonCallback onButton;
  ChangeCallback onChange;
  std::function<void(int rowId, int add)> onCustomButton;
  std::function<void(int rowId, int up)> onGroupMove;
  std::function<void(int rowId)> onReadOnlyClick;
  std::vector<PropertyGridItem> rows;
  std::vector<std::string> tabNames;
  int32_t currentTab = 0;
  std::vector<platform::ui::RECT> tabRects;
  bool buttonsWhenEmbedded = false, showDeleteButton = false, showApplyButton = false;
  PropertyGridEdit singleLineEdit, multiLineEdit;
  int32_t editingRow = -1, keyCaptureRow = -1;
  ZRRoundButton buttons[4];  // ids 0 "取消", 3 "应用", 2 "删除", 1 "确定"
  int32_t scrollY = 0;
  platform::ui::RECT trackRect{}, thumbRect{}, upArrowRect{}, downArrowRect{};
  bool draggingThumb = false;
  int32_t dragStartY = 0, dragStartScroll = 0;
  int32_t hoverRow = -1, hoverSpinUpRow = -1, hoverSpinDownRow = -1, hoverTab = -1;
  platform::ui::POINT lastMouse{-30000, -30000};
  bool trackingLeave = false;
  bool finished = false;  // onButton has had its closing call
  // The widest label of the visible rows, -1 when rows, tabs or groups changed since it was measured.
  int labelWidthCache = -1;

  bool preTranslateMessage(platform::ui::MSG& msg) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

 protected:
  void paintBody(platform::gfx::DC& dc, const platform::ui::RECT& body) override;
  std::function<void()> closeAction(int32_t code) override;

 private:
  void createEditors();
  void onLButtonDown(platform::ui::POINT p);
  void onMouseMove(platform::ui::POINT p);
  void scrollBy(int delta);
  void scrollTo(int y);
  bool handleRowClick(size_t i, platform::ui::POINT p);
  void resizeFloating();
  void openChoices(size_t i);
  void changed();
  PropertyGridItem* rowById(int32_t id);
  platform::ui::RECT intEditRect(const PropertyGridItem& row) const;
  // Keys a number field or a password refuses (true: consumed).
  bool filterKey(platform::ui::MSG& msg);
};

// The label fitted into `room` pixels: whole GBK characters cut from its end and ".." appended until
// it fits (empty when even ".." does not).
std::string fitLabel(const char* label, int room, const platform::gfx::HFONT& font);
// A number kept in its shortest exact form; false (and `out` untouched) unless the whole text is one.
bool parseWholeNumber(const std::string& text, std::string& out);
bool parseWholeInteger(const std::string& text, long& out);

}  // namespace ui::controls
