#pragma once
// The small self-drawn grid in which a formula's parameters are defined and edited: one row per
// parameter with its name, its default value and an optional maximum and minimum (four columns), or
// name and value alone (two columns, for hosts that only set values). One cell at a time is edited in
// an in-place edit box; every row's value and default stay inside its bounds; each change reaches the
// host through one callback. At most 10 rows. UI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "db/zr_formula.h"
#include "platform/ui/window.h"
#include "ui/controls/flat_edit.h"

// The formula record's own parameter row.
using FormulaParamRow = ZRFormulaParam;

inline constexpr int kFormulaParamMaxRows = 10;
inline constexpr platform::ui::UINT kFormulaParamEditId = 1;

// Where the grid draws, for a client rectangle at a UI scale.
struct FormulaParamTableLayout {
  platform::ui::RECT header{};
  platform::ui::RECT body{};
  std::array<int, 5> edges{};  // column i spans edges[i] .. edges[i + 1]
  int rowHeight = 0;
};
FormulaParamTableLayout layoutFormulaParamTable(const platform::ui::RECT& client, int columnCount, float scale);

// A cell as shown: the name, the default value, and the bounds ("%g"; empty when there is none).
std::string formulaParamCellText(const FormulaParamRow& row, int column);

// Applies an edited cell text (GBK) to a row. The name takes a non-empty text, cut to 64 bytes on a
// character boundary; a number cell takes only text that is wholly one number, and an empty maximum
// or minimum clears that bound. Then the bounds are put in order and the default and the value kept
// inside them. False, and the row unchanged, when the text was refused.
bool applyFormulaParamCell(FormulaParamRow& row, int column, const std::string& text);

class CZrFormulaParamTable : public platform::ui::Window {
 public:
  CZrFormulaParamTable();
  ~CZrFormulaParamTable() override;

  bool create(platform::ui::HWND parent, platform::ui::UINT controlId);

  // Appends P<n> (refused at 10 rows), selects it, calls the callback with true.
  bool addParam();
  // Removes the selected row (refused without one), renumbers, calls the callback with true.
  bool removeSelectedParam();
  // Replaces the rows without a callback; no row selected, scrolled to the top.
  void setParams(const std::vector<FormulaParamRow>& newRows);
  // Ends a running cell edit; with accept the text is applied to its row.
  void commitEdit(bool accept);
  void beginEdit(int row, int column);
  int visibleRowCount() const;
  FormulaParamTableLayout layout() const;

  std::function<void(bool rowsAddedOrRemoved)> changeCallback;
  std::vector<FormulaParamRow> rows;
  ui::controls::QKFlatEdit inplaceEdit;
  int32_t editRow = -1;
  int32_t editColumn = -1;
  int32_t selectedRow = -1;
  int32_t scrollRow = 0;
  bool committing = false;
  int32_t columnCount = 4;
  std::string valueColumnTitle;  // GBK; replaces the second heading when set

  bool preTranslateMessage(platform::ui::MSG& msg) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

 private:
  void paint();
  void onLButtonDown(platform::ui::POINT p);
  bool onWheel(int delta);
  void moveEditByTab(bool backwards);
  void repaint();
};
