/*
 * One function-local set of hooks serves the whole program: installing replaces it entirely, and
 * readers get a const reference.
 */
#include "panes/chart/dom/dom_pane_hooks.h"

#include <utility>

namespace panes::chart::dom {

namespace {

DomPaneHooks& hooks() {
  static DomPaneHooks h;
  return h;
}

}  // namespace

void installDomPaneHooks(DomPaneHooks h) { hooks() = std::move(h); }
const DomPaneHooks& domPaneHooks() { return hooks(); }

}  // namespace panes::chart::dom
