#include "panes/settings/replay/csv_mapping_pane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/ui_scale.h"
#include "core/code_page.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/gdi_text_layout.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/popups/property_grid_wnd.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/pane_ids.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/pane_type_registry.h"
#include "ui/docking/workspace.h"

namespace panes::settings {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
using paperCTP::CsvMapping;
using paperCTP::CsvProfile;
using ui::controls::CPopupConfirmWnd;
using ui::controls::CPopupPropertyGridWnd;
using ui::controls::PropertyGridItem;

namespace {

constexpr int kFontSlot = 2;
constexpr pui::COLORREF kBackground = 0x1C1818, kPathText = 0xC8C8C8, kGood = 0x78C878, kGoodWithHints = 0x50B4E6,
                        kBad = 0x6470E8, kNote = 0xA0A0A0, kCellText = 0xDCDCDC;
// The grid's button slots: "取消", "应用", "删除", then the confirm button.
constexpr int kDeleteSlot = 2, kConfirmSlot = 3;
constexpr int kNameRow = 2, kProfileRow = 1, kDelimiterRow = 3, kHeaderRow = 4, kTimeRow = 5, kFieldRow = 100;

int px(int n) { return static_cast<int>(static_cast<float>(n) * currentUiScale() + 0.5f); }
std::string gbk(const std::string& utf8) { return utf8ToAcpString(utf8); }
std::string nameOf(const CsvProfile& p) { return std::string(p.name, strnlen(p.name, sizeof p.name)); }

PropertyGridItem row(int id, int kind, const std::string& labelUtf8, bool readOnly) {
  PropertyGridItem r(id, kind, gbk(labelUtf8).c_str());
  r.readOnly = readOnly;
  return r;
}

std::vector<std::string> columnChoices(int upTo) {
  std::vector<std::string> out{gbk("未映射")};
  char text[32];
  for (int i = 1; i <= upTo; ++i) {
    std::snprintf(text, sizeof text, "第%d列", i);
    out.push_back(gbk(text));
  }
  return out;
}

const PropertyGridItem* gridRow(const CPopupPropertyGridWnd* grid, int id) {
  if (grid == nullptr) return nullptr;
  for (const PropertyGridItem& r : grid->rows)
    if (r.id == id) return &r;
  return nullptr;
}

}  // namespace

CDockingPaperCtpCsvMappingWnd::CDockingPaperCtpCsvMappingWnd() { setPaneType(kCsvMappingPaneType); }

CDockingPaperCtpCsvMappingWnd::~CDockingPaperCtpCsvMappingWnd() { table_.callback = nullptr; }

int CDockingPaperCtpCsvMappingWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  grid_ = CPopupPropertyGridWnd::create(hwnd(), kCsvMappingGridId);
  if (grid_ == nullptr) return -1;
  grid_->buttonsWhenEmbedded = true;
  bindGridButtons();
  if (!table_.createChild(hwnd(), pui::RECT{0, 0, 10, 10}, kCsvMappingTableId)) return -1;
  std::vector<ui::controls::TableColumn*> columns{ui::controls::makeTableColumn(gbk("列号").c_str(), "fieldNumber", 64)};
  char title[32], key[32];
  for (int i = 1; i <= kCsvPreviewLines; ++i) {
    std::snprintf(title, sizeof title, "第%d行", i);
    std::snprintf(key, sizeof key, "sample:%d", i);
    columns.push_back(ui::controls::makeTableColumn(gbk(title).c_str(), key, 130));
  }
  table_.setColumns(makeColumnLayoutBinding("csvPreview", "default", "transposed-samples-v1"), columns);
  table_.callback = this;
  rebuildRows();
  return 0;
}

void CDockingPaperCtpCsvMappingWnd::bindGridButtons() {
  if (grid_ == nullptr) return;
  grid_->finished = false;
  grid_->onButton = [this](int button, CPopupPropertyGridWnd*) { onGridButton(button); };
}

const CsvProfile* CDockingPaperCtpCsvMappingWnd::selected() const {
  if (selection_ < 1 || selection_ > static_cast<int>(profiles_.size())) return nullptr;
  return &profiles_[static_cast<std::size_t>(selection_ - 1)];
}

bool CDockingPaperCtpCsvMappingWnd::selectedBuiltIn() const {
  const CsvProfile* p = selected();
  return p != nullptr && p->builtIn != 0;
}

void CDockingPaperCtpCsvMappingWnd::setSource(const std::string& path, CsvApplyCallback apply) {
  path_ = path;
  apply_ = std::move(apply);
  error_.clear();
  preview_.fill(0);
  QKClientProxy* proxy = clientProxy();
  std::string text;
  if (proxy == nullptr || !proxy->previewCsv(path.c_str(), preview_, &text)) {
    preview_.fill(0);
    error_ = text.empty() ? "无法读取文件预览" : text;
  }
  lines_ = csvPreviewLinesOf(preview_);
}

void CDockingPaperCtpCsvMappingWnd::loadProfiles(const std::string& profileName) {
  profiles_.clear();
  CsvProfileList list{};
  QKClientProxy* proxy = clientProxy();
  std::string text;
  if (proxy == nullptr || !proxy->listCsvProfiles(list, &text))
    error_ = text.empty() ? "无法读取 CSV 格式列表" : text;
  else
    profiles_ = csvProfilesOf(list);
  selection_ = 0;
  for (std::size_t i = 0; i < profiles_.size(); ++i)
    if (nameOf(profiles_[i]) == profileName) selection_ = static_cast<int>(i) + 1;
  rebuildRows();
}

std::vector<PropertyGridItem> CDockingPaperCtpCsvMappingWnd::buildRows(const CsvMapping& m, const std::string& name) const {
  const bool locked = selectedBuiltIn();
  std::vector<PropertyGridItem> rows;
  PropertyGridItem profile = row(kProfileRow, ui::controls::Choice, "CSV 格式", false);
  profile.choices.push_back(gbk("新格式"));
  for (const CsvProfile& p : profiles_) profile.choices.push_back(gbk(nameOf(p)));
  profile.choiceIndex = selection_;
  rows.push_back(profile);
  PropertyGridItem nameRow = row(kNameRow, ui::controls::Text, "* 映射名称", locked);
  nameRow.setValue(gbk(name));
  rows.push_back(nameRow);
  PropertyGridItem delimiter = row(kDelimiterRow, ui::controls::Choice, "分隔符", locked);
  delimiter.choices = {gbk("逗号"), gbk("制表符"), gbk("分号")};
  delimiter.choiceIndex = csvChoiceOfDelimiter(m.delimiter);
  rows.push_back(delimiter);
  PropertyGridItem header = row(kHeaderRow, ui::controls::Bool, "首行是表头", locked);
  header.ticked = m.has_header != 0;
  rows.push_back(header);
  PropertyGridItem time = row(kTimeRow, ui::controls::Choice, "时间格式", locked);
  time.choices = {gbk("HH:MM:SS"), gbk("HHMMSS"), gbk("日期和时间"), gbk("Unix 秒"), gbk("Unix 毫秒")};
  time.choiceIndex = std::clamp(m.time_format, 0, 4);
  rows.push_back(time);
  for (int i = 0; i < paperCTP::kCsvFieldCount; ++i) {
    const std::string label = i < paperCTP::kCsvRequiredFields ? "* " + csvFieldLabel(i) : csvFieldLabel(i);
    PropertyGridItem field = row(kFieldRow + i, ui::controls::Choice, label, locked);
    field.choiceIndex = std::max(0, m.columns[i] + 1);
    field.choices = columnChoices(std::max(columnCount_, field.choiceIndex));
    rows.push_back(field);
  }
  return rows;
}

void CDockingPaperCtpCsvMappingWnd::rebuildRows() {
  const CsvProfile* p = selected();
  const CsvMapping m = p != nullptr ? p->mapping : newCsvMapping();
  delimiter_ = m.delimiter == 0 ? ',' : m.delimiter;
  splitPreview();
  if (grid_ == nullptr) return;
  grid_->showDeleteButton = p != nullptr && p->builtIn == 0;
  grid_->setRows(buildRows(m, p != nullptr ? nameOf(*p) : std::string()),
                 [this](CPopupPropertyGridWnd*) { onGridChanged(); }, false);
  grid_->layoutButtons();
  confirmButton().setText(gbk(selectedBuiltIn() ? "启用" : "保存并启用").c_str());
  validate();
}

void CDockingPaperCtpCsvMappingWnd::splitPreview() {
  samples_ = splitCsvSamples(lines_.lines, delimiter_);
  const int count = csvSampleColumnCount(samples_);
  if (count != columnCount_) {
    columnCount_ = count;
    if (table_.hwnd() != nullptr) {
      table_.setRowCount(columnCount_);
      table_.recalcLayout();
    }
  }
  refreshColumnChoices();
  if (grid_ != nullptr && grid_->hwnd() != nullptr) pui::InvalidateRect(grid_->hwnd(), nullptr, false);
  if (table_.hwnd() != nullptr) table_.refresh();
}

void CDockingPaperCtpCsvMappingWnd::refreshColumnChoices() {
  if (grid_ == nullptr) return;
  for (PropertyGridItem& r : grid_->rows)
    if (r.id >= kFieldRow && r.id < kFieldRow + paperCTP::kCsvFieldCount)
      r.choices = columnChoices(std::max(columnCount_, r.choiceIndex));
}

void CDockingPaperCtpCsvMappingWnd::onGridChanged() {
  const PropertyGridItem* profile = gridRow(grid_, kProfileRow);
  if (profile != nullptr && profile->choiceIndex != selection_) {
    pui::PostMessage(hwnd(), pui::WM_COMMAND, kCsvMappingReselect, 0);
  } else if (const PropertyGridItem* d = gridRow(grid_, kDelimiterRow)) {
    const char delimiter = csvDelimiterOfChoice(d->choiceIndex);
    if (delimiter != delimiter_) {
      delimiter_ = delimiter;
      splitPreview();
    }
  }
  validate();
}

void CDockingPaperCtpCsvMappingWnd::reselect() {
  const PropertyGridItem* profile = gridRow(grid_, kProfileRow);
  if (profile == nullptr) return;
  selection_ = std::clamp(profile->choiceIndex, 0, static_cast<int>(profiles_.size()));
  rebuildRows();
}

CsvMapping CDockingPaperCtpCsvMappingWnd::collectProfile() const {
  if (const CsvProfile* p = selected(); p != nullptr && p->builtIn != 0) return p->mapping;
  CsvMapping m = newCsvMapping();
  if (const PropertyGridItem* d = gridRow(grid_, kDelimiterRow)) m.delimiter = csvDelimiterOfChoice(d->choiceIndex);
  if (const PropertyGridItem* h = gridRow(grid_, kHeaderRow)) m.has_header = h->ticked ? 1 : 0;
  const PropertyGridItem* t = gridRow(grid_, kTimeRow);
  m.time_format = t != nullptr ? t->choiceIndex : 0;
  for (int i = 0; i < paperCTP::kCsvFieldCount; ++i)
    if (const PropertyGridItem* f = gridRow(grid_, kFieldRow + i)) m.columns[i] = f->choiceIndex - 1;
  return m;
}

std::string CDockingPaperCtpCsvMappingWnd::nameInGrid() const {
  const PropertyGridItem* r = gridRow(grid_, kNameRow);
  if (r == nullptr) return {};
  const char* utf8 = acpToUtf8(r->value);
  return utf8 != nullptr ? utf8 : "";
}

void CDockingPaperCtpCsvMappingWnd::validate() {
  const CsvMappingCheck check = checkCsvMapping(collectProfile(), nameInGrid(), columnCount_, lines_, error_);
  hints_ = check.hints;
  hasHints_ = !hints_.empty();
  status_ = check.status;
  const bool was = savable_;
  savable_ = check.savable;
  if (grid_ != nullptr && (was != savable_ || confirmButton().enabled != savable_)) {
    confirmButton().setEnabled(savable_);
    if (!savable_) {
      confirmButton().pressed = false;
      confirmButton().hover = false;
    }
  }
  layoutChildren();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

ui::controls::ZRRoundButton& CDockingPaperCtpCsvMappingWnd::confirmButton() { return grid_->buttons[kConfirmSlot]; }

ui::controls::ZRRoundButton& CDockingPaperCtpCsvMappingWnd::deleteButton() { return grid_->buttons[kDeleteSlot]; }

int CDockingPaperCtpCsvMappingWnd::gridWidth() const {
  pui::RECT client{};
  if (hwnd() != nullptr) pui::GetClientRect(hwnd(), &client);
  return std::min(pui::Width(client) / 2, px(420));
}

void CDockingPaperCtpCsvMappingWnd::layoutChildren() {
  if (hwnd() == nullptr) return;
  const UiScaleScope scale(hwnd());
  pui::RECT client{};
  pui::GetClientRect(hwnd(), &client);
  const int gw = gridWidth();
  if (grid_ != nullptr && grid_->hwnd() != nullptr) pui::MoveWindow(grid_->hwnd(), 0, 0, gw, pui::Height(client), true);
  hintsRect_ = pui::RECT{gw + px(12), px(100), std::max(gw + px(13), client.right - px(12)), px(100)};
  if (hasHints_) {
    std::string text;
    for (const std::string& h : hints_) text += (text.empty() ? "" : "\n") + gbk(h);
    gfx::DC& dc = gfx::ScreenMeasuringDC();
    const gfx::HGDIOBJ old = dc.SelectObject(ui::docking::uiSlotFont(kFontSlot));
    pui::RECT measured = hintsRect_;
    dc.DrawTextA(text.c_str(), -1, &measured, gfx::DT_WORDBREAK | gfx::DT_CALCRECT | gfx::DT_NOPREFIX);
    if (old) dc.SelectObject(old);
    hintsRect_.bottom = measured.bottom;
  }
  const int top = hasHints_ ? hintsRect_.bottom + px(8) : px(100);
  const int left = gw + px(8);
  if (table_.hwnd() != nullptr)
    pui::MoveWindow(table_.hwnd(), left, top, std::max(1, client.right - left), std::max(1, client.bottom - top), true);
}

void CDockingPaperCtpCsvMappingWnd::paintGdi(gfx::DC& dc, const pui::RECT& client) {
  const UiScaleScope scale(hwnd());
  dc.FillRect(client, gfx::CreateSolidBrush(kBackground));
  dc.SetBkMode(gfx::TRANSPARENT);
  const gfx::HGDIOBJ oldFont = dc.SelectObject(ui::docking::uiSlotFont(kFontSlot));
  const int x = gridWidth() + px(12);
  const auto line = [&](int y, pui::COLORREF colour, const std::string& text) {
    dc.SetTextColor(colour);
    dc.TextOutA(x, y, text.c_str(), static_cast<int>(text.size()));
  };
  line(px(18), kPathText, gbk(path_));
  line(px(46), !savable_ ? kBad : hasHints_ ? kGoodWithHints : kGood, gbk(status_));
  line(px(76), kNote, gbk("前5行预览；* 为必需字段，列号从1开始。支持无引号 CSV。"));
  if (hasHints_) {
    std::string text;
    for (const std::string& h : hints_) text += (text.empty() ? "" : "\n") + gbk(h);
    dc.SetTextColor(kGoodWithHints);
    pui::RECT r = hintsRect_;
    dc.DrawTextA(text.c_str(), -1, &r, gfx::DT_WORDBREAK | gfx::DT_NOPREFIX);
  }
  if (oldFont) dc.SelectObject(oldFont);
}

void CDockingPaperCtpCsvMappingWnd::drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column,
                                                const RECT& cell, int32_t) {
  std::string text;
  if (column == 0) {
    text = std::to_string(row);
  } else if (column <= static_cast<int32_t>(samples_.size())) {
    const auto& sample = samples_[static_cast<std::size_t>(column - 1)];
    if (row >= 1 && row <= static_cast<int32_t>(sample.size())) text = sample[static_cast<std::size_t>(row - 1)];
  }
  if (text.empty()) return;
  dc->SetBkMode(gfx::TRANSPARENT);
  dc->SetTextColor(kCellText);
  const gfx::HGDIOBJ old = dc->SelectObject(ui::docking::uiSlotFont(kFontSlot));
  RECT r{cell.left + px(5), cell.top, cell.right - px(5), cell.bottom};
  dc->DrawTextA(text.c_str(), -1, &r,
                gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS | gfx::DT_NOPREFIX);
  if (old) dc->SelectObject(old);
}

int32_t CDockingPaperCtpCsvMappingWnd::preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) {
  return column == 0 ? 64 : 160;
}

void CDockingPaperCtpCsvMappingWnd::message(const std::string& utf8) const {
  CPopupConfirmWnd::show(gbk("CSV 列映射").c_str(), gbk(utf8).c_str(), 0, nullptr);
}

void CDockingPaperCtpCsvMappingWnd::onGridButton(int button) {
  if (button == 0) {
    ui::docking::requestClosePane(this);
    return;
  }
  if (button != 1 && button != 2) return;
  bindGridButtons();
  QKClientProxy* proxy = clientProxy();
  CsvProfileList fresh{};
  if (proxy == nullptr || !proxy->listCsvProfiles(fresh, nullptr)) {
    message("无法读取最新映射方案，请稍后重试。");
    return;
  }
  const CsvProfile* current = selected();
  const std::string name = button == 2 && current != nullptr ? nameOf(*current) : nameInGrid();
  if (csvProfileConflicts(profiles_, csvProfilesOf(fresh), name)) {
    message("方案已被另一窗口修改或删除，未覆盖。请关闭后重新打开最新方案。");
    return;
  }
  std::string text;
  if (button == 2) {
    if (current != nullptr && current->builtIn == 0 && proxy->deleteCsvProfile(name.c_str(), &text)) {
      loadProfiles(std::string());
      return;
    }
    message(text.empty() ? "操作失败，请重试。" : text);
    return;
  }
  validate();
  if (!savable_) return;
  CsvProfile profile{};
  std::memcpy(profile.name, name.data(), std::min<std::size_t>(name.size(), sizeof profile.name - 1));
  profile.mapping = collectProfile();
  profile.builtIn = 0;
  if (!selectedBuiltIn()) {
    ::CsvProfile wire{};
    std::memcpy(wire.data(), &profile, sizeof profile);
    if (!proxy->saveCsvProfile(wire, &text)) {
      message(text.empty() ? "操作失败，请重试。" : text);
      return;
    }
    auto same = std::find_if(profiles_.begin(), profiles_.end(), [&](const CsvProfile& p) { return nameOf(p) == name; });
    if (same != profiles_.end()) *same = profile;
    else if (profiles_.size() < paperCTP::kCsvMaxProfiles) profiles_.push_back(profile);
  }
  std::string error;
  // The callback may close this pane's opener; it runs from a copy.
  const CsvApplyCallback apply = apply_;
  if (apply && apply(name, error)) {
    ui::docking::requestClosePane(this);
    return;
  }
  message(error.empty() ? "操作失败，请重试。" : error);
}

pui::LRESULT CDockingPaperCtpCsvMappingWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_SIZE: {
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      layoutChildren();
      return r;
    }
    case pui::WM_COMMAND:
      if (pui::LOWORD(w) == kCsvMappingReselect) {
        reselect();
        return 0;
      }
      return CDockingWndZRBase::windowProc(m, w, l);
    default:
      return CDockingWndZRBase::windowProc(m, w, l);
  }
}

void openCsvMappingPane(ui::docking::CDockingWndZRBase* owner, const std::string& path, const std::string& profileName,
                        CsvApplyCallback apply) {
  using namespace ui::docking;
  QKWorkspace* ws = owner != nullptr ? QKWorkspaceList::instance().findPaneWorkspace(owner) : nullptr;
  if (ws == nullptr || ws->beingDeleted) return;
  std::vector<CDockingWndZRBase*> live;
  collectPanesOfTypeInWorkspace(kCsvMappingPaneType, ws, live);
  CDockingPaperCtpCsvMappingWnd* pane = nullptr;
  for (CDockingWndZRBase* p : live)
    if (auto* mapping = dynamic_cast<CDockingPaperCtpCsvMappingWnd*>(p); mapping != nullptr && !mapping->closing()) {
      pane = mapping;
      break;
    }
  if (pane != nullptr && pane->path() == path) {
    pane->setApplyCallback(std::move(apply));
    pane->activatePane();
    return;
  }
  if (pane == nullptr) {
    int paneId = -1;
    for (auto it = ws->paneIds.inactive.rbegin(); it != ws->paneIds.inactive.rend() && paneId < 0; ++it)
      if (it->second == kCsvMappingPaneType) paneId = it->first;
    if (paneId < 0) paneId = static_cast<int>(nextPaneId(ws->paneIds));
    pane = dynamic_cast<CDockingPaperCtpCsvMappingWnd*>(
        createPaneByType(kCsvMappingPaneType, u"CSV 列映射", paneId, ws->manager.hwnd()));
    if (pane == nullptr) return;
  }
  pane->setSource(path, std::move(apply));
  pane->loadProfiles(profileName);
  const int width = px(1060), height = px(640);
  pui::RECT around{0, 0, width, height};
  if (paneBaseServices().mainFrameWindow)
    if (const pui::HWND main = paneBaseServices().mainFrameWindow()) pui::GetWindowRect(main, &around);
  const int left = (around.left + around.right) / 2 - width / 2, top = (around.top + around.bottom) / 2 - height / 2;
  floatPaneInCurrentWorkspace(pane, pui::RECT{left, top, left + width, top + height});
  pane->setFloatCaptionMode(false);
}

void registerCsvMappingPaneType() {
  ui::docking::registerPaneType(kCsvMappingPaneType, [] { return new CDockingPaperCtpCsvMappingWnd; }, false, true);
}

}  // namespace panes::settings
