#pragma once
// The formula manager pane (pane type 55): a tree of the signed-in user's stored formulas (system and
// user, each split into indicator and trading formulas) and a strip of tabs, one per formula being
// edited, each with its name, type, chart, parameter table and source editor. Formulas are read and
// written only through the client proxy (commands 810 to 813); a save compiles and formats the
// formula and refuses to overwrite a stored version the tab did not see; a delete asks first. Chart
// panes hear of a stored formula by message 3122. Never written into a workspace layout. UI thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "panes/chart/formula/formula_json_records.h"
#include "db/zr_formula.h"
#include "panes/chart/formula/formula_edit_ctrl.h"
#include "panes/chart/formula/formula_manager_layout.h"
#include "panes/chart/formula/formula_param_table.h"
#include "platform/ui/tree_view.h"
#include "ui/controls/flat_edit.h"
#include "ui/controls/widgets/dropdown_selector.h"
#include "ui/controls/widgets/round_button.h"
#include "ui/docking/docking_pane_base.h"

struct QKIndicator;

namespace panes::chart_formula {

constexpr int kFormulaManagerPaneType = 55;
// Sent to every chart pane after a store; lParam: the formula's name (GBK), valid during the call.
constexpr platform::ui::UINT kFormulaChangedNotice = 3122;
constexpr platform::ui::UINT kFormulaTreeId = 2001;
constexpr platform::ui::UINT kFormulaDeleteButtonId = 2007;
constexpr platform::ui::UINT kFormulaSaveButtonId = 2008;
constexpr platform::ui::UINT kFormulaParamTableId = 2010;
constexpr int kTabScrollStep = 60;

// formulaRecordToJson, formulaDraftToJson: panes/chart/formula/formula_json_records.h.

struct FormulaEditorTab {
  int32_t formulaIndex = -1;
  std::u16string title;
  std::unique_ptr<CZrFormulaEditCtrl> editor;
  std::unique_ptr<ui::controls::QKFlatEdit> nameEdit;
  int32_t type = 1;
  int32_t primary = 1;
  std::u16string savedName;
  std::u16string savedContent;
  Json::Value savedRecord;  // null for a formula not stored yet
  std::vector<FormulaParamRow> params;
  std::vector<FormulaParamRow> savedParams;
  // The title's text width as last measured, for the title and UI scale it was measured at.
  std::u16string measuredTitle;
  float measuredScale = 0;
  int titleWidth = 0;
};

class CDockingIndicatorManagerWnd : public ui::docking::CDockingWndZRBase {
 public:
  CDockingIndicatorManagerWnd();
  ~CDockingIndicatorManagerWnd() override;

  const char* className() const override { return "CDockingIndicatorManagerWnd"; }
  bool saveInLayout() override { return false; }
  // With a modified tab the pane asks first, as closing that tab does, and closes on a yes.
  bool mayClose() override;
  bool preTranslateMessage(platform::ui::MSG& msg) override;
  void saveState(Json::Value& state) override;
  void loadState(const Json::Value& state) override;
  void onDataChanged() override;
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  // The stored formulas, read again; the tree rebuilt. A list that cannot be read is shown with its
  // code in place of an empty tree.
  void reloadFormulaList();
  // The tree of `formulas` as they stand (or of the list's failure).
  void rebuildFormulaTree();
  void openFormulaTab(int formulaIndex);
  void newFormulaTab();
  void activateTab(int index);
  void closeTab(int index);
  // Closes at once, or asks first when the tab has changes.
  void requestCloseTab(int index);
  bool isTabModified(const FormulaEditorTab& tab) const;
  void markTabSaved(FormulaEditorTab& tab);
  int selectedFormulaIndex() const;
  void applyPendingSelection();

  // The two buttons.
  void saveCurrentFormula();
  void deleteSelectedFormula();

  // Operations of the mouse and keys, for the message handlers and tests.
  void onLButtonDown(platform::ui::POINT p);
  void pasteIntoEditor();
  const FormulaTabStrip& tabStrip() const { return strip_; }
  FormulaManagerLayout layout() const;

  Json::Value pendingSelection{Json::objectValue};
  bool applyingSelection = false;
  platform::ui::HWND formulaTree = nullptr;
  platform::ui::HTREEITEM systemRoot = nullptr, userRoot = nullptr;
  platform::ui::HTREEITEM systemIndicatorNode = nullptr, systemTradingNode = nullptr;
  platform::ui::HTREEITEM userIndicatorNode = nullptr, userTradingNode = nullptr;
  ui::controls::ZRRoundButton deleteButton, saveButton;
  std::vector<std::unique_ptr<FormulaEditorTab>> tabs;
  int32_t currentTab = -1;
  int32_t tabCounter = 0;
  int32_t tabScroll = 0;
  int32_t hoverCloseTab = -1;
  CZrFormulaParamTable paramTable;
  ui::controls::ZRDropdownSelector typeSelector, chartSelector;
  std::vector<std::unique_ptr<ZRFormula>> formulas;
  // Why the last list could not be read (GBK), empty when it could.
  std::string listFailure;

 private:
  platform::ui::LRESULT onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void createTab();
  void beginTabOperation();
  void copyTableIntoTab();
  void loadParamTableFromTab();
  void layoutControls();
  void layoutTabStrip();
  void scrollTabIntoView(int index);
  void focusCurrentEditor();
  void repaint();
  void bindTabsByTitle();
  void onMouseMove(platform::ui::POINT p);
  void paintTabStrip(platform::gfx::DC& dc);
  FormulaEditorTab* current() { return currentTab >= 0 ? tabs[static_cast<size_t>(currentTab)].get() : nullptr; }
  bool keyForEditor(FormulaEditorTab& tab, int vk, bool shift, bool ctrl);
  bool keyForNameEdit(FormulaEditorTab& tab, int vk, bool shift, bool ctrl);
  // The closes and reload after a delete of `nameGbk`.
  void afterDelete(const std::string& nameGbk);

  FormulaTabStrip strip_;
  bool closeConfirmed_ = false;
  platform::ui::Window treeWindow_;
};

void registerFormulaManagerPaneType();

}  // namespace panes::chart_formula
