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

// What the editor needs of the table it edits for: its window, its editor font slot, the judging and
// taking of a text, and the end of an edit.
class InplaceEditHost {
 public:
  virtual platform::ui::HWND editHostWindow() const = 0;
  virtual int32_t editHostFontSlot() const = 0;
  // False when the host refuses the text.
  virtual bool validateEditText(int32_t row, int32_t column, const char* text) = 0;
  virtual void commitEditText(int32_t row, int32_t column, const char* text) = 0;
  virtual void endEdit(bool commit) = 0;

 protected:
  ~InplaceEditHost() = default;
};

inline constexpr platform::ui::UINT kInplaceEditId = 0xA001;

class CZRInplaceEdit : public platform::ui::Window {
 public:
  InplaceEditHost* table = nullptr;
  int32_t row = -1;
  int32_t column = -1;
  int32_t kind = 0;
  bool committed = false;
  bool cancelled = false;

  // Hidden, over an empty rectangle, child of `parent` (else of the table's window).
  bool create(InplaceEditHost* owner, platform::ui::HWND parent);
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
