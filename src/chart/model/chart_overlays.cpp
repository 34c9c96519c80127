// The drawings of the shown contract in the chart state: one array per contract under
// "overlaysByContract", keyed by the contract's display key. Saving one contract's array leaves the
// others as they are. A drawing is kept as its saved object until the drawing tools read them.

#include "chart/model/chart_model_owner.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/zr_contract.h"

namespace chart::model {

namespace {
constexpr const char* kChartKey = "chart";
constexpr const char* kOverlaysKey = "overlaysByContract";
}  // namespace

void ZRContractStatistics::clearOverlays() { overlayRecords.clear(); }

void ZRContractStatistics::loadOverlays() {
  clearOverlays();
  if (!contract_ || ownerPane == nullptr) return;
  const Json::Value chart = ownerPane->readStateSection(kChartKey);
  if (!chart.isObject() || !chart[kOverlaysKey].isObject()) return;
  const Json::Value& list = chart[kOverlaysKey][contract_->displayKey()];
  if (!list.isArray()) return;
  for (const Json::Value& shape : list)
    if (shape.isObject() && shape["shapeType"].isInt()) overlayRecords.push_back(shape);
}

void ZRContractStatistics::saveOverlays() {
  if (!contract_ || ownerPane == nullptr) return;
  Json::Value chart = ownerPane->readStateSection(kChartKey);
  if (!chart.isObject()) chart = Json::Value(Json::objectValue);
  if (!chart[kOverlaysKey].isObject()) chart[kOverlaysKey] = Json::Value(Json::objectValue);
  Json::Value list(Json::arrayValue);
  for (const Json::Value& shape : overlayRecords) list.append(shape);
  chart[kOverlaysKey][contract_->displayKey()] = list;
  ownerPane->writeStateSection(kChartKey, chart);
}

}  // namespace chart::model
