#pragma once
// The trigger-line list pane (pane type 59): the trigger lines of every logged-in account as the
// client registry mirrors them, one row each; the lines that can still fire, or with "显示终态线" all.
// The rows are reloaded every second and on every trigger-line change (0xB01); the context menu
// deletes a live line (513) and a double click points the linked chart and DOM panes at the line's
// strategy. UI thread only; the delete waits on the UI thread.

#include <cstdint>
#include <string>
#include <vector>

#include "panes/settings/scaled_table.h"
#include "panes/settings/triggerlines/trigger_line_rows.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::settings {

inline constexpr int kTriggerLineListType = 59;
inline constexpr uintptr_t kTriggerLineReloadTimer = 7401;
inline constexpr platform::ui::UINT kTriggerLineEventMessage = 0xB01;
// Context-menu commands.
inline constexpr unsigned kTriggerLineDeleteCommand = 1, kTriggerLineShowFinalCommand = 2;

class CDockingTriggerLineListWnd : public ui::docking::CDockingWndZRBase,
                                   public ui::controls::IZRTableScrollViewWndCallback {
 public:
  CDockingTriggerLineListWnd();
  ~CDockingTriggerLineListWnd() override;

  const char* className() const override { return "CDockingTriggerLineListWnd"; }
  void subscribe() override;
  void unsubscribe() override;
  void onDataChanged() override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  // Table callbacks.
  void drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column, const RECT& cell,
                   int32_t align) override;
  void onCellRightClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column) override;
  void onCellDoubleClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column) override;

  void reloadRows();
  void rebuildColumnsIfNeeded();
  // Sends the delete of the row's line (513) and shows its result.
  void deleteLine(const TriggerLineRow& row);

  const std::vector<TriggerLineRow>& rows() const { return rows_; }
  bool accountColumn() const { return accountColumn_; }
  bool showFinal() const { return showFinal_; }
  void setShowFinal(bool on);
  int linksMade() const { return linksMade_; }
  // The cell text of a row (UTF-8) by table column.
  std::string cellText(int32_t row, int32_t tableColumn) const;
  ScaledTable& table() { return table_; }

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void layout();
  int columnOf(int32_t tableColumn) const { return accountColumn_ ? tableColumn : tableColumn + 1; }
  std::vector<ui::controls::TableColumn*> buildColumns();

  ScaledTable table_;
  std::vector<TriggerLineRow> rows_;
  bool accountColumn_ = false;
  bool showFinal_ = false;
  int laidOutRows_ = -1;
  int linksMade_ = 0;
};

// The list's columns, with or without the account column (the table takes them over).
std::vector<ui::controls::TableColumn*> triggerLineListColumns(bool withAccount);

// Registers pane type 59 with the pane type registry.
void registerTriggerLineListPaneType();

}  // namespace panes::settings
