/*
 * Translates between an auto-trade record and the rows of a property grid, and checks a formula
 * before it is saved. buildAutotradePropertyRows makes the rows and readAutotradePropertyRows
 * writes them back; they are tied together by row ids and by the order of the choice lists, so
 * both must change together. A row that is absent leaves its record field untouched. Fields
 * particular to a kind lie in a raw byte block, which is reached through autotradeKindFields and
 * storeAutotradeKindFields. The grid shows GBK, while several record texts are UTF-8 and are
 * converted on the way in and out.
 */
#include "panes/settings/autotrade/autotrade_property_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/china_time.h"
#include "core/period_name.h"
#include "formula/formula_exception.h"
#include "formula/formula_parser.h"
#include "platform/os/code_page.h"

namespace panes::settings {

namespace ui_c = ui::controls;

namespace {

// Applied both when a value is shown and when it is read back, so a stored 20000000 is displayed,
// and then saved, as 10000000.
constexpr int32_t kIntMin = -1000000, kIntMax = 10000000;
// Byte offsets into kindPart, shared by the reading and the storing function. The name takes bytes
// 40 to 168 and the formula 176 to 8368, so the block must have at least 8369 bytes.
constexpr std::size_t kN1 = 4, kN2 = 8, kPower1 = 16, kPower2 = 24, kPrimary = 36, kName = 40, kNameSize = 129,
                      kContent = 176, kContentSize = 8193;

// strnlen stops at the field's end, so a field filled to its last byte without a terminator is
// still read within its bounds.
std::string fixedText(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

// Copies at most size - 1 bytes and a terminator, never ending inside a two-byte GBK character when
// the text is GBK (`gbk`); UTF-8 texts are cut before a continuation byte.
void storeText(char* field, std::size_t size, const std::string& text, bool gbk) {
  // The size must be at least 1, or the subtraction wraps. In GBK, two two-byte characters in a
  // field of 4 leave n = 3; the walk stops at 2, keeping one whole character. In UTF-8, "ab" and a
  // three-byte character in a field of 5 start at n = 4 and step back over the continuation bytes
  // to 2.
  std::size_t n = std::min(text.size(), size - 1);
  if (gbk) {
    std::size_t k = 0;
    while (k < n) {
      const auto c = static_cast<unsigned char>(text[k]);
      const std::size_t w = c >= 0x81 ? 2 : 1;
      if (k + w > n) break;
      k += w;
    }
    n = k;
  } else {
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  // The whole field is cleared, not just terminated, so no bytes of a longer earlier text remain
  // behind the new one.
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), n);
}

ui_c::PropertyGridItem section(int32_t id, const char* utf8) {
  return ui_c::PropertyGridItem(id, ui_c::Group, platform::os::utf8ToGbk(utf8).c_str());
}

ui_c::PropertyGridItem integer(int32_t id, const char* utf8, int32_t value) {
  ui_c::PropertyGridItem r(id, ui_c::Int, platform::os::utf8ToGbk(utf8).c_str());
  r.intValue = std::clamp(value, kIntMin, kIntMax);
  r.minValue = kIntMin;
  r.maxValue = kIntMax;
  return r;
}

ui_c::PropertyGridItem check(int32_t id, const char* utf8, int32_t value) {
  ui_c::PropertyGridItem r(id, ui_c::Bool, platform::os::utf8ToGbk(utf8).c_str());
  r.ticked = value != 0;
  return r;
}

ui_c::PropertyGridItem text(int32_t id, const char* utf8, const std::string& gbkValue, bool numeric = false) {
  ui_c::PropertyGridItem r(id, ui_c::Text, platform::os::utf8ToGbk(utf8).c_str());
  r.setValue(gbkValue);
  r.numeric = numeric;
  return r;
}

std::string number(double v) {
  char b[64];
  // %g gives six significant digits and drops trailing zeros: 2.0 shows as 2, and 1.2345678 as
  // 1.23457.
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// Null when no row has the id. The pointer aims into the vector, so it is good only until the rows
// change.
const ui_c::PropertyGridItem* find(const std::vector<ui_c::PropertyGridItem>& rows, int32_t id) {
  const auto it = std::find_if(rows.begin(), rows.end(), [id](const ui_c::PropertyGridItem& r) { return r.id == id; });
  return it != rows.end() ? &*it : nullptr;
}

}  // namespace

AutotradeKindFields autotradeKindFields(const AutotradeRow& record) {
  AutotradeKindFields f;
  const unsigned char* p = record.kindPart;
  // The block is raw bytes, so numbers are copied out with memcpy rather than read through a cast
  // pointer, which would depend on alignment. The fields are read whatever the record's kind is;
  // the caller decides which of them matter.
  std::memcpy(&f.kamaN1, p + kN1, 4);
  std::memcpy(&f.kamaN2, p + kN2, 4);
  std::memcpy(&f.kamaPower1, p + kPower1, 8);
  std::memcpy(&f.kamaPower2, p + kPower2, 8);
  std::memcpy(&f.isPrimary, p + kPrimary, 4);
  f.indicatorName = fixedText(reinterpret_cast<const char*>(p + kName), kNameSize - 1);
  f.indicatorContent = fixedText(reinterpret_cast<const char*>(p + kContent), kContentSize - 1);
  f.indicatorParams = fixedText(reinterpret_cast<const char*>(record.indicatorParams), sizeof record.indicatorParams - 1);
  return f;
}

void storeAutotradeKindFields(AutotradeRow& record, const AutotradeKindFields& f) {
  // Overwrites every kind field, so a caller should start from autotradeKindFields of the same
  // record and change what it needs. Starting from an empty struct would wipe the formula while
  // setting a KAMA number.
  unsigned char* p = record.kindPart;
  std::memcpy(p + kN1, &f.kamaN1, 4);
  std::memcpy(p + kN2, &f.kamaN2, 4);
  std::memcpy(p + kPower1, &f.kamaPower1, 8);
  std::memcpy(p + kPower2, &f.kamaPower2, 8);
  std::memcpy(p + kPrimary, &f.isPrimary, 4);
  storeText(reinterpret_cast<char*>(p + kName), kNameSize, f.indicatorName, true);
  storeText(reinterpret_cast<char*>(p + kContent), kContentSize, f.indicatorContent, true);
  storeText(reinterpret_cast<char*>(record.indicatorParams), sizeof record.indicatorParams, f.indicatorParams, false);
}

const std::vector<int32_t>& autotradePeriodChoices() {
  // The position in this list is the choice index in the grid, and the reader turns it back into a
  // code: index 2 stands for code 4. Rows made with one order must not be read with another.
  static const std::vector<int32_t> periods{0, 2, 4, 6, 8, 10, 11, 12, 15, 16};
  return periods;
}

const std::vector<AutotradeKindChoice>& autotradeKindChoices() {
  // As with the periods, the reader maps a choice index back through this order, not through the
  // label. The sealed flag only adds a note to the label; the choice itself stays in the list.
  static const std::vector<AutotradeKindChoice> kinds{
      {1, "公式交易", false},          {36, "逐笔自适应均线(TickKamaEma)", false}, {37, "价差做市", false},
      {4, "双均线通道(kama)", true},   {35, "平滑线交叉(PHISMOOTH)", true},        {2, "做市", true},
      {5, "CheapOption", true},        {6, "PatternChannel", true}};
  return kinds;
}

int autotradeDateZone(int32_t exchangeKind) { return exchangeKind == 7 ? 0 : kChinaZoneOffset; }

std::string formatRowDateTime(int64_t t, int zoneOffset) {
  ZoneTime z{};
  // Time 0 means no date and becomes an empty text, which parseRowDateTime turns back into 0. A
  // time that cannot be broken down is shown as empty as well.
  if (t == 0 || !breakDownAtZone(t, zoneOffset, &z)) return {};
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", z.year, z.month, z.day, z.hour, z.minute, z.second);
  return b;
}

bool parseRowDateTime(const std::string& text, int zoneOffset, int64_t& out) {
  if (text.empty()) {
    out = 0;
    return true;
  }
  // Demands the full width that formatRowDateTime writes: "2024-01-05 09:30:00" has 19 characters,
  // while "2024-1-5 9:30:00" has 16 and is refused, though sscanf alone would take it.
  if (text.size() != 19) return false;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return false;
  const int64_t t = makeTimeAtZone(y, mo, d, h, mi, s, zoneOffset);
  // A result of 0 counts as failure here, since 0 is kept for the empty text. On each failure out
  // is left as it was, which lets the caller keep the old date.
  if (t == 0) return false;
  out = t;
  return true;
}

int autotradeParamRowHeight(int gridRowHeight, std::size_t parameters, float scale) {
  // One step for the table's heading and one for each parameter, on top of the grid row itself.
  // With a grid row of 24, scale 1 and 3 parameters this is 24 + 18 + 54 + 2 = 98; no parameters
  // take the same 62 as one, so the table never shrinks to its heading.
  const int step = static_cast<int>(18.0f * scale + 0.5f);
  return gridRowHeight + step + step * static_cast<int>(std::max<std::size_t>(parameters, 1)) + 2;
}

std::vector<ui_c::PropertyGridItem> buildAutotradePropertyRows(const AutotradeRow& r, bool running, int zone,
                                                               const AutotradeRowHosts& hosts) {
  using platform::os::utf8ToGbk;
  std::vector<ui_c::PropertyGridItem> rows;
  rows.push_back(section(kRowBasic, "基本属性"));
  // The kind can be chosen only while the record has no id; readAutotradePropertyRows makes the
  // same test before it accepts a new kind.
  if (r.id == 0) {
    ui_c::PropertyGridItem kind(kRowKind, ui_c::Choice, utf8ToGbk("算法类型").c_str());
    for (const AutotradeKindChoice& k : autotradeKindChoices()) {
      kind.choices.push_back(utf8ToGbk(k.sealed ? std::string(k.name) + " (已封存, 不能启用)" : std::string(k.name)));
      // The label was just added, so the last index is the one of this kind.
      if (k.type == r.type) kind.choiceIndex = static_cast<int32_t>(kind.choices.size() - 1);
    }
    rows.push_back(kind);
  }
  rows.push_back(text(kRowGroup, "分组", utf8ToGbk(fixedText(r.autotradeGroup, sizeof r.autotradeGroup))));
  ui_c::PropertyGridItem action(kRowAction, ui_c::Choice, utf8ToGbk("执行动作").c_str());
  action.choices = {utf8ToGbk("下单"), utf8ToGbk("发消息")};
  // Only "O" selects the first choice. An empty or other code shows as the second and is written
  // back as "M" when the rows are read.
  action.choiceIndex = fixedText(r.signalAction, sizeof r.signalAction) == "O" ? 0 : 1;
  action.readOnly = running;
  rows.push_back(action);
  ui_c::PropertyGridItem period(kRowPeriod, ui_c::Choice, utf8ToGbk("周期").c_str());
  const std::vector<int32_t>& periods = autotradePeriodChoices();
  for (int32_t code : periods) period.choices.push_back(periodName(code));
  const auto at = std::find(periods.begin(), periods.end(), r.periodType);
  if (at != periods.end()) {
    period.choiceIndex = static_cast<int32_t>(at - periods.begin());
  } else {
    // A period of none of the ten is offered as its own choice, so that saving keeps it.
    const char* name = periodName(r.periodType);
    period.choices.push_back(name != nullptr && name[0] != 0 ? std::string(name) : std::to_string(r.periodType));
    // The known periods have indexes 0 to 9, so this one gets 10. The reader accepts only indexes
    // inside the list and therefore leaves periodType alone.
    period.choiceIndex = static_cast<int32_t>(periods.size());
  }
  period.readOnly = running;
  rows.push_back(period);
  rows.push_back(check(kRowDebug, "是否调试", r.isDebug));
  rows.push_back(check(kRowIntraday, "是否日内", r.isProcessIntraDayTrade));
  rows.push_back(integer(kRowLongLots, "开多手数", r.longInitPosition));
  rows.push_back(integer(kRowShortLots, "开空手数", r.shortInitPosition));
  rows.push_back(integer(kRowTickQueue, "Tick队列长度", r.tickListLength));
  // The queue length is one of the computed fields, so it is locked while running, like the
  // period. The series dates below stay editable in the grid and are caught by the comparison at
  // save time.
  rows.back().readOnly = running;
  rows.push_back(text(kRowMemo, "备注", utf8ToGbk(fixedText(r.memo, sizeof r.memo))));
  rows.push_back(section(kRowTimes, "时间范围"));
  rows.push_back(text(kRowEffective, "生效日期", formatRowDateTime(r.effectiveTime, zone)));
  // This text goes in without conversion and is stored back as GBK, unlike the group, the memo and
  // the profit configuration, which are UTF-8 in the record.
  rows.push_back(text(kRowOpenHours, "允许开仓时间段", fixedText(r.workingHoursConfig, sizeof r.workingHoursConfig)));
  rows.push_back(text(kRowSeriesBegin, "序列开始时间", formatRowDateTime(r.dataSerialBeginDate, zone)));
  rows.push_back(text(kRowSeriesEnd, "序列结束时间", formatRowDateTime(r.dataSerialEndDate, zone)));
  rows.push_back(section(kRowOpening, "开仓参数"));
  rows.push_back(integer(kRowOpenAddTick, "开仓加点", r.openOrderAddTick));
  rows.push_back(integer(kRowOpenTimeout, "开仓挂单超时Tick", r.openOrderTimeOutTick));
  rows.push_back(integer(kRowOpenVolumeThreshold, "开仓对手价阈值", r.openOrderBidAskVolumeThreshold));
  rows.push_back(integer(kRowOpenJumpThreshold, "开仓跳空阈值", r.openOrderPriceJumpTickThreshold));
  rows.push_back(section(kRowClosing, "平仓参数"));
  rows.push_back(integer(kRowHoldTimeout, "持仓超时秒数", r.closePositionTimeOutSecond));
  rows.push_back(integer(kRowInitStop, "硬止损Tick", r.initStopTick));
  rows.push_back(integer(kRowTrailType, "移动止损类型", r.trailStopType));
  rows.push_back(integer(kRowTrailTick, "移动止损Tick", r.trailStopTick));
  rows.push_back(integer(kRowProfitTick, "止盈Tick", r.profitStopTick));
  rows.push_back(text(kRowProfitConfig, "止盈配置", utf8ToGbk(fixedText(r.profitStopConfig, sizeof r.profitStopConfig))));
  rows.push_back(section(kRowAdding, "加仓参数"));
  rows.push_back(check(kRowAddOn, "是否自动加仓", r.isIncreasePosition));
  rows.push_back(integer(kRowAddVolume, "自动加仓手数", r.increaseVolume));
  rows.push_back(integer(kRowAddGainTick, "加仓保底浮盈Tick", r.increaseGainLossTick));
  rows.push_back(integer(kRowAddSilence, "加仓间隔秒数", r.increaseSilenceSecond));
  const AutotradeKindFields kind = autotradeKindFields(r);
  if (r.type == 4 || r.type == 36) {
    rows.push_back(section(kRowKama, "KAMA特别属性"));
    rows.push_back(integer(kRowKamaN1, "n1", kind.kamaN1));
    rows.push_back(integer(kRowKamaN2, "n2", kind.kamaN2));
    rows.push_back(text(kRowKamaPower1, "power1(指数: 2=平方, 加大=震荡更平趋势照旧)", number(kind.kamaPower1), true));
    // Type 36 gets no row for the second power; reading then finds none and keeps the stored
    // value.
    if (r.type == 4) rows.push_back(text(kRowKamaPower2, "power2", number(kind.kamaPower2), true));
  }
  if (r.type == 1) {
    rows.push_back(section(kRowFormula, "公式"));
    rows.push_back(text(kRowFormulaName, "公式名称", kind.indicatorName));
    ui_c::PropertyGridItem params(kRowFormulaParams, ui_c::Custom, utf8ToGbk("公式参数").c_str());
    // The custom rows only lend space to windows of the pane and carry no value. The parameters
    // come back as paramJson and the formula text through the editor, so the reader never looks
    // these rows up.
    params.customWindow = hosts.paramTable;
    params.customHeight = hosts.paramRowHeight;
    params.showAddRemove = true;
    rows.push_back(params);
    ui_c::PropertyGridItem source(kRowFormulaSource, ui_c::Custom, utf8ToGbk("公式内容").c_str());
    source.customWindow = hosts.editor;
    source.customHeight = hosts.editorRowHeight;
    rows.push_back(source);
  }
  return rows;
}

void readAutotradePropertyRows(const std::vector<ui_c::PropertyGridItem>& rows, int zone, const std::string& paramJson,
                               AutotradeRow& r) {
  using platform::os::gbkToUtf8;
  auto textOf = [&rows](int32_t id, std::string& out) {
    const ui_c::PropertyGridItem* row = find(rows, id);
    if (row == nullptr) return false;
    out = fixedText(row->value, sizeof row->value);
    return true;
  };
  auto intOf = [&rows](int32_t id, int32_t& field) {
    if (const ui_c::PropertyGridItem* row = find(rows, id)) field = std::clamp(row->intValue, kIntMin, kIntMax);
  };
  auto checkOf = [&rows](int32_t id, int32_t& field) {
    if (const ui_c::PropertyGridItem* row = find(rows, id)) field = row->ticked ? 1 : 0;
  };
  auto dateOf = [&](int32_t id, int64_t& field) {
    std::string t;
    int64_t v = 0;
    // A text that does not parse leaves the old date in the record, while an emptied row sets it
    // to 0.
    if (textOf(id, t) && parseRowDateTime(t, zone, v)) field = v;
  };
  // The kind is read before the rest because later steps branch on r.type. Right after a change,
  // the rows of the new kind do not exist yet, so their fields keep what the record holds.
  if (const ui_c::PropertyGridItem* row = find(rows, kRowKind); row != nullptr && r.id == 0) {
    const std::vector<AutotradeKindChoice>& kinds = autotradeKindChoices();
    if (row->choiceIndex >= 0 && row->choiceIndex < static_cast<int32_t>(kinds.size()))
      r.type = kinds[static_cast<std::size_t>(row->choiceIndex)].type;
  }
  std::string t;
  if (textOf(kRowGroup, t)) storeText(r.autotradeGroup, sizeof r.autotradeGroup, gbkToUtf8(t), false);
  // Written only for formulas, so other kinds keep whatever parameter text they hold. An empty
  // paramJson clears the field.
  if (r.type == 1) storeText(reinterpret_cast<char*>(r.indicatorParams), sizeof r.indicatorParams, paramJson, false);
  if (const ui_c::PropertyGridItem* row = find(rows, kRowAction))
    storeText(r.signalAction, sizeof r.signalAction, row->choiceIndex != 0 ? "M" : "O", false);
  if (const ui_c::PropertyGridItem* row = find(rows, kRowPeriod)) {
    const std::vector<int32_t>& periods = autotradePeriodChoices();
    if (row->choiceIndex >= 0 && row->choiceIndex < static_cast<int32_t>(periods.size()))
      r.periodType = periods[static_cast<std::size_t>(row->choiceIndex)];
  }
  checkOf(kRowDebug, r.isDebug);
  checkOf(kRowIntraday, r.isProcessIntraDayTrade);
  checkOf(kRowAddOn, r.isIncreasePosition);
  intOf(kRowLongLots, r.longInitPosition);
  intOf(kRowShortLots, r.shortInitPosition);
  intOf(kRowTickQueue, r.tickListLength);
  intOf(kRowOpenAddTick, r.openOrderAddTick);
  intOf(kRowOpenTimeout, r.openOrderTimeOutTick);
  intOf(kRowOpenVolumeThreshold, r.openOrderBidAskVolumeThreshold);
  intOf(kRowOpenJumpThreshold, r.openOrderPriceJumpTickThreshold);
  intOf(kRowHoldTimeout, r.closePositionTimeOutSecond);
  intOf(kRowInitStop, r.initStopTick);
  intOf(kRowTrailType, r.trailStopType);
  intOf(kRowTrailTick, r.trailStopTick);
  intOf(kRowProfitTick, r.profitStopTick);
  intOf(kRowAddVolume, r.increaseVolume);
  intOf(kRowAddGainTick, r.increaseGainLossTick);
  intOf(kRowAddSilence, r.increaseSilenceSecond);
  if (textOf(kRowMemo, t)) storeText(r.memo, sizeof r.memo, gbkToUtf8(t), false);
  if (textOf(kRowProfitConfig, t)) storeText(r.profitStopConfig, sizeof r.profitStopConfig, gbkToUtf8(t), false);
  dateOf(kRowEffective, r.effectiveTime);
  dateOf(kRowSeriesBegin, r.dataSerialBeginDate);
  dateOf(kRowSeriesEnd, r.dataSerialEndDate);
  if (textOf(kRowOpenHours, t)) storeText(r.workingHoursConfig, sizeof r.workingHoursConfig, t, true);
  if (r.type == 4 || r.type == 36) {
    // Reads the kind fields, changes the KAMA numbers and stores all of them again, so the name
    // and the formula in the same block survive. An emptied power row keeps the old number instead
    // of becoming 0.
    AutotradeKindFields kind = autotradeKindFields(r);
    intOf(kRowKamaN1, kind.kamaN1);
    intOf(kRowKamaN2, kind.kamaN2);
    if (textOf(kRowKamaPower1, t) && !t.empty()) kind.kamaPower1 = std::atof(t.c_str());
    if (textOf(kRowKamaPower2, t) && !t.empty()) kind.kamaPower2 = std::atof(t.c_str());
    storeAutotradeKindFields(r, kind);
  }
}

AutotradeComputedFields computedFieldsOf(const AutotradeRow& r) {
  // Filled by position, so the order must match the declaration of AutotradeComputedFields.
  // Swapping the two dates there would still compile and would exchange begin and end.
  return {r.periodType, r.dataSerialBeginDate, r.dataSerialEndDate, r.tickListLength};
}

void restoreComputedFields(AutotradeRow& r, const AutotradeComputedFields& f) {
  r.periodType = f.periodType;
  r.dataSerialBeginDate = f.seriesBegin;
  r.dataSerialEndDate = f.seriesEnd;
  r.tickListLength = f.tickListLength;
}

FormulaCheck checkAutotradeFormula(std::string name, const std::string& source, const std::string& paramJson,
                                   bool running, const std::string& storedSource) {
  FormulaCheck c;
  // Returns a copy of c with ok not set, so the caller gets a title and a text to show. The text
  // must already be GBK; only the title is converted here.
  auto refuse = [&c](const char* title, std::string textGbk) {
    c.title = platform::os::utf8ToGbk(title);
    c.text = std::move(textGbk);
    return c;
  };
  if (name.empty()) return refuse("提示", platform::os::utf8ToGbk("公式名称不能为空"));
  if (source.empty()) return refuse("提示", platform::os::utf8ToGbk("公式内容不能为空"));
  // An exact comparison of the typed text, made before any formatting, so even an added space
  // counts as a change while the auto-trade runs.
  if (running && source != storedSource)
    return refuse("无法修改", platform::os::utf8ToGbk("公式属计算类参数\n须先关闭[状态]开关才能修改"));
  // Semicolons are taken out of the name rather than refused: "MA;1" is saved as "MA1".
  name.erase(std::remove(name.begin(), name.end(), ';'), name.end());
  try {
    ZRFormula formula(name.c_str(), source.c_str(), paramJson.c_str());
    formula.setType(2);
    formula.compile();
    if (formula.parser() != nullptr) {
      // A formula can compile and still be refused here: a text that is not empty is the reason
      // and is shown as it stands.
      const std::string missing = formula.parser()->checkTradingSignals();
      if (!missing.empty()) return refuse("提示", missing);
    }
    // The formatted source is what gets stored; without a parser the typed text is kept unchanged.
    c.source = formula.parser() != nullptr ? formula.parser()->formatSource() : source;
  } catch (const zrformula::ZRFormulaException& e) {
    // The parser's own message tells the user what is wrong, so it is passed on. The handler after
    // it turns any other exception into a general refusal, so a failed compile ends the save with
    // a message instead of leaving this function as an exception.
    return refuse("公式解析失败", e.what());
  } catch (...) {
    return refuse("提示", platform::os::utf8ToGbk("公式解析失败"));
  }
  c.ok = true;
  c.name = std::move(name);
  return c;
}

}  // namespace panes::settings
