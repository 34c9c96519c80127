// The chart's settings, indicator lists and drawings in the pane's state: the "chart" object of the
// "state" section. Every save reads the object first and changes only its own keys, so keys written
// by other code stay. Values of the wrong type or out of range keep the current member value.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

#include "app/kestrune_app.h"
#include "backend/favorite_commands.h"
#include "chart/engine/series/bar_periods.h"
#include "chart/model/chart_model_owner.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "transport/proxy/client_proxy.h"

namespace chart::model {

namespace {

constexpr const char* kChartKey = "chart";

// Both bounds are inclusive. A missing key reads as null from the const object, fails the type
// test and leaves the member alone; so does 20000 for a range of 0 to 10000.
void readInt(const Json::Value& chart, const char* key, int32_t& member, int64_t lo, int64_t hi) {
  const Json::Value& v = chart[key];
  if (!v.isInt()) return;
  const int64_t value = v.asInt64();
  if (value >= lo && value <= hi) member = static_cast<int32_t>(value);
}

void readBool(const Json::Value& chart, const char* key, bool& member) {
  if (chart[key].isBool()) member = chart[key].asBool();
}

// Accepts reals because saveChartState writes the spaces as doubles. The value is rounded to the
// nearest whole number, so 12.6 becomes 13; negative, non-finite or larger than 1000000 is
// refused.
void readSpace(const Json::Value& chart, const char* key, int32_t& member) {
  const Json::Value& v = chart[key];
  if (!v.isNumeric() || v.isBool()) return;
  const double value = v.asDouble();
  if (std::isfinite(value) && value >= 0 && value <= 1000000) member = static_cast<int32_t>(std::lround(value));
}

// Filters key by key: a parameter that is not a number is left out while the others are kept. An
// empty map means there is nothing to override.
std::map<std::string, double> paramsOf(const Json::Value& entry) {
  std::map<std::string, double> params;
  const Json::Value& object = entry["params"];
  if (!object.isObject()) return params;
  for (const auto& key : object.getMemberNames())
    if (object[key].isNumeric() && !object[key].isBool()) params[key] = object[key].asDouble();
  return params;
}

// A record field may fill its whole width without a terminating zero, so the length is bounded by
// the width.
std::string text(const char* field, std::size_t width) { return std::string(field, ::strnlen(field, width)); }

}  // namespace

// The name arrives in the system code page and is sent as UTF-8; the record's name, content and
// parameters are converted back the other way. Returns null without a proxy, for an empty name or
// when the request fails, and callers treat that as not available yet.
std::unique_ptr<ZRFormula> loadFormulaByName(const char* userId, const char* name) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || name == nullptr || name[0] == '\0') return nullptr;
  const std::string nameUtf8 = acpToUtf8(name);
  QKIndicator record{};
  if (proxy->getIndicator(userId != nullptr ? userId : "", nameUtf8.c_str(), record) != 0) return nullptr;
  const std::string recordName = text(record.name, sizeof record.name);
  const std::string content = text(record.content, sizeof record.content);
  const std::string params = text(record.paramContent, sizeof record.paramContent);
  auto formula = std::make_unique<ZRFormula>(utf8ToAcp(recordName.c_str()), utf8ToAcp(content.c_str()), "");
  formula->user_id = text(record.userId, sizeof record.userId);
  // The parameter text must be set first, because loadParameters is given the text read back from
  // the formula.
  formula->setParamContent(utf8ToAcp(params.c_str()));
  formula->loadParameters(formula->paramContent().c_str());
  formula->indicator_type = record.indicatorType;
  formula->is_primary = record.isPrimary;
  formula->is_system = record.isSystem;
  return formula;
}

// A loader set on the model takes the place of the back end. Either way the formula is looked up
// for the user signed in at the time of the call.
std::unique_ptr<ZRFormula> ZRContractStatistics::loadFormula(const char* name) const {
  const std::string user = signedInUserId();
  return formulaLoader_ != nullptr ? formulaLoader_(user.c_str(), name) : loadFormulaByName(user.c_str(), name);
}

// Stores an indicator's options under its name, and only those the entry really holds; no map
// entry means the default. Both the first read and the later resolving go through here, so an
// indicator that joins late gets the same options.
void ZRContractStatistics::readIndicatorEntry(const Json::Value& entry, const std::string& name, bool primaryList) {
  if (auto params = paramsOf(entry); !params.empty()) indicatorParams[name] = std::move(params);
  // Entries of the secondary list hold one period instead of a set, and 0 is not stored. The
  // order, hidden and legend options below belong to the primary list alone.
  if (!primaryList) {
    if (entry["period"].isInt() && entry["period"].asInt() != 0) indicatorPeriods[name] = {entry["period"].asInt()};
    return;
  }
  if (entry["periods"].isArray()) {
    std::set<int32_t> periods;
    for (const Json::Value& p : entry["periods"])
      if (p.isInt()) periods.insert(p.asInt());
    // A set of just 0 counts as no restriction and is not stored, matching saveChartState, which
    // leaves it out. A set such as 0 and 5 is stored as it is.
    if (periods != std::set<int32_t>{0}) indicatorPeriods[name] = std::move(periods);
  }
  if (entry["periodOrder"].isArray()) {
    std::vector<int32_t> order;
    for (const Json::Value& p : entry["periodOrder"])
      if (p.isInt()) order.push_back(p.asInt());
    // Kept as a vector because the sequence is the information; the set of periods above sorts
    // itself and would lose it.
    if (!order.empty()) indicatorPeriodOrder[name] = std::move(order);
  }
  if (entry["hidden"].isBool() && entry["hidden"].asBool()) hiddenIndicators.insert(name);
  if (entry["legendValuesOff"].isBool() && entry["legendValuesOff"].asBool()) legendValuesOff.insert(name);
}

// Settings that are missing or unusable keep their current values, but the indicator lists, their
// options and the weights are replaced as a whole. Formulas are loaded on the way, so the result
// depends on whether they can be had at this moment.
void ZRContractStatistics::readChartState() {
  if (ownerPane == nullptr) return;
  const Json::Value chart = ownerPane->readStateSection(kChartKey);
  // An absent or empty object returns before anything is cleared, so a new pane keeps its default
  // indicators.
  if (!chart.isObject() || chart.empty()) return;

  readInt(chart, "kamaN", kamaN, 0, 10000);
  readInt(chart, "emaN", emaN, 0, 10000);
  if (const Json::Value& v = chart["kamaPower"]; v.isNumeric() && !v.isBool() && v.asDouble() >= 1 && v.asDouble() <= 10)
    kamaPower = v.asDouble();
  readBool(chart, "isHandleStrategy", isHandleStrategy);
  // A saved period that is no period code keeps the chart's.
  if (const Json::Value& v = chart["periodType"]; v.isInt() && tillerbay::isPeriodCode(v.asInt64()))
    periodType = v.asInt();
  if (chart["strategyName"].isString()) strategyName = chart["strategyName"].asString();
  readInt(chart, "dataSerialBegin", dataSerialBegin, INT32_MIN, INT32_MAX);
  readInt(chart, "dataSerialEnd", dataSerialEnd, INT32_MIN, INT32_MAX);
  readSpace(chart, "m_right_space1", m_right_space1);
  readSpace(chart, "m_right_space2", m_right_space2);
  // Unlike the other settings, an integer out of range does not keep the member but falls back to
  // 0: 7 becomes 0, while a text leaves the type as it was.
  if (chart["chartRenderType"].isInt()) {
    const int64_t type = chart["chartRenderType"].asInt64();
    chartRenderType = (type >= 0 && type <= 2) ? static_cast<int32_t>(type) : 0;
  }
  readBool(chart, "isShowRenkoOriginKLine", isShowRenkoOriginKLine);
  readInt(chart, "renkoTick", renkoTick, 1, INT32_MAX);
  readInt(chart, "renkoTickStep", renkoTickStep, 1, INT32_MAX);
  readBool(chart, "showLeftToolBar", showLeftToolBar);
  // The depth column: the chart's rebuilds lay its space out from the second-space flag.
  if (chart["domColumnOn"].isBool()) rightSpace2Enabled = domColumnOn = chart["domColumnOn"].asBool();
  if (const Json::Value& v = chart["domSpacing"]; v.isNumeric() && !v.isBool() && v.asDouble() >= 0.1 && v.asDouble() <= 20)
    domSpacing = static_cast<float>(v.asDouble());

  // Names and formula instances are filled in step, one of each per indicator, so they are also
  // cleared together. The option maps are keyed by name and must be emptied too, or an option
  // missing from the saved state would survive from before.
  primaryIndicatorNames.clear();
  primaryFormulaInstances.clear();
  indicatorParams.clear();
  indicatorPeriods.clear();
  indicatorPeriodOrder.clear();
  hiddenIndicators.clear();
  legendValuesOff.clear();
  indicatorStyleOverrides.clear();
  unresolvedPrimary.clear();
  unresolvedSecondary.clear();

  const Json::Value& primary = chart["primaryIndicatorList"];
  if (primary.isArray()) {
    for (const Json::Value& entry : primary) {
      if (!entry.isObject() || !entry["indicator"].isString() || entry["indicator"].asString().empty()) continue;
      const std::string name = entry["indicator"].asString();
      std::unique_ptr<ZRFormula> formula = loadFormula(name.c_str());
      if (!formula) {
        // Kept as it stands until the formula can be had: a chart opened without its back end
        // loses none of its indicators.
        unresolvedPrimary.push_back(entry);
        continue;
      }
      // Reached only with a formula in hand, so name and instance get the same index and no
      // options are stored for an indicator that is not in the list.
      primaryIndicatorNames.push_back(name);
      primaryFormulaInstances.push_back(std::move(formula));
      readIndicatorEntry(entry, name, true);
    }
  }

  if (const Json::Value& styles = chart["indicatorStyleOverrides"]; styles.isObject()) {
    for (const auto& indicator : styles.getMemberNames()) {
      const Json::Value& lines = styles[indicator];
      if (!lines.isObject()) continue;
      std::map<std::string, LineStyle> kept;
      for (const auto& line : lines.getMemberNames()) {
        const Json::Value& s = lines[line];
        if (!s.isObject()) continue;
        // -1 stands for a part that is not overridden. A line with only a width saved keeps its
        // own colour and type, and one with no part set is not stored.
        const auto field = [&](const char* key) { return s[key].isInt() ? s[key].asInt() : -1; };
        const LineStyle style{field("c"), field("w"), field("t")};
        if (style != LineStyle{}) kept[line] = style;
      }
      if (!kept.empty()) indicatorStyleOverrides[indicator] = std::move(kept);
    }
  }

  secondaryIndicatorNames.clear();
  secondaryFormulaInstances.clear();
  const Json::Value& secondary = chart["secondIndicatorList"];
  if (secondary.isArray()) {
    for (const Json::Value& entry : secondary) {
      if (!entry.isObject() || !entry["indicator"].isString() || entry["indicator"].asString().empty()) continue;
      const std::string name = entry["indicator"].asString();
      std::unique_ptr<ZRFormula> formula = loadFormula(name.c_str());
      if (!formula) {
        unresolvedSecondary.push_back(entry);
        continue;
      }
      secondaryIndicatorNames.push_back(name);
      secondaryFormulaInstances.push_back(std::move(formula));
      readIndicatorEntry(entry, name, false);
    }
  }

  secondIndicatorWeights.clear();
  if (const Json::Value& weights = chart["secondIndicatorWeight"]; weights.isArray()) {
    for (const Json::Value& w : weights)
      if (w.isObject() && w["weight"].isNumeric() && !w["weight"].isBool() && w["weight"].asDouble() > 0)
        secondIndicatorWeights.push_back(w["weight"].asDouble());
  }
  // There is at least one weight after a read, also when the saved array is missing or holds no
  // positive number.
  if (secondIndicatorWeights.empty()) secondIndicatorWeights.push_back(100.0);

  // Comes last, once both lists and their periods are known.
  pruneIndicatorPeriods();
}

// Tries again to load the formulas that readChartState could not get and returns how many joined.
// Takes seriesMutex itself for the recalculation, so call it without holding that lock. If none
// joined, nothing is recalculated and no message is posted.
int ZRContractStatistics::resolveUnresolvedIndicators() {
  int joined = 0;
  const auto resolve = [&](std::vector<Json::Value>& entries, std::vector<std::string>& names,
                           std::vector<std::unique_ptr<ZRFormula>>& formulas, bool primaryList) {
    std::vector<Json::Value> still;
    for (Json::Value& entry : entries) {
      const std::string name = entry["indicator"].asString();
      std::unique_ptr<ZRFormula> formula = loadFormula(name.c_str());
      if (!formula) {
        // Goes back in its saved form and in the same order, so the next save still writes it and
        // a later call can try again.
        still.push_back(std::move(entry));
        continue;
      }
      // Joins at the end of the list, after the indicators already shown, whatever its place in
      // the saved list was.
      names.push_back(name);
      formulas.push_back(std::move(formula));
      readIndicatorEntry(entry, name, primaryList);
      ++joined;
    }
    entries = std::move(still);
  };
  resolve(unresolvedPrimary, primaryIndicatorNames, primaryFormulaInstances, true);
  resolve(unresolvedSecondary, secondaryIndicatorNames, secondaryFormulaInstances, false);
  // One recalculation and one message serve all the indicators that joined, after both lists are
  // done.
  if (joined != 0) {
    pruneIndicatorPeriods();
    std::lock_guard lock(seriesMutex);
    calculateAll(false);
    postToOwner(kChartModelChanged);
  }
  return joined;
}

// The section can only be written whole, so the current object is read, this model's keys are set
// in it and everything goes back. That is how the drawings under their own key survive a save of
// the settings.
void ZRContractStatistics::saveChartState() {
  if (ownerPane == nullptr) return;
  // The write is the last step, so an exception while the object is being built leaves the stored
  // section as it was.
  try {
    Json::Value chart = ownerPane->readStateSection(kChartKey);
    if (!chart.isObject()) chart = Json::Value(Json::objectValue);
    chart["kamaN"] = kamaN;
    chart["emaN"] = emaN;
    chart["kamaPower"] = kamaPower;
    chart["isHandleStrategy"] = isHandleStrategy;
    chart["periodType"] = periodType;
    chart["strategyName"] = strategyName;
    // Taken from askedBegin() and not straight from the member, though readChartState reads it
    // back into dataSerialBegin.
    chart["dataSerialBegin"] = askedBegin();
    chart["dataSerialEnd"] = dataSerialEnd;
    chart["m_right_space1"] = static_cast<double>(m_right_space1);
    chart["m_right_space2"] = static_cast<double>(m_right_space2);
    chart["chartRenderType"] = chartRenderType;
    chart["isShowRenkoOriginKLine"] = isShowRenkoOriginKLine;
    chart["renkoTick"] = renkoTick;
    chart["renkoTickStep"] = renkoTickStep;
    chart["showLeftToolBar"] = showLeftToolBar;
    chart["domColumnOn"] = domColumnOn;
    chart["domSpacing"] = std::round(static_cast<double>(domSpacing) * 10) / 10;  // steps of a tenth

    // Writes no params key for an indicator without stored parameters, which paramsOf reads back
    // as an empty map.
    const auto paramsJson = [&](const std::string& name, Json::Value& entry) {
      const auto stored = indicatorParams.find(name);
      if (stored == indicatorParams.end() || stored->second.empty()) return;
      Json::Value params(Json::objectValue);
      for (const auto& [key, value] : stored->second) params[key] = value;
      entry["params"] = params;
    };
    Json::Value primary(Json::arrayValue);
    for (const std::string& name : primaryIndicatorNames) {
      if (name.empty()) continue;
      Json::Value entry(Json::objectValue);
      entry["indicator"] = name;
      paramsJson(name, entry);
      if (const auto periods = indicatorPeriods.find(name);
          periods != indicatorPeriods.end() && periods->second != std::set<int32_t>{0}) {
        Json::Value list(Json::arrayValue);
        for (const int32_t p : periods->second) list.append(p);
        entry["periods"] = list;
      }
      // Written apart from the periods, since the set comes out in ascending order: an order of 6,
      // 2 would otherwise return as 2, 6.
      if (const auto order = indicatorPeriodOrder.find(name); order != indicatorPeriodOrder.end() && !order->second.empty()) {
        Json::Value list(Json::arrayValue);
        for (const int32_t p : order->second) list.append(p);
        entry["periodOrder"] = list;
      }
      // The two flags are written only when on; readChartState empties both sets first, so a
      // missing key means off.
      if (hiddenIndicators.count(name) != 0) entry["hidden"] = true;
      if (legendValuesOff.count(name) != 0) entry["legendValuesOff"] = true;
      primary.append(entry);
    }
    // Entries still waiting for their formula are written back unchanged, after the loaded ones.
    // Without this, a save made while the back end is away would delete them from the state.
    for (const Json::Value& entry : unresolvedPrimary) primary.append(entry);
    chart["primaryIndicatorList"] = primary;

    Json::Value secondary(Json::arrayValue);
    for (const std::string& name : secondaryIndicatorNames) {
      if (name.empty()) continue;
      Json::Value entry(Json::objectValue);
      entry["indicator"] = name;
      paramsJson(name, entry);
      // Only the smallest period of the set is written, as an entry here has room for one. A set
      // that is empty or starts with 0 writes none, and the reader ignores 0 as well.
      if (const auto periods = indicatorPeriods.find(name);
          periods != indicatorPeriods.end() && !periods->second.empty() && *periods->second.begin() != 0)
        entry["period"] = *periods->second.begin();
      secondary.append(entry);
    }
    for (const Json::Value& entry : unresolvedSecondary) secondary.append(entry);
    chart["secondIndicatorList"] = secondary;

    // Removed before rebuilding: the key is set again only if an override remains, so resetting
    // the last one would otherwise leave the old styles in the object just read.
    chart.removeMember("indicatorStyleOverrides");
    Json::Value styles(Json::objectValue);
    for (const auto& [indicator, lines] : indicatorStyleOverrides) {
      Json::Value lineObjects(Json::objectValue);
      for (const auto& [line, style] : lines) {
        Json::Value s(Json::objectValue);
        // Parts equal to -1 are left out and come back as -1 through the reader. A style with only
        // width 2 is saved with just that key, and lines or indicators left with nothing are
        // dropped.
        if (style.colour != -1) s["c"] = style.colour;
        if (style.width != -1) s["w"] = style.width;
        if (style.lineType != -1) s["t"] = style.lineType;
        if (!s.empty()) lineObjects[line] = s;
      }
      if (!lineObjects.empty()) styles[indicator] = lineObjects;
    }
    if (!styles.empty()) chart["indicatorStyleOverrides"] = styles;

    // Each weight gets an object of its own, the form readChartState expects; a bare number in the
    // array would be skipped there.
    Json::Value weights(Json::arrayValue);
    for (const double w : secondIndicatorWeights) {
      Json::Value entry(Json::objectValue);
      entry["weight"] = w;
      weights.append(entry);
    }
    chart["secondIndicatorWeight"] = weights;
    ownerPane->writeStateSection(kChartKey, chart);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
  }
}

}  // namespace chart::model
