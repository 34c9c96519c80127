#pragma once
// The account choice of the panes that show one logged-in trading account at a time: the logged-in
// ids (ascending) beside the selector's labels, the one named by the pane's account filter chosen
// (the first with an empty filter; none, and the filter marked " (未登录)", when it is not logged in).
// Texts in GBK. UI thread.

#include <string>
#include <vector>

#include "ui/controls/widgets/dropdown_selector.h"

namespace panes::trading {

// The account's name and investor id joined by "-" when both are set, the one that is set otherwise,
// the bare id when the front end's account list does not hold it.
std::string accountNameAndInvestor(const std::string& accountId);

struct AccountChoice {
  std::vector<std::string> ids;
  ui::controls::ZRDropdownSelector selector;

  // Lists the logged-in accounts again and chooses by the filter (see above).
  void rebuild(const std::string& filter);
  // The chosen id, or "" when none is chosen.
  std::string selectedId() const;
  // The id at a selector index, or "" outside the list.
  std::string idAt(int index) const;
  // Chooses the id again when it is still listed (the click that opens the list rebuilds it first).
  void reselect(const std::string& id);
};

}  // namespace panes::trading
