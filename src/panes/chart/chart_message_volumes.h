#pragma once
// The order counters of the chart's account, by contract, that the chart draws beside the contract's
// rows: filled from the account's rows when the chart is bound (an answer for an older binding is
// dropped) and kept current by the account's pushes (another account's pushes are not kept). The
// pushes and answers arrive on the proxy's threads; the table locks itself.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/types.h"
#include "transport/proxy/row_table.h"

struct QKContractMessageVolumeUpdate;

namespace panes::chart {

class CDockingContractChartWnd;

// Posted to the pane with the account's rows (lParam: a ChartMessageVolumeAnswer, owned by the handler).
inline constexpr platform::ui::UINT kChartMessageVolumesAnswered = 3134;

// One contract's counters; a new row starts with the default limits.
struct ChartMessageVolume {
  int32_t trades = 0, cancels = 0, fakCancels = 0, messages = 0;
  int32_t messageLimit = 3800, fakCancelLimit = 380;
};

class ChartMessageVolumes {
 public:
  // A new binding: the account's table starts empty (its rows asked when the account is known); the
  // binding's number is returned.
  uint64_t rebind(const std::string& accountId);
  // A push: taken for the table's account (the first one pushed while the table has none).
  bool takeUpdate(const QKContractMessageVolumeUpdate& update);
  // The rows of the account's query asked at the binding; false when a newer binding came since.
  bool takeRows(uint64_t binding, const RowBytes& rows);
  // Messages, FAK cancels, message limit, FAK-cancel limit of the contract; false without its row.
  bool lookup(const char* code, int32_t* out4) const;
  std::string accountId() const;
  // How many bindings asked for rows so far.
  uint64_t queries() const;

 private:
  static std::string keyOf(const std::string& accountId, const char* code);
  mutable std::mutex mutex_;
  std::string accountId_;
  uint64_t binding_ = 0, queries_ = 0;
  std::map<std::string, ChartMessageVolume> rows_;
};

struct ChartMessageVolumeAnswer {
  uint64_t binding = 0;
  int32_t code = 0;
  RowBytes rows;
};

// The pane's listener of the pushes (stream thread: the table, then the repaint-pending flag).
void listenToMessageVolumes(CDockingContractChartWnd& pane);
// After the chart was bound to another contract: the table's account is the contract's (empty when
// it names no known account), and its rows are asked without waiting.
void queryChartMessageVolumes(CDockingContractChartWnd& pane);
void onMessageVolumesAnswered(CDockingContractChartWnd& pane, std::unique_ptr<ChartMessageVolumeAnswer> answer);

}  // namespace panes::chart
