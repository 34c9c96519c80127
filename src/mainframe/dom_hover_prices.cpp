/*
 * Turns the price under the mouse in an order ladder into markers on the chart panes of the same
 * workspace and contract. publish records the latest price and keeps at most one message per
 * ladder pending; deliver, run when that message arrives, finds the matching charts and draws. Two
 * counters tie the methods together: linkGeneration_ tells when a ladder's list of charts is
 * stale, and sequence_ decides which ladder owns a chart that several could mark. Panes are kept
 * by instance id and looked up again on use, so one that has gone is skipped.
 */
#include "mainframe/dom_hover_prices.h"

#include <limits>

#include "contract/zr_contract.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/workspace.h"

using ui::docking::CDockingWndZRBase;
using ui::docking::QKWorkspace;
using ui::docking::QKWorkspaceList;

namespace {

constexpr double kNoPrice = std::numeric_limits<double>::quiet_NaN();

DomHoverCharts& installedCharts() {
  static DomHoverCharts charts;
  return charts;
}

QKWorkspace* workspaceOf(CDockingWndZRBase* pane) { return QKWorkspaceList::instance().findPaneWorkspace(pane); }

// The chart pane of an instance id that still stands in a pane frame, or null.
CDockingWndZRBase* standingChart(uint64_t id) {
  CDockingWndZRBase* chart = ui::docking::findPaneByInstanceId(id);
  return chart != nullptr && chart->paneType() == ui::docking::kChartPaneType && chart->frame() != nullptr ? chart
                                                                                                          : nullptr;
}

bool canShowMarker(CDockingWndZRBase* chart) {
  return installedCharts().canShowMarker && installedCharts().canShowMarker(chart);
}

void showMarker(CDockingWndZRBase* chart, double price) {
  if (installedCharts().showMarker) installedCharts().showMarker(chart, price);
}

// The ladder's contract equals the chart's.
bool showsContract(CDockingWndZRBase* chart, const tillerbay::ZRContract& contract) {
  const tillerbay::ZRContract* shown =
      installedCharts().shownContract ? installedCharts().shownContract(chart) : nullptr;
  return shown != nullptr && shown->sameAs(&contract);
}

}  // namespace

void installDomHoverCharts(DomHoverCharts charts) { installedCharts() = std::move(charts); }

void DomHoverPrices::publish(CDockingWndZRBase* dom, double price, bool hovering) {
  if (dom == nullptr || dom->closing()) return;
  const uint64_t id = dom->instanceId();
  // A first publish creates the entry with delivered false, so it is posted even when nothing is
  // hovered.
  Entry& entry = entries_[id];
  QKWorkspace* ws = workspaceOf(dom);
  const std::string key = ws != nullptr ? ws->key : std::string();
  // A ladder that moved to another workspace drops its old markers first. The reference stays
  // valid because clear empties the entry without erasing it.
  if (key != entry.workspaceKey) {
    clear(dom);
    entry.workspaceKey = key;
  }
  const bool active = hovering && dom->boundContract != nullptr && dom->frame() != nullptr && ws != nullptr;
  const bool moved = price != entry.price || entry.linkGeneration != linkGeneration_;  // NaN always moved
  // While a post is pending, newer moves only overwrite the price: 100, 101 and 102 published
  // before the message is handled give one post and one marker at 102. The last condition repeats
  // a post that failed, even for an unchanged price.
  if (active != entry.active || (active && moved) || (!entry.postPending && !entry.delivered)) {
    entry.sequence = ++sequence_;
    entry.price = price;
    entry.active = active;
    entry.delivered = false;
    if (!entry.postPending) postFor(id, entry);
  }
}

void DomHoverPrices::postFor(uint64_t domId, Entry& entry) {
  entry.postPending = true;
  if (!post_ || !post_(domId)) entry.postPending = false;
}

void DomHoverPrices::deliver(uint64_t domId) {
  auto found = entries_.find(domId);
  if (found == entries_.end()) return;
  Entry& entry = found->second;
  entry.postPending = false;
  entry.delivered = true;
  CDockingWndZRBase* dom = ui::docking::findPaneByInstanceId(domId);
  QKWorkspace* ws = entry.workspaceKey.empty() ? nullptr : QKWorkspaceList::instance().findByKey(entry.workspaceKey);
  // Each reason not to mark removes the ladder's markers. Generation 0 never equals the counter,
  // which starts at 1 and only grows, so the next active delivery rebuilds the chart list.
  if (dom == nullptr || dom->boundContract == nullptr || dom->frame() == nullptr || !entry.active || ws == nullptr ||
      workspaceOf(dom) != ws) {
    removeMarkers(domId, entry);
    entry.active = false;
    entry.linkGeneration = 0;
    return;
  }
  if (entry.linkGeneration != linkGeneration_) {
    removeMarkers(domId, entry);
    entry.charts.clear();
    for (const auto& [chartId, pane] : ui::docking::paneInstanceMap())
      if (pane != nullptr && pane->paneType() == ui::docking::kChartPaneType && !pane->closing() &&
          pane->frame() != nullptr && workspaceOf(pane) == ws && showsContract(pane, *dom->boundContract))
        entry.charts.push_back(chartId);
    entry.linkGeneration = linkGeneration_;
  }
  for (uint64_t chartId : entry.charts) {
    CDockingWndZRBase* chart = standingChart(chartId);
    if (chart == nullptr || workspaceOf(chart) != ws || !canShowMarker(chart)) continue;
    auto owner = owners_.find(chartId);
    // With the chart owned at sequence 7, a ladder delivering sequence 5 leaves it alone; the
    // owner's own repeat at an equal sequence passes.
    if (owner != owners_.end() && owner->second.sequence > entry.sequence) continue;  // a later ladder's
    owners_[chartId] = Owner{domId, entry.sequence};
    showMarker(chart, entry.price);
  }
}

void DomHoverPrices::removeMarkers(uint64_t domId, Entry& entry) {
  for (uint64_t chartId : entry.charts) {
    auto owner = owners_.find(chartId);
    // A chart taken over by another ladder keeps that ladder's marker.
    if (owner == owners_.end() || owner->second.domId != domId) continue;
    CDockingWndZRBase* chart = ui::docking::findPaneByInstanceId(chartId);
    if (chart != nullptr && chart->paneType() == ui::docking::kChartPaneType && canShowMarker(chart))
      showMarker(chart, kNoPrice);
    owners_.erase(owner);
  }
}

void DomHoverPrices::clear(CDockingWndZRBase* dom) {
  if (dom == nullptr) return;
  auto found = entries_.find(dom->instanceId());
  if (found == entries_.end()) return;
  removeMarkers(found->first, found->second);
  found->second.active = false;
  found->second.linkGeneration = 0;
  found->second.charts.clear();
}

void DomHoverPrices::chartLinkChanged(CDockingWndZRBase* chart) {
  ++linkGeneration_;
  if (chart != nullptr) {
    owners_.erase(chart->instanceId());
    if (chart->paneType() == ui::docking::kChartPaneType) showMarker(chart, kNoPrice);
  }
  // Active ladders are posted again without waiting for a mouse move; one with a post pending
  // meets the new generation when it is delivered.
  for (auto& [domId, entry] : entries_)
    if (entry.active && !entry.postPending) postFor(domId, entry);
}

void DomHoverPrices::forget(CDockingWndZRBase* pane) {
  if (pane == nullptr) return;
  const uint64_t id = pane->instanceId();
  if (auto found = entries_.find(id); found != entries_.end()) {
    removeMarkers(id, found->second);
    entries_.erase(found);
  }
  owners_.erase(id);
  // The other ladders rebuild their lists at their next delivery, and so drop the id of a chart
  // that closed.
  ++linkGeneration_;
}
