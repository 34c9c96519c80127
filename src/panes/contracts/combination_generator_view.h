#pragma once
// What the contract selection pane asks of the view that generates option combinations on its
// "期权组合" tab: the selected combination under the view's own lock, its shown name, and clearing,
// painting and forwarding. The pane owns the view; the view reports a chosen combination back to the
// pane through IMultilegStrategyGenerateViewCallback. Without a view the tab shows its empty-state
// text. UI thread, except the view's mutex, which guards its selected combination.

#include <mutex>

#include "platform/gfx/dc.h"
#include "platform/ui/types.h"

namespace tillerbay {
class ZRContract;
}

namespace panes::contracts {

class CMultilegStrategyGenerateView;

class IMultilegStrategyGenerateViewCallback {
 public:
  virtual ~IMultilegStrategyGenerateViewCallback() = default;
  // The user chose a combination of the view (the view keeps it).
  virtual void onCombinationChosen(CMultilegStrategyGenerateView* view, tillerbay::ZRContract* combination) = 0;
};

class CMultilegStrategyGenerateView {
 public:
  virtual ~CMultilegStrategyGenerateView() = default;

  std::recursive_mutex& mutex() { return mutex_; }
  // The combination the view shows as selected, or null; read under mutex().
  virtual tillerbay::ZRContract* selectedCombination() = 0;
  // The name the view shows for its selected combination (GBK).
  virtual void setDisplayedCombinationName(const char* name) = 0;
  // Drops the chains and the generated combinations.
  virtual void clear() {}
  virtual void paint(platform::gfx::DC& /*dc*/, const platform::ui::RECT& /*area*/) {}
  virtual void onMouseMove(platform::ui::POINT /*point*/) {}
  virtual void onLButtonUp(platform::ui::POINT /*point*/) {}
  virtual void onMouseWheel(int /*delta*/) {}

  platform::ui::HWND host = nullptr;
  IMultilegStrategyGenerateViewCallback* callback = nullptr;
  platform::ui::RECT insets{};
  bool hidden = false;

 private:
  std::recursive_mutex mutex_;
};

}  // namespace panes::contracts
