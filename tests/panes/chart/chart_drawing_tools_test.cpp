// The chart's drawing tools: the favourites text, arming tools, placing a three-point shape press by
// press, the brush, the eraser, Esc, a press on a bar before 2000 that makes nothing, and a press that
// drags a volume profile by its edge or corner.

#include "chart_pane_fixture.h"

#include <filesystem>

#include "app/app_settings.h"
#include "app/json_files.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "panes/chart/chart_drawing_tools.h"
#include "chart/model/overlays/volume_profile_tool.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"

namespace chart_pane_test {
namespace {

using platform::gfx::PointF;

// The fixture tests send mouse and key messages to an open chart and read the outcome from the
// pointer state, the model's shape list and the saved state. A tool is armed first, then presses,
// moves and releases follow at points given as fractions of the price plot, so the chart must
// already show bars. The plain test covers the text form of the favourites, where a pair names a
// group of the tool table and a tool within it.
TEST(ChartDrawingTools, FavouritesTextKeepsOnlyToolsOfTheTable) {
  using Pairs = std::vector<std::pair<int32_t, int32_t>>;
  // 9:0 names a group past the eight, 3:12 a tool past the end of its group, and 5 has no second
  // number, so 1:0 alone remains.
  EXPECT_EQ(panes::chart::parseFavouriteTools("1:0,9:0,3:12,5"), (Pairs{{1, 0}}));
  // A bad part is skipped and does not end the parse: x:1, 2:-1 and the gap between two commas
  // drop out, and 4:4 after them is still taken.
  EXPECT_EQ(panes::chart::parseFavouriteTools("7:3,0:0,x:1,2:-1,,4:4"), (Pairs{{7, 3}, {0, 0}, {4, 4}}));
  EXPECT_EQ(panes::chart::parseFavouriteTools(""), Pairs{});
  EXPECT_EQ(panes::chart::favouriteToolsText({{1, 0}, {6, 3}}), "1:0,6:3");
  const auto& table = panes::chart::drawingToolTable();
  ASSERT_EQ(table.size(), 8u);
  EXPECT_EQ(table[1][9].kind, panes::chart::kBrushKind);
  EXPECT_EQ(table[3][3].kind, 0) << "ZigZag量分布 has no shape";
}

// Bars stand 60 seconds apart, starting at the Unix time first. The price c climbs from 3500 to
// 3516 in nine steps and starts over, so bar 10 has 3502 again. updateRange comes after the last
// setBar and covers indexes 0 to n - 1.
std::unique_ptr<tillerbay::ZROHLCDataSerial> barsFrom(int32_t first, int32_t n) {
  auto s = std::make_unique<tillerbay::ZROHLCDataSerial>("rb2410", 6, n);
  for (int32_t i = 0; i < n; ++i) {
    const double c = 3500 + (i % 9) * 2;
    s->setBar(i, first + i * 60, c, c + 3, c - 3, c, 100 + i);
  }
  s->updateRange(0, n - 1);
  return s;
}

class ChartDrawingToolsTest : public ChartPaneTest {
 protected:
  void SetUp() override {
    ChartPaneTest::SetUp();
    // The setting outlives a test, so its text is kept here and put back in TearDown.
    savedFavourites_ = appSettings().drawToolFavorites;
  }
  void TearDown() override {
    appSettings().drawToolFavorites = savedFavourites_;
    // Toggling a favourite writes this file below the working directory, and it must not reach the
    // next test. For a test that wrote none, remove just returns false.
    std::filesystem::remove(std::filesystem::current_path() / "conf" / "draw_tool_favorites.json");
    ChartPaneTest::TearDown();
  }
  CDockingContractChartWnd* chartWithBars(int paneId, int32_t firstBar) {
    // The series is a temporary that lives until openChartOver has returned.
    return openChartOver(paneId, *barsFrom(firstBar, 60));
  }
  // A point of the price plot's data area, as fractions of its width and height.
  static POINT inPlot(CDockingContractChartWnd* p, float fx, float fy) {
    // Needs a plot with at least one subplot. With edges at 60 and 860, fx 0.5 gives x 460; the
    // cast cuts off any fraction.
    const auto& r = p->chartView()->plot->subplots.front()->dataRect;
    return POINT{static_cast<int>(r.left + (r.right - r.left) * fx), static_cast<int>(r.top + (r.bottom - r.top) * fy)};
  }
  static void press(CDockingContractChartWnd* p, POINT at) {
    SendMessage(p->hwnd(), WM_LBUTTONDOWN, platform::ui::MK_LBUTTON, MAKELPARAM(at.x, at.y));
  }
  // The left button is reported as held, as in a drag. A move with the button up has to be sent
  // separately.
  static void move(CDockingContractChartWnd* p, POINT at) {
    SendMessage(p->hwnd(), WM_MOUSEMOVE, platform::ui::MK_LBUTTON, MAKELPARAM(at.x, at.y));
  }
  static void release(CDockingContractChartWnd* p, POINT at) {
    // The key state is 0 because the button is no longer down when the release arrives.
    SendMessage(p->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  }
  Json::Value saved(CDockingContractChartWnd* p) {
    return p->readStateSection("chart")["overlaysByContract"][p->chartModel()->shownContract()->displayKey()];
  }

 private:
  std::string savedFavourites_;
};

TEST_F(ChartDrawingToolsTest, FavouritesAreToggledSavedAndArmTheirTool) {
  CDockingContractChartWnd* p = chartWithBars(4701, 1719795600);
  ASSERT_NE(p, nullptr);
  appSettings().drawToolFavorites = "1:0,9:0,3:12,5";
  // The toggle parses the old text, adds 6:3 and writes back the pairs it understood, so 9:0, 3:12
  // and 5 vanish from the setting too.
  panes::chart::toggleFavouriteTool(*p, 6, 3);
  EXPECT_EQ(appSettings().drawToolFavorites, "1:0,6:3");
  const Json::Value file = readJsonFile(std::filesystem::current_path() / "conf" / "draw_tool_favorites.json");
  EXPECT_EQ(file["draw_tool_favorites"].asString(), "1:0,6:3");
  EXPECT_EQ(p->chartView()->extraToolIcons, (std::vector<std::string>{"line_trend", "arrow_mark_up"}));
  panes::chart::toggleFavouriteTool(*p, 6, 3);
  EXPECT_EQ(appSettings().drawToolFavorites, "1:0") << "no trailing comma";
  // The index is a place in the favourites, not in the tool table: 0 is the pair 1:0, whose shape
  // kind is 2.
  panes::chart::armFavouriteTool(*p, 0);
  EXPECT_EQ(p->pointer.currentDrawingTool, 2);
  EXPECT_TRUE(p->pointer.drawingToolArmed);
  panes::chart::armDrawingTool(*p, 3, 3);  // "ZigZag量分布"
  EXPECT_EQ(p->pointer.currentDrawingTool, 2) << "a tool without a shape is not armed";
  panes::chart::armDrawingTool(*p, 0, 3);  // the eraser
  // The eraser and the shape tools exclude each other, so choosing the eraser clears the kind and
  // the armed flag.
  EXPECT_TRUE(p->pointer.eraserMode);
  EXPECT_EQ(p->pointer.currentDrawingTool, 0);
  EXPECT_FALSE(p->pointer.drawingToolArmed);
  panes::chart::armDrawingTool(*p, 0, 1);  // the cross
  EXPECT_FALSE(p->pointer.eraserMode);
  EXPECT_TRUE(p->chartModel()->crosshairVisible);
  closeChart(p);
}

TEST_F(ChartDrawingToolsTest, ThreePointShapeBrushEraserAndEsc) {
  CDockingContractChartWnd* p = chartWithBars(4702, 1719795600);
  ASSERT_NE(p, nullptr);
  auto& shapes = p->chartModel()->overlayList.shapes;
  // A triangle: each press fixes a point; the pointer moves the point being placed.
  panes::chart::armDrawingTool(*p, 2, 0);
  press(p, inPlot(p, 0.2f, 0.5f));
  ASSERT_TRUE(p->pointer.shapeInProgress);
  ASSERT_EQ(shapes.size(), 1u);
  const int anchors = shapes[0]->anchorCount();
  EXPECT_EQ(anchors, 3);
  // One press already puts the point after it into the list, so index 1 can be read before a
  // second press.
  const double before = shapes[0]->pointsList[1].x;
  move(p, inPlot(p, 0.5f, 0.2f));
  EXPECT_GT(shapes[0]->pointsList[1].x, before) << "the point being placed follows the pointer";
  EXPECT_EQ(static_cast<int>(shapes[0]->pointsList.size()), anchors) << "the third point follows the first two";
  // Presses go on until the shape reports itself finished, four at most. Their x runs 0.4, 0.5,
  // 0.6, 0.7, so no two fall on the same place.
  for (int i = 0; i < 4 && p->pointer.shapeInProgress; ++i) press(p, inPlot(p, 0.4f + 0.1f * i, 0.3f));
  EXPECT_FALSE(p->pointer.shapeInProgress);
  EXPECT_GE(static_cast<int>(shapes[0]->pointsList.size()), anchors - 1);
  // Finishing a shape gives up the tool and saves the drawing without a further command.
  EXPECT_EQ(p->pointer.currentDrawingTool, 0);
  EXPECT_EQ(saved(p).size(), 1u);

  // Esc drops a half-drawn shape; a second Esc changes nothing more.
  panes::chart::armDrawingTool(*p, 2, 0);
  press(p, inPlot(p, 0.3f, 0.6f));
  ASSERT_EQ(shapes.size(), 2u);
  SendMessage(p->hwnd(), WM_KEYDOWN, platform::ui::VK_ESCAPE, 0);
  // The triangle finished earlier stays at index 0; Esc removes the one just begun.
  EXPECT_EQ(shapes.size(), 1u);
  EXPECT_FALSE(p->pointer.shapeInProgress);
  SendMessage(p->hwnd(), WM_KEYDOWN, platform::ui::VK_ESCAPE, 0);
  EXPECT_EQ(shapes.size(), 1u);

  // The brush: pointer moves add points, the release finishes it.
  panes::chart::armDrawingTool(*p, 1, 9);
  press(p, inPlot(p, 0.1f, 0.8f));
  // Ten steps of 0.05 to the right and 0.04 up end at 0.6 and 0.4, where the button is released.
  // The check below asks for three points or more, not for one per move.
  for (int i = 1; i <= 10; ++i) move(p, inPlot(p, 0.1f + 0.05f * i, 0.8f - 0.04f * i));
  release(p, inPlot(p, 0.6f, 0.4f));
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_GE(shapes[1]->pointsList.size(), 3u);
  EXPECT_FALSE(p->pointer.shapeInProgress);
  EXPECT_EQ(saved(p).size(), 2u);

  // The eraser takes the drawing under the pointer, but not a locked one.
  panes::chart::armDrawingTool(*p, 0, 3);
  shapes[0]->isLocked = true;
  for (int index : {0, 1}) {
    // The hover names the drawing to erase and is set anew before both presses. Shape 0 is locked
    // and stays, so shape 1 is still at index 1 for the second press.
    p->pointer.hoverKind = panes::chart::kHoverOverlayShape;
    p->pointer.hoverIndex = index;
    press(p, inPlot(p, 0.9f, 0.9f));
  }
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_TRUE(shapes[0]->isLocked);
  EXPECT_EQ(saved(p).size(), 1u);
  closeChart(p);
}

TEST_F(ChartDrawingToolsTest, PressOnABarBefore2000MakesNothingAndKeepsTheToolChosen) {
  // The year 2000 began at 946684800 in UTC, 684800 seconds after the first bar. Sixty bars span
  // 3540 seconds, so they all lie before it.
  CDockingContractChartWnd* p = chartWithBars(4703, 946000000);  // December 1999
  ASSERT_NE(p, nullptr);
  panes::chart::armDrawingTool(*p, 1, 0);
  press(p, inPlot(p, 0.5f, 0.5f));
  EXPECT_TRUE(p->chartModel()->overlayList.shapes.empty());
  // A press that makes nothing still disarms the tool but leaves its kind in place, so the two
  // fields have to be read separately.
  EXPECT_EQ(p->pointer.currentDrawingTool, 2);
  EXPECT_FALSE(p->pointer.drawingToolArmed);
  closeChart(p);
}


TEST_F(ChartDrawingToolsTest, APressOnAVolumeProfilesEdgeOrCornerDragsItWithoutAHoverBefore) {
  // Where the press lands on the drawn box, how far the drag goes, and which anchors must follow.
  enum class Grip { TopEdge, BottomRightCorner };
  for (const Grip grip : {Grip::TopEdge, Grip::BottomRightCorner}) {
    SCOPED_TRACE(static_cast<int>(grip));
    // The second grip gets pane id 4705 and a new chart, so its drag does not start from the shape
    // the first one moved.
    CDockingContractChartWnd* p = chartWithBars(4704 + static_cast<int>(grip), 1719795600);
    ASSERT_NE(p, nullptr);
    auto& shapes = p->chartModel()->overlayList.shapes;
    panes::chart::armDrawingTool(*p, 3, 0);  // "成交量分布"
    press(p, inPlot(p, 0.3f, 0.5f));
    // The button is up here: the pointer carries the second point without dragging, and the next
    // press fixes it.
    SendMessage(p->hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(inPlot(p, 0.6f, 0.8f).x, inPlot(p, 0.6f, 0.8f).y));
    press(p, inPlot(p, 0.6f, 0.8f));
    release(p, inPlot(p, 0.6f, 0.8f));
    ASSERT_EQ(shapes.size(), 1u);
    ASSERT_FALSE(p->pointer.shapeInProgress);
    // A reference, so the values read after the forced frame below are those of the latest
    // drawing.
    const auto& box = static_cast<const tillerbay::ZROverlayShapeVolumeProfile&>(*shapes[0]).profileBox;
    const uint64_t frames = p->composedFrames();
    platform::ui::InvalidateRect(p->hwnd(), nullptr, false);
    ASSERT_TRUE(PumpUntil([&] { return p->composedFrames() > frames; }, 30000));
    // With more than 40 pixels between the sides, the middle of the top edge lies over 20 pixels
    // from both corners and cannot be taken for one.
    ASSERT_LT(box[0] + 40, box[2]);
    // The pointer never hovered the box: the press itself finds it.
    ASSERT_EQ(p->pointer.hoverKind, panes::chart::kHoverNothing);
    // The box holds left, top, right and bottom. The points lie slightly inside it, 1 pixel below
    // the top edge or 3 pixels in from the corner.
    const POINT at = grip == Grip::TopEdge ? POINT{(box[0] + box[2]) / 2, box[1] + 1} : POINT{box[2] - 3, box[3] - 3};
    const std::vector<tillerbay::OverlayPoint> before = shapes[0]->pointsList;
    const int32_t begin = p->chartModel()->dataSerialBegin;
    press(p, at);
    // Eight moves of 6 pixels add up to the 48 of the release. y does not change, so the anchors
    // are compared by x.
    for (int i = 1; i <= 8; ++i) move(p, POINT{at.x + 6 * i, at.y});
    release(p, POINT{at.x + 48, at.y});
    const auto& after = shapes[0]->pointsList;
    EXPECT_EQ(after[0].x > before[0].x, grip == Grip::TopEdge) << "the edge moves the box, the corner only its own";
    EXPECT_GT(after[1].x, before[1].x);
    EXPECT_EQ(p->chartModel()->dataSerialBegin, begin) << "the drag moved the drawing, not the chart";
    EXPECT_EQ(saved(p)[0]["pointsList"][1]["x"].asDouble(), after[1].x) << "kept at the release";
    closeChart(p);
  }
}

}  // namespace
}  // namespace chart_pane_test
