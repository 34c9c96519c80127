/*
 * Hands out new pane ids from the pool's high-water mark and parks ids in its inactive list.
 */
#include "ui/docking/pane_ids.h"

#include "ui/docking/workspace.h"

namespace ui::docking {

uint32_t highWaterOf(const PaneIdPool& pool) { return static_cast<uint32_t>(pool.highWater); }

void addInactivePaneId(PaneIdPool& pool, uint32_t paneId, int32_t paneType) {
    pool.inactive.emplace_back(static_cast<int>(paneId), paneType);
}

uint32_t nextPaneId(PaneIdPool& pool) {
    const uint32_t mark = highWaterOf(pool);
    // Tested before adding, because 0x7FFFFFFF + 1 would not fit a signed id; a mark of 41 gives
    // 42.
    if (mark == kPaneIdExhausted) return 0;
    pool.highWater = static_cast<int>(mark + 1);
    return mark + 1;
}

}  // namespace ui::docking
