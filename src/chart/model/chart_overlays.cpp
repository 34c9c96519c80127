// The drawings of the shown contract in the chart state: one array per contract under
// "overlaysByContract", keyed by the contract's display key. Saving one contract's array leaves the
// others as they are. Each object becomes a drawing through the shape factory; one it cannot make is
// kept as it was saved.

#include "chart/model/chart_model_owner.h"
#include "chart/model/zr_contract_statistics.h"
#include "chart/model/overlays/overlay_shape_factory.h"
#include "contract/zr_contract.h"

#include <exception>

namespace chart::model {

namespace {
constexpr const char* kChartKey = "chart";
constexpr const char* kOverlaysKey = "overlaysByContract";
}  // namespace

const tillerbay::ZROHLCDataSerial* ZRContractStatistics::DrawingsView::periodSeries(int32_t periodCode) const {
  model_.catchUpPeriodSeries();
  if (periodCode == 2) return model_.series5s.get();
  if (periodCode == 6) return model_.series1m.get();
  return nullptr;
}

double ZRContractStatistics::DrawingsView::priceTick() const {
  const tillerbay::ZRContract* shown = model_.shownContract();
  return shown != nullptr && shown->minTick > 0 ? shown->minTick : 1.0;
}

void ZRContractStatistics::clearOverlays() {
  overlayList.shapes.clear();
  unreadableOverlays.clear();
}

void ZRContractStatistics::loadOverlays() {
  clearOverlays();
  overlays = &overlayList;
  overlayList.model = &drawingsView_;
  if (!contract_ || ownerPane == nullptr) return;
  const Json::Value chart = ownerPane->readStateSection(kChartKey);
  if (!chart.isObject() || !chart[kOverlaysKey].isObject()) return;
  const Json::Value& list = chart[kOverlaysKey][contract_->displayKey()];
  if (!list.isArray()) return;
  const double tick = drawingsView_.priceTick();
  for (const Json::Value& object : list) {
    if (!object.isObject() || !object["shapeType"].isInt()) continue;
    std::unique_ptr<tillerbay::ZROverlayShape> shape;
    try {
      shape = tillerbay::createOverlayShapeFromJson(object["shapeType"].asInt(), object);
    } catch (const std::exception&) {
      shape.reset();
    }
    if (!shape) {
      // Kept as saved: a drawing this version cannot read is not lost by the next save.
      unreadableOverlays.push_back(object);
      continue;
    }
    shape->priceTick = tick;
    shape->onPointChanged(&drawingsView_);
    overlayList.shapes.push_back(std::move(shape));
  }
}

void ZRContractStatistics::recomputeDrawings() {
  for (const auto& shape : overlayList.shapes)
    if (shape) shape->onPointChanged(&drawingsView_);
}

void ZRContractStatistics::saveOverlays() {
  if (!contract_ || ownerPane == nullptr) return;
  Json::Value chart = ownerPane->readStateSection(kChartKey);
  if (!chart.isObject()) chart = Json::Value(Json::objectValue);
  if (!chart[kOverlaysKey].isObject()) chart[kOverlaysKey] = Json::Value(Json::objectValue);
  Json::Value list(Json::arrayValue);
  for (const auto& shape : overlayList.shapes)
    if (shape && shape->isPersistent()) list.append(shape->toJson());
  for (const Json::Value& object : unreadableOverlays) list.append(object);
  chart[kOverlaysKey][contract_->displayKey()] = list;
  ownerPane->writeStateSection(kChartKey, chart);
}

}  // namespace chart::model
