// The chart's two indicator lists: which instances exist and at which periods, when a compiled
// formula is reused, and the editing operations the pane's indicator menus call.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "chart/model/chart_model_owner.h"
#include "chart/model/zr_contract_statistics.h"
#include "formula/formula_parser.h"

namespace chart::model {

using tillerbay::ZROHLCDataSerial;
using tillerbay::ZRXYDataSeries;

// The result keeps ownership of the line returned; null means that no line has this name yet,
// which lineNamed takes as the sign to make one.
ZRFormulaOutput* IndicatorResult::outputNamed(const std::string& lineName) const {
  for (const auto& line : outputs)
    if (line->name == lineName) return line.get();
  return nullptr;
}

namespace {

bool validName(const char* name) { return name != nullptr && name[0] != '\0'; }

// The length is bounded by the array, so a name that fills it without a terminator is still read
// correctly.
std::string paramName(const ZRFormulaParam& row) { return std::string(row.name, ::strnlen(row.name, sizeof row.name)); }

bool sameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// The key a result keeps of its name, so that a list's lookups compare names only on a match: the
// length in the top byte (never 0) and the first seven bytes below it, the whole name when it is no
// longer than that.
constexpr std::size_t kWholeNameInKey = 7;
std::uint64_t nameKeyOf(const std::string& name) {
  // The cap of 254 keeps length + 1 within one byte. For "MA" the top byte is 3 and the low bytes
  // are 'M' and 'A', giving 0x030000000000414D. As the top byte is at least 1, a key of 0 is free
  // to mean "not computed yet".
  std::uint64_t key = (std::min<std::uint64_t>(name.size(), 254) + 1) << 56;
  const std::size_t head = std::min(name.size(), kWholeNameInKey);
  for (std::size_t i = 0; i < head; ++i) key |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
  return key;
}

// Fills in a missing key on first use, so a result's name must not change afterwards without its
// key being reset to 0. Up to seven characters, equal keys prove equal names because the length is
// part of the key; longer names may share a key and are compared in full.
bool namedBy(IndicatorResult& result, const std::string& name, std::uint64_t key) {
  if (result.nameKey == 0) result.nameKey = nameKeyOf(result.name);
  return result.nameKey == key && (name.size() <= kWholeNameInKey || sameText(result.name, name));
}

// Deletes every result of the name for which `drop` holds (scanning from the back).
template <typename Drop>
void dropResults(IndicatorResults& results, const std::string& name, std::uint64_t key, Drop drop) {
  // Counting down means an erase shifts only entries that were already looked at.
  for (auto i = results.size(); i-- > 0;)
    if (namedBy(*results[i], name, key) && drop(*results[i])) results.erase(results.begin() + static_cast<std::ptrdiff_t>(i));
}

template <typename Drop>
void dropResults(IndicatorResults& results, const std::string& name, Drop drop) {
  dropResults(results, name, nameKeyOf(name), drop);
}

// Replaces `into` by a copy of `from` (cloned when there is none yet).
void copySeries(std::shared_ptr<ZRXYDataSeries>& into, const ZRXYDataSeries& from) {
  if (into) {
    into->copyFrom(from);
  } else {
    into.reset(from.clone());
  }
}

// Room for n points, with an eighth more when the arrays must grow, so that a line taking a bar at a
// time moves its arrays seldom (the slots beyond the count stay key 0 and NaN).
bool growTo(ZRXYDataSeries& series, int32_t n) {
  if (series.capacity >= n) {
    series.dataCount = n;  // what reserve does when the arrays hold n already
    return true;
  }
  // For n = 800 the first call makes room for 900 points and the second sets the count back to
  // 800, leaving the extra room in place.
  return series.reserve(n + n / 8) && series.reserve(n);
}

// The same when only the points from `first` on changed since `into` was copied: the tail alone.
void copySeriesTail(std::shared_ptr<ZRXYDataSeries>& into, const ZRXYDataSeries& from, int32_t first) {
  const int32_t n = from.dataCount;
  // A full copy is needed when there is no earlier copy, when everything changed, when the change
  // starts beyond the points already held, when the source has become shorter, or when the arrays
  // could not grow. Otherwise, with 100 points held, 101 in the source and first = 99, just points
  // 99 and 100 are written.
  if (!into || first <= 0 || first > into->dataCount || into->dataCount > n || !growTo(*into, n)) {
    copySeries(into, from);
    return;
  }
  // Taken after growTo, which may have moved the arrays.
  int32_t* times = into->times;
  double* values = into->values;
  for (int32_t i = first; i < n; ++i) {
    times[i] = from.times[i];
    values[i] = from.values[i];
  }
}

// Lines are allocated one by one, so the reference stays good when the vector of outputs grows;
// slots rely on this when they remember a line.
ZRFormulaOutput& lineNamed(IndicatorResult& result, const std::string& name) {
  if (ZRFormulaOutput* line = result.outputNamed(name)) return *line;
  result.outputs.push_back(std::make_unique<ZRFormulaOutput>());
  ZRFormulaOutput& line = *result.outputs.back();
  line.name = name;
  line.borrowed = false;
  return line;
}

// The slots of a result against the formula's symbols now: a symbol kept keeps its line and the
// style words copied into it; the symbols of a new program start without.
void resolveSlots(IndicatorResult& result, const ZRFormulaParser& parser) {
  const auto& symbols = parser.symbols();
  // Symbol addresses are compared only under the same program, since a new program's symbol could
  // lie at the address of a freed one. Within one program the matching front part of the slots is
  // kept, so symbols appended later get new slots without disturbing the earlier ones.
  const bool sameProgram = result.slotsProgram != nullptr && result.slotsProgram == result.formula->program;
  std::size_t kept = 0;
  if (sameProgram) {
    while (kept < result.slots.size() && kept < symbols.size() && result.slots[kept].symbol == symbols[kept].get()) ++kept;
  }
  result.slots.resize(kept);
  for (std::size_t i = kept; i < symbols.size(); ++i) result.slots.push_back({symbols[i].get(), nullptr, nullptr, nullptr});
  result.slotsProgram = result.formula->program;
  result.slotsSymbols = symbols.size();
}

// The chart's line a slot feeds, found or made by the output's name the first time. A symbol's
// output is always filed under the symbol's own name, so the line stays the slot's.
ZRFormulaOutput& slotLine(IndicatorResult& result, IndicatorResult::OutputSlot& slot, const ZRFormulaOutput& output) {
  if (slot.line == nullptr) slot.line = &lineNamed(result, output.name);
  return *slot.line;
}

template <typename List>
std::ptrdiff_t positionOf(const List& list, const std::string& name) {
  const auto at = std::find(list.begin(), list.end(), name);
  return at == list.end() ? -1 : at - list.begin();
}

}  // namespace

// A name without an entry gives {0}, while an entry can filter down to the empty set, which means
// no period at all; callers depend on the difference. On a chart of period 8 a stored {0, 6, 10}
// gives {0, 10}, because finer bars cannot be built from the chart's coarser ones.
std::set<int32_t> ZRContractStatistics::allowedPeriods(const std::string& name) const {
  const auto entry = indicatorPeriods.find(name);
  if (entry == indicatorPeriods.end()) return {0};
  std::set<int32_t> allowed;
  for (const int32_t p : entry->second)
    if (p == 0 || p >= periodType) allowed.insert(p);
  return allowed;
}

std::set<int32_t> ZRContractStatistics::computedPeriods(const std::string& name) const {
  // On a chart of period 10, {0, 10, 11} becomes {0, 11}, which avoids computing the same bars
  // twice. Without the 0, {10, 11} stays whole, and period 10 then runs on the chart's own bars
  // because periodBarsFor returns null for it.
  std::set<int32_t> periods = allowedPeriods(name);
  // 0 already stands for the chart's own period.
  if (periodType != 0 && periods.count(0) != 0) periods.erase(periodType);
  return periods;
}

ZROHLCDataSerial* ZRContractStatistics::periodBarsFor(int32_t period) const {
  // Null tells calculateIndicatorList to run on the chart's own bars and to copy the lines without
  // resampling. A longer period with no case in the switch ends the same way.
  if (period == 0 || period <= periodType) return nullptr;
  catchUpPeriodSeries();
  switch (period) {
    case 6: return series1m.get();
    case 8: return series5m.get();
    case 10: return series15m.get();
    case 11: return series30m.get();
    case 16: return seriesDay.get();
    default: return nullptr;
  }
}

// Brings one list's results in line with its formulas. The main list may hold a name at several
// periods, one result for each, while the secondary list keeps a single result per name and moves
// it between periods. A call that is not incremental also resets each formula's lastCount before
// its run and sorts the main list at the end.
void ZRContractStatistics::calculateIndicatorList(ZROHLCDataSerial* bars, const std::vector<ZRFormula*>& formulas,
                                                  bool isPrimary, bool incremental) {
  IndicatorResults& results = isPrimary ? primaryResults : secondaryResults;
  // Whether a main-list result stands at a period of its own: until one does, a name computed at the
  // chart's period alone has nothing to drop, and its result is the first of its name.
  bool otherPeriods = false;
  if (isPrimary) {
    for (const auto& r : results)
      if (r->period != 0) {
        otherPeriods = true;
        break;
      }
  }
  // One indicator at one period: its result found or made, its formula reused or rebuilt, run, and
  // its lines brought up to date.
  // `searched`: the caller has looked for the result already and found `result` (null: none).
  const auto calculate = [&](const ZRFormula& f, std::uint64_t key, int32_t p, IndicatorResult* result, bool searched) {
    // For the secondary list the period is left out of the match, so its one result is found again
    // even when the period has changed.
    for (std::size_t i = 0; !searched && i < results.size(); ++i) {
      if (namedBy(*results[i], f.name, key) && (!isPrimary || results[i]->period == p)) {
        result = results[i].get();
        searched = true;
      }
    }
    if (result == nullptr) {
      results.push_back(std::make_unique<IndicatorResult>());
      result = results.back().get();
      result->name = f.name;
      result->nameKey = key;
      if (isPrimary) result->period = p;
      // From here on, names without a period list take the longer pass below, which also drops
      // results at other periods.
      if (p != 0) otherPeriods = true;
    }

    // The buffer is a member, so its memory is reused from one indicator to the next; its contents
    // hold for the current call alone. A stored override takes precedence over the value in the
    // formula's own row.
    std::vector<double>& values = paramValues_;
    values.clear();
    const auto stored = f.parameters.empty() ? indicatorParams.end() : indicatorParams.find(f.name);
    for (const ZRFormulaParam& row : f.parameters) {
      double value = row.value;
      if (stored != indicatorParams.end()) {
        const auto v = stored->second.find(paramName(row));
        if (v != stored->second.end()) value = v->second;
      }
      values.push_back(value);
    }

    // The copy stays while its original keeps the revision and kind it was built from (every change
    // of the texts takes a new revision) and the period and parameter values are the same.
    const ZRFormula* held = result->formula.get();
    bool reuse = held != nullptr && result->sourceRevision == f.revision() && result->sourceKind == f.indicator_type &&
                 result->period == p && held->parameters.size() == values.size();
    // The held copy carries the values written into it when it was built, overrides included, so a
    // changed override shows up here although the formula's text and revision are the same.
    for (std::size_t k = 0; reuse && k < values.size(); ++k) reuse = held->parameters[k].value == values[k];
    if (!reuse) {
      // Each result runs a copy of its own, because the bars, the last count and the compiled
      // program belong to one period and would be overwritten if several periods shared one
      // formula.
      auto fresh = std::make_unique<ZRFormula>(f.name.c_str(), f.content().c_str(), f.paramContent().c_str());
      if (f.indicator_type == 1 || f.indicator_type == 2) fresh->setType(f.indicator_type);
      fresh->is_primary = f.is_primary;
      fresh->is_system = f.is_system;
      for (std::size_t k = 0; k < values.size() && k < fresh->parameters.size(); ++k) fresh->parameters[k].value = values[k];
      result->formula = std::move(fresh);
      result->sourceRevision = f.revision();
      result->sourceKind = f.indicator_type;
      // Lines and slots must go together: a slot holds a plain pointer to its line, and lines of
      // the old text would otherwise remain under names that the new text may not produce.
      result->outputs.clear();
      result->slots.clear();
      result->slotsProgram = nullptr;
    }
    // Set only after the reuse test, which compares the new period with that of the previous run.
    result->period = p;
    ZROHLCDataSerial* periodBars = p != 0 && p > periodType ? periodBarsFor(p) : nullptr;
    ZRFormula& formula = *result->formula;
    // A run that compiles makes new symbols: the slots of the old ones go.
    if (formula.program == nullptr) result->slotsProgram = nullptr;
    if (!incremental) formula.lastCount = -1;
    formula.bars = periodBars != nullptr ? periodBars : bars;
    formula.run();
    copyOutputs(*result, bars, periodBars != nullptr);
  };

  for (ZRFormula* f : formulas) {
    if (f == nullptr) continue;
    const std::uint64_t key = nameKeyOf(f->name);
    // A name without a period list of its own is computed at the chart's period (0) alone; only a
    // listed one builds its set.
    const bool listed = !indicatorPeriods.empty() && indicatorPeriods.count(f->name) != 0;
    // Hiding applies to the main list alone and removes the name's results at all periods, so
    // showing the indicator again means building them anew.
    if (isPrimary && !hiddenIndicators.empty() && hiddenIndicators.count(f->name) != 0) {
      dropResults(results, f->name, key, [](const IndicatorResult&) { return true; });
      continue;
    }
    if (!listed) {
      if (!isPrimary) {
        calculate(*f, key, 0, nullptr, false);
        continue;
      }
      IndicatorResult* own = nullptr;
      if (!otherPeriods) {
        for (const auto& r : results) {
          if ((r->nameKey == key || r->nameKey == 0) && namedBy(*r, f->name, key)) {
            own = r.get();
            break;
          }
        }
        // A null result passed with searched = true means "none exists, make one", which spares a
        // second search.
        calculate(*f, key, 0, own, true);
        continue;
      }
      // One pass drops the name's results at other periods and finds the one at the chart's (the
      // first, as a forward search would).
      for (auto i = results.size(); i-- > 0;) {
        IndicatorResult& r = *results[i];
        if (r.nameKey != key && r.nameKey != 0) continue;
        if (!namedBy(r, f->name, key)) continue;
        if (r.period != 0) {
          results.erase(results.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          // The scan runs backwards and overwrites this at each match, so it ends on the match
          // nearest the front. The pointer survives the erases because it leads to the result
          // itself, not to its place in the vector.
          own = &r;
        }
      }
      calculate(*f, key, 0, own, true);
      continue;
    }
    const std::set<int32_t> periods = computedPeriods(f->name);
    if (isPrimary) {
      // Dropping comes first, so an empty set of periods leaves no result of the name and computes
      // none.
      dropResults(results, f->name, key, [&](const IndicatorResult& r) { return periods.count(r.period) == 0; });
      for (const int32_t p : periods) calculate(*f, key, p, nullptr, false);
    } else if (!periods.empty()) {
      // The set is ordered, so 0 wins when present: {0, 10} runs at 0, {10, 11} at 10.
      calculate(*f, key, *periods.begin(), nullptr, false);
    }
  }
  // New results were appended at the back in the order they were made, so the display order is
  // restored once, after the last formula.
  if (isPrimary && !incremental) sortIndicatorResults();
}

// Copies what the last run left in the formula's symbols into the result's own lines. Slots are
// matched with the symbols again only when the program or the number of symbols has changed, so a
// run on an unchanged program needs no lookup by name. With `resample` set, the points are first
// moved from the period's bars to the chart's.
void ZRContractStatistics::copyOutputs(IndicatorResult& result, const ZROHLCDataSerial* bars, bool resample) {
  const ZRFormulaParser* parser = result.formula->parser();
  if (parser == nullptr) return;
  const ZRFormulaNode* program = result.formula->program;
  if (program == nullptr || result.slotsProgram != program || result.slotsSymbols != parser->symbols().size())
    resolveSlots(result, *parser);
  if (program == nullptr) result.slotsProgram = nullptr;
  for (IndicatorResult::OutputSlot& slot : result.slots) {
    const ZRFormulaSymbol& symbol = *slot.symbol;
    const ZRFormulaOutput* output = symbol.output.get();
    if (output == nullptr) continue;
    ZRFormulaOutput* line = nullptr;
    if (symbol.kind == kSymOutput && output->mainSeries) {
      line = &slotLine(result, slot, *output);
      if (!sameText(line->text, output->text)) line->text = output->text;
      const ZRXYDataSeries* source = output->mainSeries.get();
      if (resample) {
        // Resampling returns a shared scratch series that the next call overwrites, so it must be
        // copied at once. The whole series is copied, as changedFrom counts points of the period's
        // bars and says nothing about positions on the chart's.
        copySeries(line->mainSeries, *resampleToDisplayBars(source, bars, true));
      } else {
        copySeriesTail(line->mainSeries, *source, symbol.changedFrom);
      }
      line->drawCode = 0;
    } else if (symbol.kind == kSymDrawing && output->arguments[0]) {
      line = &slotLine(result, slot, *output);
      line->text = output->text;
      auto copyPart = [&](std::shared_ptr<ZRXYDataSeries>& into, const std::shared_ptr<ZRXYDataSeries>& from) {
        if (!from) return;
        // Drawing parts are not interpolated: a part stepping from 0 to 1 would otherwise take
        // fractions on the bars between.
        copySeries(into, resample ? *resampleToDisplayBars(from.get(), bars, false) : *from);
      };
      copyPart(line->mainSeries, output->mainSeries);
      for (int k = 0; k < 4; ++k) copyPart(line->arguments[k], output->arguments[k]);
      line->text2 = output->text2;
      line->text3 = output->text3;
      line->number1 = output->number1;
      line->number2 = output->number2;
      line->styleValues[0] = output->styleValues[0];
      line->styleValues[1] = output->styleValues[1];
      // Code 0 is what the branch above gives a plain line, so a drawing without a code of its own
      // gets 12 to stay distinguishable.
      line->drawCode = output->drawCode != 0 ? output->drawCode : 12;
    }
    // The style words are copied again only when the symbol holds other ones than were copied last.
    if (line != nullptr && symbol.styles &&
        (slot.stylesCopied != symbol.styles.get() || slot.stylesStatement != symbol.stylesOf || !line->styles)) {
      line->styles = symbol.styles->copy();
      slot.stylesCopied = symbol.styles.get();
      slot.stylesStatement = symbol.stylesOf;
    }
  }
}

// Puts each source point on the last display bar before the next point's time, and the final point
// on the last bar. Points at 100 and 200 with values 10 and 20, on bars 100, 120, 140, 200 and
// 220, land on bars 2 and 4; interpolation then gives bar 3 the value 15, and bars 0 and 1 stay
// NaN. The return value is the source itself when there is nothing to map, otherwise the shared
// scratch series.
const ZRXYDataSeries* ZRContractStatistics::resampleToDisplayBars(const ZRXYDataSeries* source,
                                                                 const ZROHLCDataSerial* bars, bool interpolate) {
  if (source == nullptr || bars == nullptr || bars->count() == 0) return source;
  const int32_t n = bars->count();
  if (!scratchXySeries) scratchXySeries = std::make_unique<ZRXYDataSeries>(source->name, periodType, n);
  ZRXYDataSeries& out = *scratchXySeries;
  if (out.count() != n) out.reserve(n);
  out.setName(source->name);
  out.label[0] = '\0';
  for (int32_t i = 0; i < n; ++i) {
    out.times[i] = bars->times[i];
    out.values[i] = std::nan("");
  }
  const int32_t points = source->count();
  int32_t anchorIndex = -1;
  double anchorValue = std::nan("");
  // Never moved back between points, so the mapping is a single pass over both series; this needs
  // ascending times in both.
  int32_t k = 0;
  for (int32_t j = 0; j < points; ++j) {
    const bool lastPoint = j == points - 1;
    if (!lastPoint) {
      const double next = source->times[j + 1];
      while (k < n && bars->times[k] < next) ++k;
    }
    int32_t d = (lastPoint ? n : k) - 1;
    // The next point starts no later than the first display bar, so this one lies wholly before
    // the chart.
    if (d < 0) continue;
    d = std::min(d, n - 1);
    const double v = source->values[j];
    // A NaN point becomes the anchor, which stops the next value from being joined to the one
    // before the gap.
    if (std::isnan(v)) {
      anchorIndex = d;
      anchorValue = v;
      continue;
    }
    out.values[d] = v;
    if (interpolate && anchorIndex >= 0 && !std::isnan(anchorValue) && anchorIndex < d) {
      for (int32_t l = anchorIndex + 1; l < d; ++l)
        out.values[l] = anchorValue + static_cast<double>(l - anchorIndex) / (d - anchorIndex) * (v - anchorValue);
    }
    anchorIndex = d;
    anchorValue = v;
  }
  return &out;
}

// Lists each computed period once: first those in the user's stored order, then the others from
// longest to shortest, with 0 ranked as the chart's own period. On a chart of period 8 with
// computed {0, 10, 11} and stored order {10, 6}, the 6 is ignored and the outcome is {10, 11, 0}.
std::vector<int32_t> ZRContractStatistics::effectivePeriodOrder(const std::string& name) const {
  const std::set<int32_t> periods = computedPeriods(name);
  std::vector<int32_t> out;
  if (const auto order = indicatorPeriodOrder.find(name); order != indicatorPeriodOrder.end()) {
    for (const int32_t p : order->second)
      if (periods.count(p) != 0 && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  }
  std::vector<int32_t> rest;
  for (const int32_t p : periods)
    if (std::find(out.begin(), out.end(), p) == out.end()) rest.push_back(p);
  const auto key = [this](int32_t p) { return p == 0 ? periodType : p; };
  std::stable_sort(rest.begin(), rest.end(), [&](int32_t a, int32_t b) { return key(a) > key(b); });
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// Orders results by their name's place in the main list, with unlisted names after all listed
// ones, and within a name by the reverse of its period order. The orders are worked out once per
// name beforehand, since the comparison runs many times.
void ZRContractStatistics::sortIndicatorResults() {
  std::map<std::string, std::vector<int32_t>> orders;
  for (const auto& r : primaryResults)
    if (orders.count(r->name) == 0) orders[r->name] = effectivePeriodOrder(r->name);
  const auto listed = static_cast<std::ptrdiff_t>(primaryIndicatorNames.size());
  const auto place = [&](const IndicatorResult& r) {
    const std::ptrdiff_t at = positionOf(primaryIndicatorNames, r.name);
    return at < 0 ? listed : at;
  };
  const auto rank = [&](const IndicatorResult& r) -> std::ptrdiff_t {
    const std::vector<int32_t>& order = orders[r.name];
    const auto at = std::find(order.begin(), order.end(), r.period);
    if (at == order.end()) return 0;
    // The front of the order gets the highest rank and so comes last: {11, 10, 0} ranks 3, 2, 1
    // and the results stand as 0, 10, 11.
    return static_cast<std::ptrdiff_t>(order.size()) - (at - order.begin());
  };
  std::stable_sort(primaryResults.begin(), primaryResults.end(), [&](const auto& a, const auto& b) {
    const auto pa = place(*a), pb = place(*b);
    if (pa != pb) return pa < pb;
    return rank(*a) < rank(*b);
  });
}

// Discarding first keeps a name unique across both lists, also when the indicator changes from one
// to the other. Stored parameters and periods are not touched by that, so a replacement takes them
// over. Name and formula are appended together because moveIndicator relies on equal positions in
// the two vectors.
void ZRContractStatistics::addIndicator(std::unique_ptr<ZRFormula> formula) {
  if (!formula) return;
  const std::string name = formula->name;
  discardIndicator(name.c_str());
  if (formula->is_primary != 0) {
    primaryIndicatorNames.push_back(name);
    primaryFormulaInstances.push_back(std::move(formula));
    postToOwner(kMainIndicatorAdded);
  } else {
    secondaryIndicatorNames.push_back(name);
    secondaryFormulaInstances.push_back(std::move(formula));
    postToOwner(kSecondaryIndicatorAdded);
  }
}

// Removes the name, the formula and the results, but no settings. The lock is released on return,
// before removeIndicator goes on to recalculateAfterEdit, which takes it again.
void ZRContractStatistics::discardIndicator(const char* name) {
  if (name == nullptr) return;
  const std::string key = name;
  std::lock_guard lock(seriesMutex);  // the results go: ingestion reads the secondary ones
  const auto discardFrom = [&](std::vector<std::string>& names, std::vector<std::unique_ptr<ZRFormula>>& formulas) {
    if (const auto at = std::find(names.begin(), names.end(), key); at != names.end()) names.erase(at);
    const auto f = std::find_if(formulas.begin(), formulas.end(), [&](const auto& x) { return x && x->name == key; });
    if (f != formulas.end()) formulas.erase(f);
  };
  discardFrom(primaryIndicatorNames, primaryFormulaInstances);
  discardFrom(secondaryIndicatorNames, secondaryFormulaInstances);
  dropResults(primaryResults, key, [](const IndicatorResult&) { return true; });
  dropResults(secondaryResults, key, [](const IndicatorResult&) { return true; });
}

// The inner block limits the lock to the calculation and the visible range; it is released before
// the chart state is saved.
void ZRContractStatistics::recalculateAfterEdit() {
  {
    std::lock_guard lock(seriesMutex);
    calculateAll(false);
    recomputeVisibleRange();
  }
  saveChartState();
}

// Unlike the replacement done by addIndicator, this also forgets the indicator's settings, apart
// from its styles. A null name removes nothing but still recalculates and saves.
void ZRContractStatistics::removeIndicator(const char* name) {
  discardIndicator(name);
  if (name != nullptr) {
    // The style overrides stay: the indicator added again shows the old styles.
    indicatorParams.erase(name);
    indicatorPeriods.erase(name);
    indicatorPeriodOrder.erase(name);
    hiddenIndicators.erase(name);
    legendValuesOff.erase(name);
  }
  recalculateAfterEdit();
}

void ZRContractStatistics::moveIndicator(const char* name, int where) {
  if (name == nullptr) return;
  const std::ptrdiff_t i = positionOf(primaryIndicatorNames, name);
  // The same index is used on both vectors below, so nothing is moved unless their sizes agree.
  if (i < 0 || primaryIndicatorNames.size() != primaryFormulaInstances.size()) return;
  const auto size = static_cast<std::ptrdiff_t>(primaryIndicatorNames.size());
  std::ptrdiff_t target = 0;
  switch (where) {
    case 0: target = size - 1; break;
    case 1: target = 0; break;
    case 2: target = i + 1; break;
    case 3: target = i - 1; break;
    default: return;
  }
  if (target < 0 || target >= size || target == i) return;
  std::string movedName = std::move(primaryIndicatorNames[static_cast<std::size_t>(i)]);
  auto movedFormula = std::move(primaryFormulaInstances[static_cast<std::size_t>(i)]);
  primaryIndicatorNames.erase(primaryIndicatorNames.begin() + i);
  primaryFormulaInstances.erase(primaryFormulaInstances.begin() + i);
  // The target is the final position, so it needs no correction for the erase: moving B to 3 in
  // {A, B, C, D} leaves {A, C, D} and then gives {A, C, D, B}.
  primaryIndicatorNames.insert(primaryIndicatorNames.begin() + target, std::move(movedName));
  primaryFormulaInstances.insert(primaryFormulaInstances.begin() + target, std::move(movedFormula));
  sortIndicatorResults();
  publishFormulas();
  saveChartState();
  postToOwner(kChartModelChanged);
}

// Starts from the allowed periods rather than the stored ones, so periods shorter than the chart's
// are lost from the entry: on a chart of period 8, a stored {0, 6} toggled with 10 becomes {0,
// 10}.
void ZRContractStatistics::toggleIndicatorPeriod(const char* name, int32_t period) {
  if (!validName(name) || (period != 0 && period < periodType)) return;
  std::set<int32_t> periods = allowedPeriods(name);
  if (periods.count(period) != 0) {
    periods.erase(period);
  } else {
    periods.insert(period);
  }
  // {0} is what a missing entry means, so it needs no storing. The empty set must be stored,
  // because erasing the entry would bring 0 back.
  if (periods == std::set<int32_t>{0}) {
    indicatorPeriods.erase(name);
  } else {
    indicatorPeriods[name] = periods;
  }
  recalculateAfterEdit();
  postToOwner(kChartModelChanged);
}

// Swaps the period with the one `delta` places away and stores the whole effective order, so later
// changes build on what was shown. With {11, 10, 0}, moving 10 by -1 gives {10, 11, 0}. An unknown
// period or a place outside the list changes nothing.
void ZRContractStatistics::moveIndicatorPeriod(const char* name, int32_t period, int delta) {
  if (!validName(name)) return;
  std::vector<int32_t> order = effectivePeriodOrder(name);
  const std::ptrdiff_t i = std::find(order.begin(), order.end(), period) - order.begin();
  if (i >= static_cast<std::ptrdiff_t>(order.size())) return;
  const std::ptrdiff_t j = i + delta;
  if (j < 0 || j >= static_cast<std::ptrdiff_t>(order.size())) return;
  std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
  indicatorPeriodOrder[name] = order;
  sortIndicatorResults();
  publishFormulas();
  saveChartState();
  postToOwner(kChartModelChanged);
}

// Gives the formula's own rows with the stored overrides laid over them, looking in the main list
// before the secondary one. The output is emptied even when false is returned.
bool ZRContractStatistics::getIndicatorParams(const char* name, std::vector<ZRFormulaParam>& out) const {
  out.clear();
  if (!validName(name)) return false;
  const auto named = [&](const auto& f) { return f && f->name == name; };
  const ZRFormula* formula = nullptr;
  if (auto at = std::find_if(primaryFormulaInstances.begin(), primaryFormulaInstances.end(), named);
      at != primaryFormulaInstances.end()) {
    formula = at->get();
  } else if (auto second = std::find_if(secondaryFormulaInstances.begin(), secondaryFormulaInstances.end(), named);
             second != secondaryFormulaInstances.end()) {
    formula = second->get();
  }
  if (formula == nullptr) return false;
  out = formula->parameters;
  if (const auto stored = indicatorParams.find(name); stored != indicatorParams.end()) {
    for (ZRFormulaParam& row : out)
      if (const auto v = stored->second.find(paramName(row)); v != stored->second.end()) row.value = v->second;
  }
  return true;
}

// Replaces all overrides of the name, so a row left out or equal to its default goes back to the
// formula's value. Keeping only the differences means that a set of plain defaults leaves no entry
// behind.
void ZRContractStatistics::setIndicatorParams(const char* name, const std::vector<ZRFormulaParam>& params) {
  if (!validName(name)) return;
  std::map<std::string, double> overrides;
  for (const ZRFormulaParam& row : params) {
    const std::string key = paramName(row);
    // A NaN differs from every default.
    if (!key.empty() && !(row.value == row.defaultValue)) overrides[key] = row.value;
  }
  if (overrides.empty()) {
    indicatorParams.erase(name);
  } else {
    indicatorParams[name] = std::move(overrides);
  }
  recalculateAfterEdit();
  postToOwner(kChartModelChanged);
}

// Styles equal to the default are not kept, and the new map replaces the old one whole. Styles do
// not enter the calculation, so publishing is enough and nothing is recomputed.
void ZRContractStatistics::setIndicatorStyleOverrides(const char* name, const std::map<std::string, LineStyle>& styles) {
  if (!validName(name)) return;
  std::map<std::string, LineStyle> kept;
  for (const auto& [line, style] : styles)
    if (style != LineStyle{}) kept[line] = style;
  if (kept.empty()) {
    indicatorStyleOverrides.erase(name);
  } else {
    indicatorStyleOverrides[name] = std::move(kept);
  }
  publishFormulas();
  saveChartState();
  postToOwner(kChartModelChanged);
}

// Returns 0 when nothing was reloaded, 1 for one list and 2 for both; a formula that cannot be
// loaded counts as not found. The texts are set on the existing object, so its place in the list
// stays, and their new revision makes calculateIndicatorList rebuild the copies held by the
// results.
int ZRContractStatistics::reloadIndicatorFormula(const char* name) {
  if (!validName(name)) return 0;
  int found = 0;
  const auto reloadIn = [&](std::vector<std::unique_ptr<ZRFormula>>& formulas) {
    const auto at = std::find_if(formulas.begin(), formulas.end(), [&](const auto& f) { return f && f->name == name; });
    if (at == formulas.end()) return false;
    std::unique_ptr<ZRFormula> fresh = loadFormula(name);
    if (!fresh) return false;
    (*at)->setContent(fresh->content());
    (*at)->setParamContent(fresh->paramContent());
    return true;
  };
  if (reloadIn(primaryFormulaInstances)) found = 1;
  if (reloadIn(secondaryFormulaInstances)) found = found == 1 ? 2 : 1;
  if (found != 0) calculateAll(false);
  return found;
}

// Writes the filtered periods back, so those shorter than the chart's are gone for good. On a
// chart of period 10, {6, 11} becomes {11}, and {6} becomes empty for a main indicator but {0} for
// a secondary one, which keeps its single result. The state is saved once, and only after a
// change.
void ZRContractStatistics::pruneIndicatorPeriods() {
  bool changed = false;
  for (auto& [name, periods] : indicatorPeriods) {
    std::set<int32_t> allowed = allowedPeriods(name);
    if (allowed.empty() && positionOf(secondaryIndicatorNames, name) >= 0) allowed = {0};
    if (allowed != periods) {
      periods = std::move(allowed);
      changed = true;
    }
  }
  if (changed) saveChartState();
}

}  // namespace chart::model
