/*
 * Edits a spread market maker's parameters and tiers in a draft and sends the result as one
 * payload. loadSpreadTierDraft fills the working copy from a record, buildSpreadTierRows turns it
 * into grid rows, and applySpreadTierEdits reads the rows back when the user confirms. It then
 * either reopens the popup for a new tier or checks and sends the draft. Row ids are computed from
 * the tier index, so building and reading back must use the same arithmetic.
 * submitSpreadTierParams bypasses the draft and shares only the payload filling and sending.
 */
#include "panes/settings/autotrade/spread_tier_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "panes/settings/autotrade/spread_leg_spec.h"
#include "platform/os/code_page.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/popups/property_grid_wnd.h"
#include "ui/controls/popups/toast_notify_wnd.h"

namespace panes::settings {

namespace ui_c = ui::controls;
using platform::os::utf8ToGbk;

namespace {

// Offsets in the record and in the payload's body (the payload offset less its 4-byte version).
constexpr std::size_t kLegB = 15224, kCount = 15260, kModes = 15264, kParams = 15280, kSource = 15320,
                      kTierEntries = 15328, kTierEntry = 48;
// Leg A has 33 bytes (12 to 44), room for 32 characters and a closing zero. The tiers start at
// 180, and twelve of 24 bytes each end at 468.
constexpr std::size_t kBodyCount = 0, kBodyId = 4, kBodyLegA = 12, kBodyLegB = 45, kBodySource = 116,
                      kBodyLegSettings = 124, kBodyParams = 140, kBodyTiers = 180;
// Must stay clear of the other ids: parameters use 10 to 19, and tier rows use 100 + 10 × index
// plus 0 to 8, so the twelfth tier ends at 218.
constexpr int32_t kNewTierRow = 900;

const unsigned char* bytesOf(const AutotradeRow& r) { return reinterpret_cast<const unsigned char*>(&r); }

// Copies the bytes out instead of casting the pointer, so the raw offset needs no particular
// alignment.
int32_t int32At(const AutotradeRow& r, std::size_t offset) {
  int32_t v = 0;
  std::memcpy(&v, bytesOf(r) + offset, 4);
  return v;
}

// Handles a field filled to its last byte, which has no closing zero; the length never exceeds
// `size`.
std::string fixedText(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

// Null for a missing grid as well as a missing row, so callers can keep the old value in both
// cases. Headings share id 0 or use a tier's base id and are not looked up.
const ui_c::PropertyGridItem* rowOf(const ui_c::CPopupPropertyGridWnd* grid, int32_t id) {
  if (grid == nullptr) return nullptr;
  for (const ui_c::PropertyGridItem& r : grid->rows)
    if (r.id == id) return &r;
  return nullptr;
}

ui_c::PropertyGridItem gridRow(int32_t id, int32_t kind, const char* utf8) {
  return ui_c::PropertyGridItem(id, kind, utf8ToGbk(utf8).c_str());
}

// A value outside the range is shown at the nearest bound, and confirming stores that bound: a
// stored 150 with a high of 100 becomes 100 even if the user leaves the row alone.
ui_c::PropertyGridItem integerRow(int32_t id, const char* utf8, int32_t value, int32_t low, int32_t high) {
  ui_c::PropertyGridItem r = gridRow(id, ui_c::Int, utf8);
  r.minValue = low;
  r.maxValue = high;
  r.intValue = std::clamp(value, low, high);
  return r;
}

ui_c::PropertyGridItem readOnlyText(int32_t id, const char* utf8, const std::string& gbk) {
  ui_c::PropertyGridItem r = gridRow(id, ui_c::Text, utf8);
  r.setValue(gbk);
  r.readOnly = true;
  return r;
}

const char* tierStateName(int32_t state) {
  static const char* const kNames[] = {"常驻", "挂A在途", "持仓", "打满", "挡停"};
  // A state outside 0 to 4 is shown under the first name, which keeps the index inside the table.
  return state >= 0 && state <= 4 ? kNames[state] : kNames[0];
}

void sendPayload(const std::string& accountId, const SpreadTierOptions& payload, const char* successUtf8) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) {
    showSpreadTierToast(utf8ToGbk("后台未就绪"), true);
    return;
  }
  // The callback holds its own copy of this text, because the answer can arrive after this
  // function has returned.
  const std::string success = utf8ToGbk(successUtf8);
  proxy->sendSpreadTierOption(accountId.c_str(), payload, [success](int32_t code, const char* message, const char*) {
    if (code == 0) showSpreadTierToast(success, false);
    else showSpreadTierToast(translateSpreadTierError(message != nullptr ? message : ""), true);
  });
}

}  // namespace

SpreadTierWorkingCopy& spreadTierWorkingCopy() {
  static SpreadTierWorkingCopy copy;
  return copy;
}

std::string spreadLegB(const AutotradeRow& r) { return fixedText(reinterpret_cast<const char*>(bytesOf(r) + kLegB), 32); }

int32_t spreadTierCount(const AutotradeRow& r) { return int32At(r, kCount); }

// Discards any earlier draft. The arguments must not refer to the working copy itself, since it is
// cleared before they are read.
void loadSpreadTierDraft(const std::string& accountId, const AutotradeRow& record) {
  SpreadTierWorkingCopy& w = spreadTierWorkingCopy();
  w = SpreadTierWorkingCopy{};
  w.accountId = accountId.substr(0, 32);
  w.record = record;
  // The clamp keeps a bad stored count from running past the twelve slots. Entries are 48 bytes
  // apart in the record, but only the first 24, the definition, go into the draft; the running
  // state stays in the record.
  w.tierCount = std::clamp(spreadTierCount(record), 0, kMaxSpreadTiers);
  for (int32_t i = 0; i < w.tierCount; ++i)
    std::memcpy(&w.tiers[i], bytesOf(record) + kTierEntries + static_cast<std::size_t>(i) * kTierEntry, sizeof(SpreadTierDef));
}

std::vector<ui_c::PropertyGridItem> buildSpreadTierRows() {
  const SpreadTierWorkingCopy& w = spreadTierWorkingCopy();
  const AutotradeRow& r = w.record;
  std::vector<ui_c::PropertyGridItem> rows;
  char text[160];
  rows.push_back(gridRow(0, ui_c::Group, "对象(两合约)"));
  rows.push_back(readOnlyText(1, "腿A(流动性差)", fixedText(r.contract, sizeof r.contract)));
  rows.push_back(readOnlyText(2, "腿B", spreadLegB(r)));
  // The format is converted to GBK before snprintf reads it. That works because the second byte of
  // a GBK character is 0x40 or higher and so cannot be taken for "%" (0x25).
  std::snprintf(text, sizeof text, utf8ToGbk("%d-%d (0=最新 1=买一 2=卖一)").c_str(), int32At(r, kModes),
                int32At(r, kModes + 4));
  rows.push_back(readOnlyText(3, "取价口径A-B", text));
  rows.push_back(gridRow(0, ui_c::Group, "执行参数"));
  const struct {
    const char* caption;
    int32_t high;
  } params[] = {{"超价A(跳)", 100},        {"超价B(跳)", 100},       {"挂A偏离撤(跳)", 100}, {"每批量(手)", 1000},
                {"单批上限(手)", 1000},    {"涨跌停限制(跳)", 10000}, {"撤单限制A", 100000},  {"撤单限制B", 100000},
                {"信息量限制A", 100000},   {"信息量限制B", 100000}};
  for (int k = 0; k < 10; ++k)
    rows.push_back(integerRow(10 + k, params[k].caption, int32At(r, kParams + 4 * static_cast<std::size_t>(k)), 0,
                              params[k].high));
  // The draft can hold more tiers than the record, and only indexes below the record's own count
  // have a running state to show.
  const int32_t stored = std::clamp(spreadTierCount(r), 0, kMaxSpreadTiers);
  for (int32_t i = 0; i < w.tierCount; ++i) {
    const SpreadTierDef& t = w.tiers[i];
    // Tier 0 owns ids 100 to 108 and tier 2 owns 120 to 128; applySpreadTierEdits derives the same
    // base.
    const int32_t b = 100 + 10 * i;
    const bool buy = t.direction > 0;
    std::snprintf(text, sizeof text, "%s%d  %s  %.4f", utf8ToGbk("挡").c_str(), i + 1,
                  utf8ToGbk(buy ? "买" : "卖").c_str(), t.baseSpread);
    rows.push_back(ui_c::PropertyGridItem(b, ui_c::Group, text));
    ui_c::PropertyGridItem direction = gridRow(b + 1, ui_c::Choice, "方向");
    direction.choices = {utf8ToGbk("买挡"), utf8ToGbk("卖挡")};
    direction.choiceIndex = buy ? 0 : 1;
    rows.push_back(direction);
    ui_c::PropertyGridItem spread = gridRow(b + 2, ui_c::Text, "基准价差");
    // Confirming parses this text back, so a spread keeps ten significant digits: 1234.56789012 is
    // shown and then stored as 1234.56789.
    std::snprintf(text, sizeof text, "%.10g", t.baseSpread);
    spread.setValue(text);
    spread.numeric = true;
    rows.push_back(spread);
    rows.push_back(integerRow(b + 3, "止盈(跳)", t.takeProfitTicks, 0, 100000));
    rows.push_back(integerRow(b + 4, "止损(跳)", t.stopLossTicks, 0, 100000));
    rows.push_back(integerRow(b + 5, "最大敞口(组)", t.maxExposure, 1, 100000));
    ui_c::PropertyGridItem enabled = gridRow(b + 6, ui_c::Bool, "启用");
    enabled.ticked = t.enabled != 0;
    rows.push_back(enabled);
    std::string state = utf8ToGbk("(新挡, 确定后生效)");
    if (i < stored) {
      // The running state follows the 24-byte definition within the entry. Its four integers are
      // printed in the order 0, 3, 1, 2, the one at index 3 being the state code.
      const unsigned char* run = bytesOf(r) + kTierEntries + static_cast<std::size_t>(i) * kTierEntry + 24;
      int32_t v[4];
      std::memcpy(v, run, sizeof v);
      std::snprintf(text, sizeof text, utf8ToGbk("N=%d %s 轮批%d 作废%d").c_str(), v[0],
                    utf8ToGbk(tierStateName(v[3])).c_str(), v[1], v[2]);
      state = text;
    }
    rows.push_back(readOnlyText(b + 7, "运行态", state));
    rows.push_back(gridRow(b + 8, ui_c::Bool, "删除此挡"));
  }
  // With all twelve slots taken the add row is left out, so the user cannot ask for a thirteenth
  // tier.
  if (w.tierCount < kMaxSpreadTiers) {
    rows.push_back(gridRow(0, ui_c::Group, "增删"));
    rows.push_back(gridRow(kNewTierRow, ui_c::Bool, "新增一挡(勾选后按确定)"));
  }
  return rows;
}

// Shows whatever the working copy holds, so the draft must be loaded first. The callback captures
// the screen point by value, which lets a reopened popup appear in the same place.
void openSpreadTierEditor(platform::ui::POINT screen) {
  const SpreadTierWorkingCopy& w = spreadTierWorkingCopy();
  char title[96];
  std::snprintf(title, sizeof title, utf8ToGbk("价差做市 %s x %s").c_str(),
                fixedText(w.record.contract, sizeof w.record.contract).c_str(), spreadLegB(w.record).c_str());
  ui_c::CPopupPropertyGridWnd::show(title, screen, buildSpreadTierRows(),
                                    [screen](int button, ui_c::CPopupPropertyGridWnd* grid) {
                                      applySpreadTierEdits(screen, button, grid);
                                    },
                                    ui_c::CPopupPropertyGridWnd::ChangeCallback{});
}

void appendTierAndOpenEditor(const std::string& accountId, const AutotradeRow& record, const SpreadTierDef& tier,
                             platform::ui::POINT screen) {
  // Loading must come first, as it would wipe an already appended tier. When the draft is full the
  // new tier is dropped with a toast, and the editor still opens on the existing ones.
  loadSpreadTierDraft(accountId, record);
  SpreadTierWorkingCopy& w = spreadTierWorkingCopy();
  if (w.tierCount < kMaxSpreadTiers)
    w.tiers[w.tierCount++] = tier;
  else
    showSpreadTierToast(utf8ToGbk("挡位数量已达上限"), true);
  openSpreadTierEditor(screen);
}

// The order matters: fields are read back while indexes still match the row ids, then ticked tiers
// are removed, then a tier is added. Any other button leaves the draft unchanged.
void applySpreadTierEdits(platform::ui::POINT screen, int button, ui_c::CPopupPropertyGridWnd* grid) {
  if (button != 1) return;
  SpreadTierWorkingCopy& w = spreadTierWorkingCopy();
  for (int32_t i = 0; i < w.tierCount; ++i) {
    SpreadTierDef& t = w.tiers[i];
    const int32_t b = 100 + 10 * i;
    if (const auto* row = rowOf(grid, b + 1)) t.direction = row->choiceIndex == 0 ? 1 : -1;
    else t.direction = t.direction > 0 ? 1 : -1;
    if (const auto* row = rowOf(grid, b + 2)) {
      const std::string text = fixedText(row->value, sizeof row->value);
      // An empty text keeps the old spread. A text that is no number parses as 0, which
      // sendSpreadTierDraft refuses.
      if (!text.empty()) t.baseSpread = std::strtod(text.c_str(), nullptr);
    }
    if (const auto* row = rowOf(grid, b + 3)) t.takeProfitTicks = row->intValue;
    if (const auto* row = rowOf(grid, b + 4)) t.stopLossTicks = row->intValue;
    if (const auto* row = rowOf(grid, b + 5)) t.maxExposure = row->intValue;
    if (const auto* row = rowOf(grid, b + 6)) t.enabled = row->ticked ? 1 : 0;
  }
  // Runs from the last tier down so that a removal shifts only tiers already handled. With rows
  // 118 and 138 ticked, tier 3 goes first, then tier 1, and old tier 2 moves to index 1. Going
  // upwards, old tier 3 would sit at index 2 and miss its own row.
  for (int32_t i = w.tierCount - 1; i >= 0; --i) {
    const auto* row = rowOf(grid, 100 + 10 * i + 8);
    if (row == nullptr || !row->ticked) continue;
    std::copy(w.tiers + i + 1, w.tiers + w.tierCount, w.tiers + i);
    w.tiers[--w.tierCount] = SpreadTierDef{};
  }
  // The parameters are kept in the working copy too, so that a reopened editor still shows them.
  for (int k = 0; k < 10; ++k)
    if (const auto* row = rowOf(grid, 10 + k))
      std::memcpy(reinterpret_cast<unsigned char*>(&w.record) + kParams + 4 * static_cast<std::size_t>(k), &row->intValue, 4);
  const auto* add = rowOf(grid, kNewTierRow);
  if (add != nullptr && add->ticked && w.tierCount < kMaxSpreadTiers) {
    // Nothing is sent on this path. The new tier starts with a spread of 0, which the send check
    // would refuse, so the editor reopens for the user to fill it in; edits and deletions made so
    // far stay in the draft.
    w.tiers[w.tierCount++] = SpreadTierDef{};
    openSpreadTierEditor(screen);
    return;
  }
  sendSpreadTierDraft(grid);
}

// Must run before fillSpreadTierTable, because it clears the whole payload, tiers included.
void fillSpreadTierHeader(const AutotradeRow& r, SpreadTierOptions& p) {
  std::memset(&p, 0, sizeof p);
  p.version = 1;
  // Byte 1 of a tier is its enabled flag, so an unused slot is all zero except for that 1; for
  // slot 2 this is body byte 180 + 48 + 1 = 229.
  for (int k = 0; k < kMaxSpreadTiers; ++k) p.body[kBodyTiers + static_cast<std::size_t>(k) * sizeof(SpreadTierDef) + 1] = 1;
  std::memcpy(p.body + kBodyId, &r.id, 8);
  // Copies at most 32 bytes without a terminator; the earlier clearing supplies the closing zero.
  std::memcpy(p.body + kBodyLegA, r.contract, strnlen(r.contract, 32));
  const std::string legB = spreadLegB(r);
  std::memcpy(p.body + kBodyLegB, legB.data(), legB.size());
  std::memcpy(p.body + kBodySource, bytesOf(r) + kSource, 8);
  std::memcpy(p.body + kBodyLegSettings, bytesOf(r) + kModes, 16);
  std::memcpy(p.body + kBodyParams, bytesOf(r) + kParams, 40);
}

// The count is limited to twelve and `tiers` must hold that many entries. A count of 0 never
// touches the pointer, and slots past the count keep what the header wrote.
void fillSpreadTierTable(SpreadTierOptions& p, const SpreadTierDef* tiers, int32_t count) {
  count = std::clamp(count, 0, kMaxSpreadTiers);
  std::memcpy(p.body + kBodyCount, &count, 4);
  if (count > 0) std::memcpy(p.body + kBodyTiers, tiers, static_cast<std::size_t>(count) * sizeof(SpreadTierDef));
}

void sendSpreadTierDraft(const ui_c::CPopupPropertyGridWnd* grid) {
  const SpreadTierWorkingCopy& w = spreadTierWorkingCopy();
  // The first bad tier stops the send with a toast, and the draft remains as it was.
  for (int32_t i = 0; i < w.tierCount; ++i) {
    if (w.tiers[i].maxExposure < 1) return showSpreadTierToast(utf8ToGbk("挡位最大敞口必须大于 0"), true);
    if (w.tiers[i].baseSpread == 0) return showSpreadTierToast(utf8ToGbk("基准价差不能为 0"), true);
  }
  SpreadTierOptions payload;
  // The header brings the record's parameters, then grid rows overwrite them one by one; with a
  // null grid the record's values go out.
  fillSpreadTierHeader(w.record, payload);
  for (int k = 0; k < 10; ++k)
    if (const auto* row = rowOf(grid, 10 + k))
      std::memcpy(payload.body + kBodyParams + 4 * static_cast<std::size_t>(k), &row->intValue, 4);
  fillSpreadTierTable(payload, w.tiers, w.tierCount);
  sendPayload(w.accountId, payload, "价差做市参数已生效");
}

// Leaves the working copy alone, so a draft being edited is not disturbed. Bad arguments return
// without a toast, while a count of 0 with a valid pointer sends an empty tier table. The exposure
// and spread checks of sendSpreadTierDraft are not made here.
void submitSpreadTierParams(const std::string& accountId, const AutotradeRow& record, const SpreadTierDef* tiers,
                            int32_t count) {
  if (accountId.empty() || tiers == nullptr || count < 0) return;
  SpreadTierOptions payload;
  fillSpreadTierHeader(record, payload);
  fillSpreadTierTable(payload, tiers, count);
  sendPayload(accountId, payload, "挡位已更新");
}

void showSpreadTierToast(const std::string& textGbk, bool error) {
  ui_c::CToastNotifyWnd::show(u"价差做市", platform::os::gbkToUtf16(textGbk), 0, error ? 2 : 0, false, {}, 0);
}

}  // namespace panes::settings
