#pragma once
// The three icons after the price plot's contract rows (contract, fee, margin) and, while the mouse is
// over one, its read-out: multiplier, tick and expiry; the account's fees per lot at the best bid; the
// seller margin per lot at the last price. UI thread only.

#include <cstddef>

#include "chart/engine/draw/d2d_primitives.h"

namespace chart::engine {

class ZRXYPlot;
class PlotChartModel;
struct ContractRow;

// The read-out of a row's icon (0 contract, 1 fee, 2 margin) into `text`; false when it has none.
bool contractInfoReadOut(const PlotChartModel& model, const ContractRow& row, int icon, char* text, size_t size);
void drawContractInfoIcons(ZRXYPlot& plot, D3DWindowContext* ctx, const platform::gfx::RectF& area);

}  // namespace chart::engine
