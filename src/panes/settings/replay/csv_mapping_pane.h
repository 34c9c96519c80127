#pragma once
// The CSV mapping pane (pane type 74, floating, never in a saved layout): how the local tick replay
// reads a tick file. The first five lines of the file are shown transposed (a row per CSV column, a
// column per line) beside a property grid of the chosen CSV profile (the built-in one is read-only);
// the mapping is checked on every change, saved or deleted through the back end, and put into use
// through the opener's apply callback, the only way back to the opener. UI thread only; every command
// waits on the UI thread.

#include <functional>
#include <string>
#include <vector>

#include "panes/settings/replay/csv_mapping_model.h"
#include "ui/controls/tables/table_view.h"
#include "ui/docking/docking_pane_base.h"

namespace ui::controls {
class CPopupPropertyGridWnd;
class ZRRoundButton;
struct PropertyGridItem;
}

namespace panes::settings {

constexpr int kCsvMappingPaneType = 74;
constexpr platform::ui::UINT kCsvMappingGridId = 9101, kCsvMappingTableId = 9102;
constexpr platform::ui::UINT kCsvMappingReselect = 31281;

// (profile name, error text out) -> whether the replay took the file with that profile.
using CsvApplyCallback = std::function<bool(const std::string& profileName, std::string& error)>;

class CDockingPaperCtpCsvMappingWnd : public ui::docking::CDockingWndZRBase,
                                      public ui::controls::IZRTableScrollViewWndCallback {
 public:
  CDockingPaperCtpCsvMappingWnd();
  ~CDockingPaperCtpCsvMappingWnd() override;

  const char* className() const override { return "CDockingPaperCtpCsvMappingWnd"; }
  bool saveInLayout() override { return false; }
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  // Table callbacks.
  void drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column, const RECT& cell,
                   int32_t align) override;
  int32_t preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) override;

  // The file (UTF-8) and the callback; asks for the preview.
  void setSource(const std::string& path, CsvApplyCallback apply);
  void setApplyCallback(CsvApplyCallback apply) { apply_ = std::move(apply); }
  void loadProfiles(const std::string& profileName);
  void rebuildRows();
  void splitPreview();
  paperCTP::CsvMapping collectProfile() const;
  void validate();
  void onGridButton(int button);
  void layoutChildren();

  const std::string& path() const { return path_; }
  const std::vector<paperCTP::CsvProfile>& profiles() const { return profiles_; }
  int selection() const { return selection_; }
  const std::string& status() const { return status_; }  // UTF-8
  const std::vector<std::string>& hints() const { return hints_; }
  bool savable() const { return savable_; }
  int columnCount() const { return columnCount_; }
  const std::vector<std::vector<std::string>>& samples() const { return samples_; }
  ui::controls::CPopupPropertyGridWnd* grid() const { return grid_; }
  ui::controls::ZRTableScrollViewWnd& table() { return table_; }
  // The grid's confirm and delete buttons (the grid exists).
  ui::controls::ZRRoundButton& confirmButton();
  ui::controls::ZRRoundButton& deleteButton();
  // Row 1's choice again (what the posted reselect does).
  void reselect();

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  const paperCTP::CsvProfile* selected() const;
  bool selectedBuiltIn() const;
  std::vector<ui::controls::PropertyGridItem> buildRows(const paperCTP::CsvMapping& m, const std::string& name) const;
  void refreshColumnChoices();
  void onGridChanged();
  void bindGridButtons();
  std::string nameInGrid() const;  // UTF-8
  void message(const std::string& utf8) const;
  int gridWidth() const;

  ui::controls::CPopupPropertyGridWnd* grid_ = nullptr;
  ui::controls::ZRTableScrollViewWnd table_;
  std::vector<paperCTP::CsvProfile> profiles_;
  CsvPreview preview_{};
  CsvPreviewLines lines_;
  int selection_ = 0;
  std::vector<std::vector<std::string>> samples_;
  int columnCount_ = 0;
  std::string path_, status_, error_;
  std::vector<std::string> hints_;
  platform::ui::RECT hintsRect_{};
  bool savable_ = false, hasHints_ = false;
  char delimiter_ = ',';
  CsvApplyCallback apply_;
};

// Opens (or brings forward) the pane of the owner's workspace for the file; the callback is taken over
// in every case and dropped when no pane shows.
void openCsvMappingPane(ui::docking::CDockingWndZRBase* owner, const std::string& path, const std::string& profileName,
                        CsvApplyCallback apply);

// Registers pane type 74 with the pane type registry.
void registerCsvMappingPaneType();

}  // namespace panes::settings
