// The option T-quote view inside its pane's Direct2D frame: the quotes and headers of the GDI paint
// drawn on the frame, then the call, put and vertical scroll bars.

#include <memory>
#include <vector>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/render/d3d_window_context.h"
#include "core/code_page.h"
#include "platform/ui/monitors.h"
#include "ui/controls/tables/option_t_canvas.h"
#include "ui/controls/tables/option_t_view.h"
#include "ui/controls/tables/table_d2d.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {
using namespace table_d2d;

// Holds references to the context and the text format, so both must outlive the canvas; in render
// it is a local that ends before they do.
class D2DCanvas final : public OptionTCanvas {
 public:
  D2DCanvas(tillerbay::D3DWindowContext& ctx, const gfx::TextFormat& format) : ctx_(ctx), format_(format) {}
  // Clips still open are popped here one by one from the newest, because they nest and a vector
  // does not promise the order in which it destroys its elements.
  ~D2DCanvas() override {
    while (!clips_.empty()) popClip();
  }
  D2DCanvas(const D2DCanvas&) = delete;
  D2DCanvas& operator=(const D2DCanvas&) = delete;
  void fill(const gfx::RECT& r, gfx::COLORREF colour) override { table_d2d::fill(&ctx_, r, colour); }
  void frame(const gfx::RECT& r, gfx::COLORREF colour) override { table_d2d::frame(&ctx_, r, colour); }
  void text(int x, int y, const std::string& gbk, gfx::COLORREF colour, int hAlign) override {
    ce::d2dDrawTextAt(&ctx_, acpToUtf8(gbk.c_str()), gfx::PointF{static_cast<float>(x), static_cast<float>(y)}, colour,
                      &format_, hAlign, 1, 0.0f);
  }
  void pushClip(const gfx::RECT& r) override { clips_.push_back(std::make_unique<PushedClip>(*ctx_.d2dContext, r)); }
  // Needs an earlier pushClip that is still open, since pop_back on an empty vector is undefined.
  void popClip() override { clips_.pop_back(); }

 private:
  tillerbay::D3DWindowContext& ctx_;
  const gfx::TextFormat& format_;
  std::vector<std::unique_ptr<PushedClip>> clips_;
};
}  // namespace

void ZROptionTTableView::render(tillerbay::D3DWindowContext* ctx) {
  const gfx::TextFormat* format = ctx != nullptr ? ctx->bodyFormat.get() : nullptr;
  if (ctx == nullptr || !ctx->d2dContext || format == nullptr) {
    keepFrameFromPresenting(host);
    return;
  }
  // Declared outside the block below, so it stays in force for the quotes and for the bars until
  // render returns.
  SuspendedBatching suspended(*ctx);
  {
    // The inner block ends the canvas, and with it any clip left open by draw, before the bars are
    // drawn; a leftover clip could otherwise cut them off.
    D2DCanvas canvas(*ctx, *format);
    draw(canvas);
  }
  for (int bar : {0, 1, 2}) {
    const bool vertical = bar == 2;
    // The arrow's length along the bar: its height on the vertical bar, its width on the two
    // horizontal ones.
    const int arrow = pui::GetSystemMetrics(vertical ? pui::SM_CYVSCROLL : pui::SM_CXHSCROLL);
    (vertical ? vThumbRect : sides[bar].thumbRect) =
        drawScrollBar(ctx, barOf(bar), 0, 0, arrow, vertical, thumbOf(bar), barLook(bar), false);
  }
}

}  // namespace ui::controls
