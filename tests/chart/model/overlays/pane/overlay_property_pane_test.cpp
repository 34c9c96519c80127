// The overlay property pane: the rows and callbacks it takes over, its caption, a drawing's colour,
// width and text changed through its grid (a long text surviving another edit), and its bottom
// buttons only with a close callback.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "chart/model/overlays/overlay_property_pane.h"
#include "chart/model/overlays/overlay_shape_factory.h"
#include "docking_fixture.h"
#include "platform/os/code_page.h"
#include "platform/ui/input.h"
#include "ui/controls/popups/property_grid_wnd.h"

namespace {

using namespace kestrune_docking_test;
using platform::os::utf8ToGbk;
using tillerbay::CDockingOverlayShapePropertyWnd;
using ui::controls::CPopupPropertyGridWnd;
using ui::controls::PropertyGridItem;

// Drives the property pane with mouse clicks at screen positions. Each test opens and floats the
// pane, hands it a drawing's rows with callbacks through showProperties, and then checks what
// reaches the drawing or the callbacks. Clicks take effect through the message loop, so clickRow
// waits both for the layout before a click and for the result after it. The callbacks capture the
// tests' locals by reference, so those locals must live as long as the pane can still call back.
class OverlayPropertyPaneTest : public WorkspaceTest {
 protected:
  // The base set-up runs first, and the pane type is registered before any open() asks for it. The
  // name built from the running test keeps the tests' workspaces apart; the temporary string lives
  // only until the call returns.
  void SetUp() override {
    WorkspaceTest::SetUp();
    tillerbay::registerOverlayPropertyPaneType();
    setUpWorkspace(("op_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).c_str(),
                   31800);
  }
  // Null if the pane could not be made, so callers check it first. The cast relies on the type
  // name passed to pane(). The floating window is 340 x 520, above the pane's 200 x 100 minimum.
  CDockingOverlayShapePropertyWnd* open() {
    auto* p = static_cast<CDockingOverlayShapePropertyWnd*>(pane(u"绘图对象属性", 5401, tillerbay::kOverlayPropertyPaneType));
    if (p != nullptr) floatPane(p, RECT{700, 100, 1040, 620}, true);
    return p;
  }
  // Clicks the value cell of a row (or its spin-up button) once the grid has laid the row out, and
  // waits until `done` holds.
  void clickRow(CPopupPropertyGridWnd* grid, int32_t id, const std::function<bool()>& done, bool spinUp = false) {
    // Looks the row up anew at each use: messages are pumped in between, and a pointer kept into
    // the rows would dangle if the grid replaced them.
    const auto target = [&]() -> const RECT* {
      for (const PropertyGridItem& r : grid->rows)
        if (r.id == id) return spinUp ? &r.spinUpRect : &r.valueRect;
      return nullptr;
    };
    // A fatal failure leaves only this helper; the calling test goes on.
    ASSERT_NE(target(), nullptr) << "no row " << id;
    // Until the grid has laid the row out its rectangle is empty, and the centre of an empty
    // rectangle is not on the row.
    ASSERT_TRUE(uit::PumpUntil([&] { return target()->right > target()->left; }, kWaitMs)) << "row " << id << " laid out";
    POINT p = centre(*target());
    // Row rectangles are in the grid's client coordinates, the click wants screen coordinates.
    ClientToScreen(grid->hwnd(), &p);
    uit::Click(1, p);
    EXPECT_TRUE(uit::PumpUntil(done, kWaitMs)) << "after a click on row " << id;
  }
  static constexpr int kWaitMs = 30000;
};

TEST_F(OverlayPropertyPaneTest, OverlayPropertyPaneTakesTheRowsAndCallbacksAndKeepsATitleUntilANewOne) {
  CDockingOverlayShapePropertyWnd* p = open();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->grid, nullptr);
  EXPECT_FALSE(p->saveInLayout());
  EXPECT_EQ(p->minFloatWidth(), 200);
  EXPECT_EQ(p->minFloatHeight(), 100);
  auto rect = tillerbay::createOverlayShape(17);
  std::vector<PropertyGridItem> rows;
  rect->getProperties(rows);
  int changes = 0;
  CDockingOverlayShapePropertyWnd::ChangeCallback change = [&changes](CPopupPropertyGridWnd*) { ++changes; };
  CDockingOverlayShapePropertyWnd::CloseCallback close;
  p->showProperties(utf8ToGbk("矩形属性").c_str(), rows, change, close);
  // showProperties empties the variable it is given, so a callback cannot be passed a second time.
  EXPECT_FALSE(change) << "the pane took the callback over";
  EXPECT_EQ(p->title(), u"矩形属性");
  // The 21 rows of a line plus the three box rows 22 to 24.
  EXPECT_EQ(p->grid->rows.size(), 24u);
  EXPECT_FALSE(p->grid->buttonsWhenEmbedded) << "no close callback: no bottom buttons";
  EXPECT_FALSE(p->grid->onButton);
  clickRow(p->grid, 24, [&] { return changes == 1; });  // the mid line check box
  // The cast gives both list entries one type; a bare nullptr would not compile here.
  for (const char* title : {"", static_cast<const char*>(nullptr)}) {
    CDockingOverlayShapePropertyWnd::ChangeCallback none;
    p->showProperties(title, rows, none, close);
    EXPECT_EQ(p->title(), u"矩形属性") << "an empty title leaves the caption";
  }
}

TEST_F(OverlayPropertyPaneTest, OverlayPropertyPaneEditsReachTheDrawingAndALongTextSurvives) {
  CDockingOverlayShapePropertyWnd* p = open();
  ASSERT_NE(p, nullptr);
  auto text = tillerbay::createOverlayShape(28);
  std::string long300;
  for (int i = 0; i < 150; ++i) long300 += "注";  // 300 bytes in the system code page
  text->shapeText = long300;
  std::vector<PropertyGridItem> rows;
  text->getProperties(rows);
  // The grid hands back every row, the shortened text row included, so applyProperties has to tell
  // an edited row from an untouched one.
  CDockingOverlayShapePropertyWnd::ChangeCallback change = [&](CPopupPropertyGridWnd* grid) {
    text->applyProperties(grid->rows);
  };
  CDockingOverlayShapePropertyWnd::CloseCallback close;
  p->showProperties(utf8ToGbk("注释属性").c_str(), rows, change, close);
  clickRow(p->grid, 15, [&] { return text->textBold; });
  EXPECT_EQ(text->shapeText, long300) << "another row's edit leaves the text whole";
  // The width starts at 1. Each click waits for its new value before the next one, and 4 stays
  // below the row's maximum of 5.
  for (int width = 2; width <= 4; ++width)  // the width one up at a time
    clickRow(p->grid, 3, [&] { return text->lineWidth == width; }, true);
  EXPECT_EQ(text->lineWidth, 4);
  EXPECT_EQ(text->shapeText, long300);
}

TEST_F(OverlayPropertyPaneTest, OverlayPropertyPaneWithACloseCallbackShowsButtonsAndClosesAfterCallingIt) {
  CDockingOverlayShapePropertyWnd* p = open();
  ASSERT_NE(p, nullptr);
  std::vector<PropertyGridItem> rows;
  tillerbay::createOverlayShape(2)->getProperties(rows);
  std::vector<int> codes;
  CDockingOverlayShapePropertyWnd::ChangeCallback change;
  CDockingOverlayShapePropertyWnd::CloseCallback close = [&codes](int code, CPopupPropertyGridWnd* grid) {
    codes.push_back(code);
    EXPECT_NE(grid, nullptr);
  };
  p->showProperties(utf8ToGbk("趋势线属性").c_str(), rows, change, close);
  EXPECT_FALSE(close);
  EXPECT_TRUE(p->grid->buttonsWhenEmbedded);
  EXPECT_FALSE(p->grid->showDeleteButton);
  // Read before finish, because p may be gone once messages are pumped; from then on only the id
  // is used.
  const uint64_t id = p->instanceId();
  p->grid->finish(1);
  // Checked without pumping: the callback runs inside finish, while the pane itself goes later
  // through the message loop.
  EXPECT_EQ(codes, std::vector<int>{1});
  EXPECT_TRUE(uit::PumpUntil([id] { return findPaneByInstanceId(id) == nullptr; }));
}

}  // namespace
