#pragma once
// Pane ids of a workspace: the high-water mark (compared as unsigned) rises to every id a pane takes,
// and the ids of closed panes wait with their type in the inactive list until a pane of that type
// takes one back. UI thread.

#include <cstdint>

namespace ui::docking {

struct PaneIdPool;
class QKWorkspace;

// Pane ids are signed 32-bit in the layouts and windows, so the mark ends at the largest of them.
constexpr uint32_t kPaneIdExhausted = 0x7FFFFFFFu;

uint32_t highWaterOf(const PaneIdPool& pool);
// The mark rises to at least the id, and the id leaves the inactive list.
void reservePaneId(PaneIdPool& pool, unsigned paneId);  // kept with the layout files
// The id of a closed pane of that type waits to be taken back.
void addInactivePaneId(PaneIdPool& pool, uint32_t paneId, int32_t paneType);
// The next id above the mark (which rises to it), or 0 when the mark is exhausted.
uint32_t nextPaneId(PaneIdPool& pool);

}  // namespace ui::docking
