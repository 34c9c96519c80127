#pragma once
// The strategy name editor: a small docking pane (type 60) floated over the main window and modal to
// it, with one text field and the buttons "确定", "缺省" (only when a default can be fetched) and
// "取消". Enter or "确定" report (1, the text in UTF-8), Esc, "取消" or closing the floating frame report
// (2, ""), once; the main window is enabled again before the report. The field takes no more text than
// fits 8,191 bytes of UTF-8. Opening a second editor closes the first. UI thread.

#include <cstdint>
#include <functional>
#include <string>

#include "ui/controls/flat_edit.h"
#include "ui/controls/widgets/round_button.h"
#include "ui/docking/docking_pane_base.h"

namespace ui::controls {

class CDockingStrategyNameEditWnd : public ui::docking::CDockingWndZRBase {
 public:
  static constexpr int kPaneType = 60;
  static constexpr size_t kMaxUtf8Bytes = 8191;
  using DoneCallback = std::function<void(int32_t result, const char* utf8Text)>;
  using TextSetter = std::function<void(const char* gbkText)>;
  using DefaultCallback = std::function<void(TextSetter)>;

  // Opens the editor with a GBK caption (null: "修改名称") and GBK text; the pane, or null when nothing
  // was shown (no main window, no pane id, no window: the callbacks are dropped).
  static CDockingStrategyNameEditWnd* show(const char* title, const char* text, DoneCallback onDone,
                                           DefaultCallback onDefault);

  QKFlatEdit edit;
  ZRRoundButton okButton, defaultButton, cancelButton;
  std::string initialText;
  DoneCallback onDone;
  DefaultCallback onDefault;
  bool hasDefault = false;
  bool finished = false;
  bool textLoaded = false;

  void finish(int32_t result);
  // Puts a GBK text into the field, all of it selected (nothing when the pane is gone or the text empty).
  TextSetter textSetter();

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;
  bool preTranslateMessage(platform::ui::MSG& msg) override;
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  const char* className() const override { return "CDockingStrategyNameEditWnd"; }

 private:
  void createChildren();
  void layout();
  void keepWithinLimit(const std::u16string& text);
};

// The longest prefix of a UTF-16 text whose UTF-8 form fits `maxBytes`, never splitting a character.
std::u16string fitUtf8Bytes(const std::u16string& text, size_t maxBytes);

}  // namespace ui::controls
