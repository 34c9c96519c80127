#pragma once
// The bars of the chart contract's underlying: downloaded as a front-end job when the underlying line
// is turned on without them (day, one minute, five seconds), and taken into the chart when the job
// posts 2584 with the underlying's contract, dropped when the chart shows another contract by then.
// UI thread, except the job.

#include <memory>

#include "platform/ui/types.h"

namespace tillerbay {
class ZRContract;
}

namespace panes::chart {

class CDockingContractChartWnd;

inline constexpr platform::ui::UINT kChartUnderlyingDownloaded = 2584;  // lParam: the underlying, owned

// True when a download job was posted (only once until its answer, and only for a contract whose
// underlying is another code).
bool requestUnderlyingDownload(CDockingContractChartWnd& pane);
void onUnderlyingBarsDownloaded(CDockingContractChartWnd& pane, std::unique_ptr<tillerbay::ZRContract> received);

}  // namespace panes::chart
