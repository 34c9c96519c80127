#include "formula/indicators/chanlun_core.h"

#include "formula/indicators/chanlun_structure.h"

#include <cstddef>

namespace tillerbay {
namespace {

std::unique_ptr<ZRXYDataSeries> markSeries(const ZROHLCDataSerial& bars, const char* name, const chanlun::Marks& marks) {
    auto series = std::make_unique<ZRXYDataSeries>(name, bars.period, bars.count(), bars.times, 0.0);
    for (std::size_t i = 0; i < marks.size(); ++i) series->values[i] = marks[i];
    return series;
}

std::vector<ChanlunPivot> pivotList(const std::vector<chanlun::Zone>& zones) {
    std::vector<ChanlunPivot> list;
    list.reserve(zones.size());
    for (const chanlun::Zone& z : zones)
        list.push_back({static_cast<int32_t>(list.size()), z.start, z.end, z.high, z.low, z.gg, z.dd, z.direction, 1});
    return list;
}

}  // namespace

ChanlunCore::~ChanlunCore() { reset(); }

void ChanlunCore::reset() {
    bars.reset();
    swing.reset();
    bi.reset();
    duan.reset();
    duan2.reset();
    for (auto& list : pivots) list.clear();
}

void ChanlunCore::computeSegments(const ZROHLCDataSerial* source) {
    reset();
    if (!source || source->count() <= 2) return;
    bars.reset(source->clone());
    const int32_t n = bars->count();
    chanlun::Prices p;
    p.high.resize(static_cast<std::size_t>(n));
    p.low.resize(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        p.high[static_cast<std::size_t>(i)] = static_cast<float>(bars->highs[i]);
        p.low[static_cast<std::size_t>(i)] = static_cast<float>(bars->lows[i]);
    }
    const std::vector<chanlun::MergedBar> merged = chanlun::mergeInclusiveBars(p);
    const chanlun::Marks m = chanlun::swingMarks(p, merged);
    const chanlun::Marks strokes = chanlun::strokeMarks(p, merged);
    const chanlun::Marks d1 = chanlun::segmentMarks(p, strokes);
    const chanlun::Marks d2 = chanlun::segmentMarks(p, d1);
    const chanlun::Marks d0 = chanlun::segmentMarks(p, m);
    const chanlun::Marks d3 = chanlun::segmentMarks(p, d2);
    swing = markSeries(*bars, "SWING", m);
    bi = markSeries(*bars, "BI", strokes);
    duan = markSeries(*bars, "DUAN", d1);
    duan2 = markSeries(*bars, "DUAN2", d2);
    pivots[0] = pivotList(chanlun::findPivotZones(p, d0, m));
    pivots[1] = pivotList(chanlun::findPivotZones(p, d1, strokes));
    pivots[2] = pivotList(chanlun::findPivotZones(p, d2, d1));
    pivots[3] = pivotList(chanlun::findPivotZones(p, d3, d2));
}

}  // namespace tillerbay
