#pragma once
// The account choice of the panes that show one logged-in trading account at a time: the logged-in
// ids (ascending) beside the selector's labels, the one named by the pane's account filter chosen
// (the first with an empty filter; none, and the filter marked " (未登录)", when it is not logged in).
// Texts in GBK. UI thread.

#include <cstdint>
#include <functional>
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
  // Chooses the id again when it is still listed.
  void reselect(const std::string& id);
  // A left press in the host: on the selector the list is rebuilt first (the choice kept when still
  // listed) and, with accounts, opened; `onPick` hears the index the user picks. True when the press
  // was the selector's (with no account the host is only repainted).
  bool offerPress(platform::ui::HWND host, platform::ui::POINT p, const std::string& filter,
                  std::function<void(int32_t)> onPick);
};

}  // namespace panes::trading
