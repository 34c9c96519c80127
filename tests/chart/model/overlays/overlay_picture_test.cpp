// One drawing of every tool family on the fixture's plot, selected ones with their handles, against
// its kept picture.

#include "chart/model/overlays/vwap_tool.h"
#include "overlay_fixture.h"

namespace overlay_test {
namespace {

using namespace tillerbay;

// Puts shapes from many factory codes into one list, lets the VWAP and volume profile tools work
// on the model's bars first, then renders the list in a single frame and compares it with a stored
// image. PlotFixture supplies the bars and axes, DrawingTest the context and the back buffer.
class OverlayShapePicture : public DrawingTest {};

TEST_F(OverlayShapePicture, EveryToolFamilyDrawsAsKept) {
  PlotFixture f;
  std::vector<std::unique_ptr<ZROverlayShape>> shapes;
  // The reference returned is to the heap object, not to the vector's slot, so box, vwap and
  // profile stay valid while later calls grow the vector. The code must be one the factory knows,
  // as the new shape is dereferenced at once.
  const auto add = [&](int32_t code, std::vector<std::pair<int, double>> anchors) -> ZROverlayShape& {
    shapes.push_back(f.make(code, std::move(anchors)));
    shapes.back()->lineColor = 0x00FFFF;
    shapes.back()->lineType = 1;
    return *shapes.back();
  };
  add(2, {{2, 260}, {12, 280}}).showEndArrow = true;
  add(13, {{0, 240}}).lineType = 0;
  ZROverlayShape& box = add(17, {{14, 290}, {20, 250}});
  box.shapeText = "box";
  box.editState = 1;
  add(18, {{22, 290}, {30, 255}}).fillAlpha = 40;
  add(20, {{31, 280}, {38, 290}, {31, 260}}).showMidLine = true;
  add(23, {{2, 220}});
  add(26, {{4, 220}});
  add(28, {{10, 220}}).shapeText = "note";
  add(29, {{16, 215}, {22, 228}});
  add(30, {{28, 220}});
  add(31, {{2, 120}, {12, 190}});
  add(34, {{14, 130}, {17, 170}, {20, 150}, {24, 195}, {27, 175}, {31, 205}});
  ZROverlayShape& vwap = add(11, {{3, 0}, {39, 0}});
  vwap.lineType = 0;
  static_cast<ZROverlayShapeVWAP&>(vwap).showBand = {true, false, false};
  vwap.onPointChanged(&f.model);
  ZROverlayShape& profile = add(39, {{30, 0}, {39, 0}});
  profile.onPointChanged(&f.model);
  profile.refreshData(ctx.get(), kArea, f.plot.get(), nullptr);
  const auto image = frame([&](D3DWindowContext* c) {
    // List order is paint order: where two drawings overlap, the later one lies on top.
    for (auto& s : shapes) s->render(c, kArea, f.plot.get());
  });
  // Text edges vary a little between font builds.
  expectMatchesReference(image, "overlay_tools", 24, 400);
}

}  // namespace
}  // namespace overlay_test
