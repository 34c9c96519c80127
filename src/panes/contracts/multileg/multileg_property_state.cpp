// The multi-leg property pane's kept state: the "combination" section of its settings, the "binding"
// section, the once-a-second restore of a binding whose strategy or account is not there yet, and the
// pane's GDI paint.

#include <cmath>
#include <exception>
#include <memory>

#include "app/frontend_tasks.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "panes/contracts/multileg/multileg_property_pane.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "ui/docking/pane_binding_json.h"
#include "ui/docking/floating_frame_lookup.h"
#include "ui/docking/pane_header_bar.h"

namespace panes::contracts::multileg_pane {

namespace {

// A finite added size from 0 to 32768, else 0.
double addedSize(const Json::Value& v) {
  if (!v.isNumeric()) return 0;
  const double d = v.asDouble();
  return std::isfinite(d) && d >= 0 && d <= 32768 ? d : 0;
}

// A missing key or a value that is not a boolean leaves the flag as it was, so a partial section
// changes only what it names.
void readFlag(const Json::Value& section, const char* key, bool& flag) {
  if (section[key].isBool()) flag = section[key].asBool();
}

// Both bounds are inclusive, and a value outside them leaves the mode untouched: with 0 to 6, a
// stored 6 is taken and a stored 7 is ignored.
void readMode(const Json::Value& section, const char* key, int low, int high, std::int32_t& mode) {
  const Json::Value& v = section[key];
  if (v.isInt() && v.asInt() >= low && v.asInt() <= high) mode = v.asInt();
}

}  // namespace

// The three Greek choices are written as words, and a number other than 1 gives the default word.
// loadState tests only for the words that stand for 1, so the two functions must change together.
void CDockingMultiLegPropertyWnd::saveState(Json::Value& state) {
  CDockingWndZRBase::saveState(state);
  saveBindingSection();
  Json::Value c(Json::objectValue);
  c["usePosition"] = usePosition;
  c["greeksExpanded"] = greeksExpanded;
  c["simulationVisible"] = simulationVisible;
  c["priceModeColumn"] = priceModeColumn;
  c["greekDisplayMode"] = greekDisplay.greekDisplayMode == 1 ? "cash" : "greeks";
  c["greekCashMode"] = greekDisplay.greekCashMode == 1 ? "pnl" : "exposure";
  c["greekCashUnit"] = greekDisplay.greekCashUnit == 1 ? "yuan" : "wan";
  c["greekAddedWidth"] = greekAddedWidth;
  c["greekAddedHeight"] = greekAddedHeight;
  c["xAxis"] = payoffModel_.xAxis;
  c["yAxis"] = payoffModel_.yAxis;
  state["combination"] = c;
}

// The Greek choices and added sizes go back to their defaults before the section is read, while
// the flags and axis modes keep their present values when their key is absent or invalid.
void CDockingMultiLegPropertyWnd::loadState(const Json::Value& state) {
  CDockingWndZRBase::loadState(state);
  greekDisplay = multileg::GreekDisplay{};
  greekAddedWidth = greekAddedHeight = 0;
  // The const lookup yields a null value for an absent section instead of inserting one, and the
  // isObject test then skips the reading.
  const Json::Value& c = state.isObject() ? state["combination"] : Json::Value::nullSingleton();
  if (c.isObject()) {
    if (c["greekDisplayMode"].isString() && c["greekDisplayMode"].asString() == "cash") greekDisplay.greekDisplayMode = 1;
    if (c["greekCashMode"].isString() && c["greekCashMode"].asString() == "pnl") greekDisplay.greekCashMode = 1;
    if (c["greekCashUnit"].isString() && c["greekCashUnit"].asString() == "yuan") greekDisplay.greekCashUnit = 1;
    greekAddedWidth = addedSize(c["greekAddedWidth"]);
    greekAddedHeight = addedSize(c["greekAddedHeight"]);
    readFlag(c, "usePosition", usePosition);
    readFlag(c, "greeksExpanded", greeksExpanded);
    readFlag(c, "simulationVisible", simulationVisible);
    readFlag(c, "priceModeColumn", priceModeColumn);
    readMode(c, "xAxis", 0, 4, payoffModel_.xAxis);
    readMode(c, "yAxis", 0, 6, payoffModel_.yAxis);
  }
  widths.greeksExpanded = greeksExpanded;
  if (frame() == nullptr) awaitingFirstAttach = true;
  hostFloatingWindow = ui::docking::soleFloatingFrameOf(this);
  restoreRememberedBinding();
  repaint();
}

// A remembered binding wins over the live one, so a strategy still waiting to be restored is not
// overwritten by an empty section. With neither, an empty object is written.
void CDockingMultiLegPropertyWnd::saveBindingSection() {
  // While a restore is rebinding the pane the members are in transition, so nothing is saved until
  // it has finished.
  if (restoringBinding_) return;
  Json::Value binding(Json::objectValue);
  if (!rememberedBinding_.empty()) {
    binding = rememberedBinding_;
  } else if (contract_ && strategy_) {
    // The -1 is the leg index for the combination as a whole; restoreRememberedBinding refuses any
    // other value.
    binding = ui::docking::writeBindingJson(contract_.get(), strategy_->id, -1);
  }
  writeStateSection("binding", binding);
}

// Works in two steps over separate calls: a binding whose account or strategy has gone is
// remembered and released, and a later call binds it again once both are back. An unfinished job
// of this pane postpones either step.
void CDockingMultiLegPropertyWnd::restoreRememberedBinding() {
  if (closing() || restoringBinding_ || qk_frontend_tasks::hasUnfinishedJob(this)) return;
  QKClientProxy* proxy = clientProxy();
  if (strategy_ && contract_) {
    // Without a proxy the login test is skipped, here and before rebinding. With one, an empty
    // account id counts as gone.
    const bool accountGone =
        proxy != nullptr && (contract_->accountId[0] == '\0' || !proxy->isAccountLoggedIn(contract_->accountId));
    if (accountGone || !getClientFutureStrategy(strategy_->id)) {
      // This has to be written before the unbinding below, because it reads contract_ and
      // strategy_.
      rememberedBinding_ = ui::docking::writeBindingJson(contract_.get(), strategy_->id, -1);
      restoringBinding_ = true;
      bindCombination(nullptr, nullptr, nullptr);
      restoringBinding_ = false;
      return;
    }
  }
  if (rememberedBinding_.empty() || !rememberedBinding_["strategyId"].isInt64() ||
      rememberedBinding_["strategyId"].asInt64() <= 0)
    return;
  int64_t strategyId = 0;
  int32_t legIndex = -1;
  const std::unique_ptr<ZRContract> c = ui::docking::readBindingJson(rememberedBinding_, strategyId, legIndex);
  if (!c || legIndex != -1 || c->legList.size() > static_cast<std::size_t>(kLegSlots)) return;
  std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(strategyId);
  // Giving up here or on the account test leaves rememberedBinding_ in place, so the next call
  // tries again.
  if (!s) return;
  if (proxy != nullptr && (c->accountId[0] == '\0' || !proxy->isAccountLoggedIn(c->accountId))) return;
  restoringBinding_ = true;
  bindCombination(nullptr, c.get(), s);
  restoringBinding_ = false;
  // The remembered copy is dropped only when the strategy really got bound. It is cleared before
  // the save, which would otherwise prefer it to the live binding, and the save comes after
  // restoringBinding_ is reset, since it returns early while that is set.
  if (strategy_ && strategy_->id == strategyId) {
    rememberedBinding_ = Json::Value(Json::objectValue);
    saveBindingSection();
  }
}

// Exceptions end here and are logged, so a failing paint does not throw into the window code that
// called it.
void CDockingMultiLegPropertyWnd::paintGdi(platform::gfx::DC& dc, const RECT& client) {
  try {
    paintWhole(dc, client);
  } catch (const std::exception& e) {
    logPaneException("paint", e.what());
  } catch (...) {
    logPaneException("paint", "unknown");
  }
}

void CDockingMultiLegPropertyWnd::paintWhole(platform::gfx::DC& dc, const RECT& client) {
  // Called before the lock is taken, because it looks up the strategy without dataMutex and locks
  // by itself where it reads the pane's members.
  refreshValuationInputs();
  const std::lock_guard<std::recursive_mutex> lock(dataMutex);
  namespace ce = chart::engine;
  // The whole client area is covered in opaque black first; the body and then the header bar are
  // drawn over it.
  ce::fillRectAlpha(&dc, client, ce::getCachedPen(1, 0x000000), ce::getCachedSolidBrush(0x000000), 1.0);
  paintBody(dc, client);
  if (ui::docking::CPaneHeaderBar* bar = headerBar()) bar->paintGdi(dc, client);
}

}  // namespace panes::contracts::multileg_pane
