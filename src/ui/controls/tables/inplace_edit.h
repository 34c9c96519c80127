#pragma once
// The single-line editor a table lays over a cell: the layer's "Edit" control, centred text, a border,
// the table's editor font. Integer cells (kind 2) hold digits and one leading minus; decimal cells
// (kind 3) also one point: whatever would make the text anything else (typed, pasted or composed) never
// enters. Enter commits, Esc cancels, a focus loss commits; a text the host refuses beeps and keeps the
// editor open. UI thread.

#include <cstdint>
#include <string>

#include "platform/ui/window.h"

namespace ui::controls {

class ZRTableScrollViewWnd;

inline constexpr platform::ui::UINT kInplaceEditId = 0xA001;

class CZRInplaceEdit : public platform::ui::Window {
 public:
  ZRTableScrollViewWnd* table = nullptr;
  int32_t row = -1;
  int32_t column = -1;
  int32_t kind = 0;
  bool committed = false;
  bool cancelled = false;

  // Hidden, over an empty rectangle, child of `parent` (else of the table's window).
  bool create(ZRTableScrollViewWnd* owner, platform::ui::HWND parent);
  void show(int32_t editRow, int32_t editColumn, int32_t editKind, const platform::ui::RECT& rect, const char* text);
  // False when the host refused the text (the editor stays open).
  bool finish(bool commit);
  bool isOpen() const { return row >= 0; }

  // Whether a text may stand in a cell of an edit kind.
  static bool acceptsText(int32_t editKind, const std::string& text);

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

 private:
  void judgeChange();
  void closeCancelled();
  bool focusLeftProgram_ = false;
  std::string accepted_;    // the last text the kind allowed
  bool reverting_ = false;  // the focus loss being handled went to no window of ours
};

}  // namespace ui::controls
