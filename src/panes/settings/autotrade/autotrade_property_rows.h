#pragma once
// The rows of the auto-trade property pane: the property-grid rows built from an auto-trade record,
// the rows read back into it, the date-time texts of its date rows and the checks of its formula.
// Grid texts are GBK; the record keeps the group, remark and take-profit texts in UTF-8. Pure
// functions: no window, no proxy.

#include <cstdint>
#include <string>
#include <vector>

#include "db/zr_formula.h"
#include "panes/settings/autotrade/autotrade_list_rows.h"
#include "platform/ui/types.h"
#include "ui/controls/popups/property_grid_item.h"

namespace panes::settings {

// Row ids of the grid.
enum AutotradePropertyRow : int32_t {
  kRowBasic = 1, kRowGroup = 2, kRowAction = 3, kRowPeriod = 4, kRowKind = 5, kRowDebug = 6, kRowIntraday = 7, kRowLongLots = 8,
  kRowShortLots = 9, kRowTickQueue = 10, kRowMemo = 12, kRowTimes = 13, kRowEffective = 14, kRowOpenHours = 15,
  kRowSeriesBegin = 16, kRowSeriesEnd = 17, kRowOpening = 18, kRowOpenAddTick = 19, kRowOpenTimeout = 20,
  kRowOpenVolumeThreshold = 21, kRowOpenJumpThreshold = 22, kRowClosing = 23, kRowHoldTimeout = 24,
  kRowInitStop = 25, kRowTrailType = 26, kRowTrailTick = 27, kRowProfitTick = 28, kRowProfitConfig = 29,
  kRowAdding = 30, kRowAddOn = 31, kRowAddVolume = 32, kRowAddGainTick = 33, kRowAddSilence = 34, kRowKama = 35,
  kRowKamaN1 = 36, kRowKamaN2 = 37, kRowKamaPower1 = 38, kRowKamaPower2 = 39, kRowFormula = 40,
  kRowFormulaName = 41, kRowFormulaSource = 42, kRowFormulaParams = 1000,
};

// The kind's fields of a record (formula name and source GBK, parameters JSON).
struct AutotradeKindFields {
  int32_t kamaN1 = 0, kamaN2 = 0;
  double kamaPower1 = 0, kamaPower2 = 0;
  int32_t isPrimary = 0;
  std::string indicatorName, indicatorContent, indicatorParams;
};
AutotradeKindFields autotradeKindFields(const AutotradeRow& record);
void storeAutotradeKindFields(AutotradeRow& record, const AutotradeKindFields& fields);

// The ten periods offered, in order; a record's other period is offered as an eleventh choice.
const std::vector<int32_t>& autotradePeriodChoices();

// The kinds a new auto-trade can be made of, in the order the kind row offers them: the kinds that
// run first, then the sealed ones (made and kept, refused when switched on).
struct AutotradeKindChoice {
  int32_t type;
  const char* name;  // UTF-8
  bool sealed;
};
const std::vector<AutotradeKindChoice>& autotradeKindChoices();

// The zone offset of the date rows: UTC for exchange kind 7, else China time.
int autotradeDateZone(int32_t exchangeKind);
// "YYYY-MM-DD HH:MM:SS" at the zone, empty for 0.
std::string formatRowDateTime(int64_t t, int zoneOffset);
// An empty text gives 0; a text of exactly 19 characters read as "%d-%d-%d %d:%d:%d" at the zone; any
// other text, or one that reads as 0, is refused (false, `out` untouched).
bool parseRowDateTime(const std::string& text, int zoneOffset, int64_t& out);

// What the grid hosts in the formula rows.
struct AutotradeRowHosts {
  platform::ui::HWND paramTable = nullptr;
  platform::ui::HWND editor = nullptr;
  int paramRowHeight = 0;
  int editorRowHeight = 0;
};
// The rows for the record; rows 3, 4 and 10 are locked while running. A record not yet made (id 0)
// has the kind row. Formula rows (type 1) and KAMA rows (types 4 and 36, power2 for 4 only) only for
// their types.
// Date rows are shown at `zoneOffset`.
std::vector<ui::controls::PropertyGridItem> buildAutotradePropertyRows(const AutotradeRow& record, bool running,
                                                                        int zoneOffset, const AutotradeRowHosts& hosts);
// The height of the parameter row: the grid's row height + 18 × scale for the heading + 18 × scale
// per parameter (at least one) + 2.
int autotradeParamRowHeight(int gridRowHeight, std::size_t parameters, float scale);

// Reads every row there is back into the record (a missing row or a refused date leaves its field);
// `paramJson` is the parameter table's JSON for a formula auto-trade.
void readAutotradePropertyRows(const std::vector<ui::controls::PropertyGridItem>& rows, int zoneOffset,
                               const std::string& paramJson, AutotradeRow& record);

// The fields a running auto-trade keeps (its series are built from them).
struct AutotradeComputedFields {
  int32_t periodType = 0;
  int64_t seriesBegin = 0, seriesEnd = 0;
  int32_t tickListLength = 0;
  bool operator==(const AutotradeComputedFields&) const = default;
};
AutotradeComputedFields computedFieldsOf(const AutotradeRow& record);
void restoreComputedFields(AutotradeRow& record, const AutotradeComputedFields& fields);

// The checks of a formula before it is saved. On success `name` is the name without ";" and `source`
// the parser's stored form; otherwise `title` and `text` (GBK) say why.
struct FormulaCheck {
  bool ok = false;
  std::string title, text;
  std::string name, source;
};
FormulaCheck checkAutotradeFormula(std::string name, const std::string& source, const std::string& paramJson,
                                   bool running, const std::string& storedSource);

}  // namespace panes::settings
