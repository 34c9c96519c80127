#pragma once
// The auto-trade list pane's rows as the program's tests read them.

#include <cstdint>
#include <optional>

#include "panes/settings/autotrade/autotrade_list_pane.h"

namespace program_wiring_test {

inline std::optional<panes::settings::AutotradeRow> rowOf(const panes::settings::CDockingCTPAutotradeWnd* p,
                                                         int64_t id) {
  for (const panes::settings::AutotradeRow& r : p->rows())
    if (r.id == id) return r;
  return std::nullopt;
}

// A load of the pane's filter has come back whole.
inline bool loaded(const panes::settings::CDockingCTPAutotradeWnd* p) {
  return p->answersTaken() >= 1 && !p->loadInFlight();
}

}  // namespace program_wiring_test
