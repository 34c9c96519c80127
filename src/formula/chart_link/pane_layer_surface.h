#pragma once
// A pane that draws its whole picture through the chart engine: a pane surface of its own with one
// layer, redrawn in the pane base's Direct2D pass (d3dPass) and put on the pane's window target in
// the plain pass. Without the process-wide drawing context nothing is drawn and the frame is not
// presented. UI thread only.

#include <functional>
#include <memory>

#include "platform/ui/types.h"

namespace platform::gfx {
class DeviceContext;
}

namespace tillerbay {

class D3DPaneSurface;
class D3DWindowContext;

class PaneLayerSurface {
 public:
  using Draw = std::function<void(D3DWindowContext* ctx)>;
  explicit PaneLayerSurface(Draw draw);
  ~PaneLayerSurface();
  PaneLayerSurface(const PaneLayerSurface&) = delete;
  PaneLayerSurface& operator=(const PaneLayerSurface&) = delete;

  // The base's Direct2D hook: with d3dPass the layer is drawn anew at the client's size; otherwise the
  // last frame goes onto the target. False when there is nothing to show (the pane suppresses then).
  bool paint(platform::ui::HWND window, const platform::ui::RECT& client, bool d3dPass,
             platform::gfx::DeviceContext* target);

 private:
  Draw draw_;
  std::unique_ptr<D3DPaneSurface> surface_;
  int width_ = 0, height_ = 0;
};

}  // namespace tillerbay
