#pragma once
// Offscreen tests of the code editor window: a top-level frame holding one focused editor in a fixed
// monospaced font, and helpers to reach its text positions on the screen.

#include "ui_fixture.h"

#include "editor_font.h"

#include <memory>
#include <string>

#include "platform/ui/caret_ime.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint.h"
#include "ui/codeedit/auto_complete_wnd.h"
#include "ui/codeedit/code_edit.h"
#include "ui/codeedit/line_layout.h"
#include "ui/codeedit/word_list_styler.h"
#include "ui/docking/scroll_bar.h"

namespace kestrune_codeedit_test {

using namespace platform::ui;
namespace uit = platform::ui::testing;
namespace gfx = platform::gfx;

class CodeEditTest : public kestrune_ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    frame_ = &top(RECT{100, 100, 500, 300});
    font_ = editorFont();
    edit_ = std::make_unique<QKCodeEdit>();
    edit_->setFont(font_, false);
    ASSERT_TRUE(edit_->create(RECT{10, 10, 310, 170}, frame_->hwnd(), 100));
    SetActiveWindow(frame_->hwnd());
    SetFocus(edit_->hwnd());
  }
  void TearDown() override {
    edit_.reset();
    UiTest::TearDown();
  }
  void setText(std::u16string_view text) { SetWindowTextW(edit_->hwnd(), std::u16string(text).c_str()); }
  std::u16string text() const { return edit_->document().getText(); }
  // The screen point in the middle of the line, at the left edge of the column.
  POINT screenAt(QKTextPos pos) {
    POINT p = edit_->pointFromPosition(pos);
    p.y += edit_->lineHeight() / 2;
    ClientToScreen(edit_->hwnd(), &p);
    return p;
  }
  std::u16string clipboard() { return GetClipboardText(CF_UNICODETEXT).value_or(u"<none>"); }

  kestrune_ui_test::Recorder* frame_ = nullptr;
  gfx::HGDIOBJ font_;
  std::unique_ptr<QKCodeEdit> edit_;
};

}  // namespace kestrune_codeedit_test
