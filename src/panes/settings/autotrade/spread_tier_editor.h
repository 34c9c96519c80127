#pragma once
// The spread-tier editor: the parameters and up to 12 price tiers of one spread market maker
// (auto-trade type 37), edited in a property-grid popup over the process's one working copy and sent
// whole with 738. The chart and DOM panes open it for the auto-trade they show and send the tiers
// they drag with submitSpreadTierParams. Results and refusals are toasts titled "价差做市". UI
// thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "panes/settings/autotrade/autotrade_list_rows.h"
#include "platform/ui/types.h"
#include "transport/proxy/autotrade_payloads.h"
#include "ui/controls/popups/property_grid_item.h"

namespace ui::controls {
class CPopupPropertyGridWnd;
}

namespace panes::settings {

inline constexpr int kMaxSpreadTiers = 12;

#pragma pack(push, 1)
struct SpreadTierDef {
  int8_t direction = 1;  // 1 buy, -1 sell
  uint8_t enabled = 1;
  uint8_t reserved[2] = {};
  int32_t maxExposure = 1;
  int32_t takeProfitTicks = 0;
  int32_t stopLossTicks = 0;
  double baseSpread = 0;
};
#pragma pack(pop)
static_assert(sizeof(SpreadTierDef) == 24);

struct SpreadTierWorkingCopy {
  std::string accountId;
  AutotradeRow record{};
  SpreadTierDef tiers[kMaxSpreadTiers] = {};
  int32_t tierCount = 0;
};
SpreadTierWorkingCopy& spreadTierWorkingCopy();

// The record's spread fields.
std::string spreadLegB(const AutotradeRow& record);
int32_t spreadTierCount(const AutotradeRow& record);  // as stored, unclamped

void loadSpreadTierDraft(const std::string& accountId, const AutotradeRow& record);
std::vector<ui::controls::PropertyGridItem> buildSpreadTierRows();
void openSpreadTierEditor(platform::ui::POINT screen);
void appendTierAndOpenEditor(const std::string& accountId, const AutotradeRow& record, const SpreadTierDef& tier,
                             platform::ui::POINT screen);
// The popup's button handler: only confirm (1) reads the rows back, deletes, adds or sends.
void applySpreadTierEdits(platform::ui::POINT screen, int button, ui::controls::CPopupPropertyGridWnd* grid);
// Checks the working copy and sends it (the grid's parameter rows, when given, over the record's).
void sendSpreadTierDraft(const ui::controls::CPopupPropertyGridWnd* grid);
void submitSpreadTierParams(const std::string& accountId, const AutotradeRow& record, const SpreadTierDef* tiers,
                            int32_t count);
// The payload's header from the record: version 1, id, both legs, source strategy, leg settings and
// the ten parameters; every tier slot empty.
void fillSpreadTierHeader(const AutotradeRow& record, SpreadTierOptions& payload);
// The payload's tier count and tiers.
void fillSpreadTierTable(SpreadTierOptions& payload, const SpreadTierDef* tiers, int32_t count);
void showSpreadTierToast(const std::string& textGbk, bool error);

}  // namespace panes::settings
