#pragma once
// The order ladders' hovered prices shown as markers on the chart panes: every ladder's last published
// price, coalesced into one posted 0xC20 per ladder, and which ladder owns each chart's marker. A
// ladder marks the charts of its workspace that show its contract; a chart linked to several ladders
// shows the price of the one that moved last. What a chart is and how it draws its marker is the
// program's to say (`DomHoverCharts`). UI thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tillerbay {
class ZRContract;
}
namespace ui::docking {
class CDockingWndZRBase;
}

// What the tables need of the chart panes; the program installs it (an empty member: no chart draws
// a marker).
struct DomHoverCharts {
  // The contract a chart pane shows, or null (also for a pane that is no chart).
  std::function<const tillerbay::ZRContract*(ui::docking::CDockingWndZRBase* chart)> shownContract;
  // Whether the chart can draw a marker now (its chart model and plot stand).
  std::function<bool(ui::docking::CDockingWndZRBase* chart)> canShowMarker;
  // Shows the marker at a price (NaN: none) and redraws when it changed.
  std::function<void(ui::docking::CDockingWndZRBase* chart, double price)> showMarker;
};
void installDomHoverCharts(DomHoverCharts charts);

class DomHoverPrices {
 public:
  // `post` posts 0xC20 for a ladder's instance id to the frame; false when it could not.
  explicit DomHoverPrices(std::function<bool(uint64_t domId)> post) : post_(std::move(post)) {}

  // The ladder's price under the mouse (`hovering` false: the mouse left the rows).
  void publish(ui::docking::CDockingWndZRBase* dom, double price, bool hovering);
  // The ladder's markers go; it publishes afresh from its next move.
  void clear(ui::docking::CDockingWndZRBase* dom);
  // A chart's link changed (null: some chart's): the markers are rebuilt under the new links.
  void chartLinkChanged(ui::docking::CDockingWndZRBase* chart);
  // The pane is closing: its ladder entry and chart ownerships go.
  void forget(ui::docking::CDockingWndZRBase* pane);
  // Message 0xC20 of a ladder.
  void deliver(uint64_t domId);

  // For tests and diagnostics: the ladders with an entry and the charts with a marker owner.
  std::size_t entryCount() const { return entries_.size(); }
  std::size_t ownedCharts() const { return owners_.size(); }

 private:
  struct Entry {
    int64_t linkGeneration = 0;
    std::vector<uint64_t> charts;
    double price = 0;
    bool active = false, postPending = false, delivered = false;
    int64_t sequence = 0;
    std::string workspaceKey;
  };
  struct Owner {
    uint64_t domId = 0;
    int64_t sequence = 0;
  };

  void removeMarkers(uint64_t domId, Entry& entry);
  void postFor(uint64_t domId, Entry& entry);

  std::function<bool(uint64_t)> post_;
  int64_t linkGeneration_ = 1;
  int64_t sequence_ = 0;
  std::map<uint64_t, Entry> entries_;
  std::map<uint64_t, Owner> owners_;
};
