#pragma once
// The auto-trade property pane (pane type 38): one auto-trade's options in a property grid, edited in
// a private copy of its record and sent with "保存" (736, and 737 first for the kinds with options of
// their own). A formula auto-trade adds its name, a parameter table and the formula editor, embedded
// in the grid; a KAMA auto-trade its averaging parameters. While the auto-trade runs, the fields its
// series are built from cannot change. The chart pane opens it and hands it the auto-trade with
// setAutotrade; one pane serves every auto-trade in turn. A new auto-trade (newAutotrade) has its kind
// chosen in the grid; its first "保存" makes it (700), tells the auto-trade lists and then sends its
// options with its new id. Never written into a layout. UI thread.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "panes/chart/formula/formula_edit_ctrl.h"
#include "panes/chart/formula/formula_param_table.h"
#include "panes/settings/autotrade/autotrade_property_rows.h"
#include "ui/controls/widgets/round_button.h"
#include "ui/docking/docking_pane_base.h"

namespace tillerbay {
class ZRContract;
}
namespace ui::controls {
class CPopupPropertyGridWnd;
}

namespace panes::settings {

inline constexpr int kAutotradePropertyPaneType = 38;

class CDockingCTPAutotradePropertyWnd : public ui::docking::CDockingWndZRBase {
 public:
  CDockingCTPAutotradePropertyWnd();
  ~CDockingCTPAutotradePropertyWnd() override;

  const char* className() const override { return "CDockingCTPAutotradePropertyWnd"; }
  bool saveInLayout() override { return false; }
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  bool preTranslateMessage(platform::ui::MSG& msg) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  // The opener's entry: the pane keeps its own copies of the contract and the record and shows them.
  void setAutotrade(const tillerbay::ZRContract* contract, const AutotradeRow* record);
  // A new auto-trade of the account on the contract at the period, a formula one until another kind is
  // chosen; "" for an account none is logged in as (its save is refused then).
  void newAutotrade(const tillerbay::ZRContract& contract, const std::string& accountId, int32_t periodType);
  // Whether the shown auto-trade is still to be made, and whether its making is awaited.
  bool isNew() const { return record().id == 0; }
  bool creating() const { return creating_; }
  void rebuildRows(bool keepScroll);
  void readRowsIntoRecord();
  void saveOptions();
  void layoutChildren();
  // Replaces the whole formula with the clipboard's text.
  void pasteIntoFormula();

  // Whether the auto-trade runs: the proxy's latest status of it, else the record's own switch.
  bool running() const;
  AutotradeRow record() const;
  ui::controls::CPopupPropertyGridWnd* grid() const { return grid_; }
  CZrFormulaEditCtrl& editor() { return editor_; }
  CZrFormulaParamTable& paramTable() { return paramTable_; }
  ui::controls::ZRRoundButton& saveButton() { return saveButton_; }
  int sends() const { return sends_; }  // saves that sent their commands

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  int zone() const;
  std::string paramJson() const;
  void loadParams();
  void showEditorSource();
  std::string editorSource() const;  // GBK
  void tell(const char* titleUtf8, const std::string& textGbk);
  // Sends the options of a made auto-trade (737 for the kinds with options of their own, then 736).
  void sendOptions(const AutotradeRow& r);
  // 700 for the record not yet made; its answer's id makes the record the made one.
  void create(const AutotradeRow& r);
  void adoptNewId(int64_t id);

  mutable std::mutex lock_;  // the record copy
  std::unique_ptr<AutotradeRow> record_;
  AutotradeComputedFields received_;  // the fields as the record came
  std::string receivedSource_;        // the formula as the record came (GBK)
  tillerbay::ZRContract* contract_ = nullptr;
  ui::controls::CPopupPropertyGridWnd* grid_ = nullptr;
  CZrFormulaEditCtrl editor_;
  CZrFormulaParamTable paramTable_;
  ui::controls::ZRRoundButton saveButton_;
  bool created_ = false;
  bool creating_ = false;  // 700 sent, its answer awaited
  int sends_ = 0;
};

// Registers pane type 38.
void registerAutotradePropertyPaneType();

// A spread maker (kind 37) lives on a two-leg combination's chart with its tiers: the program hands its
// making to the chart showing the pane's combination. False when no chart can make it (the contract is
// no priced two-leg combination, or no chart shows it); the pane then says where one is made.
using SpreadMakerHandOff = std::function<bool(const tillerbay::ZRContract& combination)>;
void installSpreadMakerHandOff(SpreadMakerHandOff handOff);

}  // namespace panes::settings
