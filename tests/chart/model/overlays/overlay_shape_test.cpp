// The drawing base: the factories' tool table, the JSON form read back, the loader's rules for missing
// and badly typed members, the shared text formats and the segment proximity test.

#include <json/json.h>

#include <cmath>
#include <string>
#include <typeinfo>

#include "chart/model/overlays/annotation_tools.h"
#include "chart/model/overlays/area_tools.h"
#include "chart/model/overlays/line_tools.h"
#include "chart/model/overlays/overlay_geometry.h"
#include "chart/model/overlays/ratio_wave_tools.h"
#include "chart/model/overlays/volume_profile_tool.h"
#include "chart/model/overlays/vwap_tool.h"
#include "overlay_fixture.h"

namespace overlay_test {
namespace {

using namespace tillerbay;

// Follows a drawing from its tool code to a shape, from the shape to JSON and back, and from
// anchors to pixels and hits. The factory, JSON and geometry tests run without a graphics context;
// the text format test derives from DrawingTest because making a new format needs one.
// Hand-written JSON goes through parse first, which reports malformed text as a failure of its
// own, so a typing slip in a case is not mistaken for a loader result.
Json::Value parse(const std::string& text) {
  Json::Value v;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  // EXPECT and not ASSERT: the fatal macros return without a value, which does not compile in a
  // function that returns one.
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &v, &errors)) << errors;
  return v;
}

TEST(OverlayShapeFactory, EveryCodeMakesItsToolWithTheMenuSettings) {
  struct Case {
    int32_t code;
    // A type_info cannot be copied, so the case keeps a reference; the object typeid names lives
    // until the program ends.
    const std::type_info& type;
    int anchors;
    bool left, right, priceLabel;
    int32_t textColor;
    const char* text;
  };
  const Case cases[] = {
      {1, typeid(ZROverlayShapeRayLine), 2, true, true, false, 0x0000FF, ""},
      {2, typeid(ZROverlayShapeRayLine), 2, false, false, false, 0x0000FF, ""},
      {3, typeid(ZROverlayShapeRayLine), 2, false, false, false, 0x0000FF, ""},
      {4, typeid(ZROverlayShapeRayLine), 2, false, true, false, 0x0000FF, ""},
      {5, typeid(ZROverlayShapeText), 1, true, true, false, 0xFFFFFF, "文本"},
      {9, typeid(ZROverlayShapeVolumeProfile), 4, true, true, false, 0x0000FF, ""},
      {11, typeid(ZROverlayShapeVWAP), 2, true, true, false, 0x0000FF, ""},
      {13, typeid(ZROverlayShapeHVLine), 1, true, true, true, 0x0000FF, ""},
      {14, typeid(ZROverlayShapeHVLine), 1, true, true, true, 0x0000FF, ""},
      {15, typeid(ZROverlayShapeHVLine), 1, true, true, false, 0x0000FF, ""},
      {16, typeid(ZROverlayShapeHVLine), 1, true, true, true, 0x0000FF, ""},
      {17, typeid(ZROverlayShapeRect), 4, true, true, false, 0x0000FF, ""},
      {18, typeid(ZROverlayShapeEllipse), 4, true, true, false, 0x0000FF, ""},
      {19, typeid(ZROverlayShapeTriangle), 3, true, true, false, 0x0000FF, ""},
      {20, typeid(ZROverlayShapeChannel), 3, true, true, false, 0x0000FF, ""},
      {21, typeid(ZROverlayShapeRect), 2, true, true, false, 0x0000FF, ""},
      {22, typeid(ZROverlayShapeRect), 2, true, true, false, 0x0000FF, ""},
      {23, typeid(ZROverlayShapeMarker), 1, true, true, false, 0x0000FF, ""},
      {27, typeid(ZROverlayShapeMarker), 1, true, true, false, 0x0000FF, ""},
      {28, typeid(ZROverlayShapeText), 1, true, true, false, 0xFFFFFF, "注释"},
      {29, typeid(ZROverlayShapeCallout), 2, true, true, false, 0xFFFFFF, "标注"},
      {30, typeid(ZROverlayShapePriceLabel), 1, true, true, false, 0xFFFFFF, ""},
      {31, typeid(ZROverlayShapeFibonacci), 2, false, false, false, 0x0000FF, ""},
      {32, typeid(ZROverlayShapeFibonacci), 3, false, false, false, 0x0000FF, ""},
      {33, typeid(ZROverlayShapeFibonacci), 2, false, false, false, 0x0000FF, ""},
      {34, typeid(ZROverlayShapeElliott), 6, true, true, false, 0xFFFFFF, ""},
      {35, typeid(ZROverlayShapeElliott), 4, true, true, false, 0xFFFFFF, ""},
      {37, typeid(ZROverlayShapeElliott), 4, true, true, false, 0xFFFFFF, ""},
      {38, typeid(ZROverlayShapeElliott), 6, true, true, false, 0xFFFFFF, ""},
      {39, typeid(ZROverlayShapeVolumeProfile), 4, true, true, false, 0x0000FF, ""},
      {40, typeid(ZROverlayShapeVolumeProfile), 1, true, true, false, 0x0000FF, ""},
      {41, typeid(ZROverlayShapeTrendAngle), 2, false, false, false, 0x0000FF, ""},
      {42, typeid(ZROverlayShapeBrush), 2, true, true, false, 0x0000FF, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::unique_ptr<ZROverlayShape> s = createOverlayShape(c.code);
    // Fatal, because the checks below dereference the pointer.
    ASSERT_TRUE(s);
    // The pointer is dereferenced inside typeid so that the dynamic class is compared, not the
    // static base type.
    EXPECT_EQ(typeid(*s), c.type);
    EXPECT_EQ(s->shapeType, c.code);
    // The count is not the number of points a drawing must store: code 17 answers 4 here, while
    // the picture test builds its box from two points.
    EXPECT_EQ(s->anchorCount(), c.anchors);
    EXPECT_EQ(s->isExtendLeft, c.left);
    EXPECT_EQ(s->isExtendRight, c.right);
    EXPECT_EQ(s->showPriceLabel, c.priceLabel);
    EXPECT_EQ(s->textColor, c.textColor);
    EXPECT_EQ(s->shapeText, c.text);
    EXPECT_TRUE(s->isPersistent());
  }
  EXPECT_EQ(createOverlayShape(13)->priceTick, 1.0);
  EXPECT_EQ(createOverlayShape(13, 0.2)->priceTick, 0.2) << "made with the contract's tick";
  // The JSON object is empty, so the 0.5 can come only from the argument.
  EXPECT_EQ(createOverlayShapeFromJson(30, Json::Value(Json::objectValue), 0.5)->priceTick, 0.5);
  // 6, 7, 8, 10 and 12 are gaps inside the code range, the others lie outside it. Both ways of
  // making a shape answer null for them, so a caller reading a saved code has to check the
  // pointer.
  for (int32_t code : {0, 6, 7, 8, 10, 12, 43, 100, -1}) {
    EXPECT_FALSE(createOverlayShape(code)) << code;
    EXPECT_FALSE(createOverlayShapeFromJson(code, Json::Value(Json::objectValue))) << code;
  }
}

// The two JSON forms are compared, so a member that is written but not read back shows up only if
// its value differs from what the loader would put there anyway. That is why the fields get
// unusual values first. A new saved member needs such a value here too.
TEST(OverlayShapeJson, WhatIsWrittenIsReadBackWithTheSameKeysAndAnchors) {
  for (int32_t code = 1; code <= 42; ++code) {
    std::unique_ptr<ZROverlayShape> s = createOverlayShape(code);
    if (!s) continue;
    SCOPED_TRACE(code);
    // Three points for every tool, whatever its anchorCount: code 13 has one anchor, yet all three
    // must come back. Saving and loading do not trim the list.
    s->pointsList = {{barTime(3), 101.5}, {barTime(9), 99.25}, {barTime(12), 120}};
    // As a signed 32-bit number this is -1122868. Written unsigned it would be 4293844428, which
    // asInt refuses as out of range.
    s->lineColor = static_cast<int32_t>(0xFFEEDDCC);  // written as the signed value
    s->lineWidth = 3;
    s->lineType = 2;
    s->shapeText = "多行\n文本 \"quoted\"";
    // Flipped and not set, so that it differs from the factory's value for every code. For code 4
    // it becomes true, and it survives the loader only because toJson writes propVer.
    s->isExtendLeft = !s->isExtendLeft;
    s->fillAlpha = 55;
    s->markerSize = 17;
    s->textVAlign = 2;
    s->isLocked = true;
    // The cast gives null for a shape of another class, so the band fields are set only where they
    // exist.
    if (auto* vwap = dynamic_cast<ZROverlayShapeVWAP*>(s.get())) {
      vwap->showBand = {true, false, true};
      vwap->bandMult = {2, 4, 6};
      vwap->bandFillAlpha = 35;
    }
    const Json::Value saved = s->toJson();
    EXPECT_EQ(saved["propVer"].asInt(), 1);
    EXPECT_EQ(saved["lineColor"].asInt(), static_cast<int32_t>(0xFFEEDDCC));
    const std::vector<std::string> keys = saved.getMemberNames();
    // The code is taken from the saved form too, so a wrong shapeType would build another tool or
    // none.
    std::unique_ptr<ZROverlayShape> back = createOverlayShapeFromJson(saved["shapeType"].asInt(), saved);
    ASSERT_TRUE(back);
    // Equality of Json values covers names, types and nested points, so this one line compares the
    // whole record.
    EXPECT_EQ(back->toJson(), saved);
    EXPECT_EQ(back->pointsList.size(), 3u);
    EXPECT_EQ(back->pointsList[1].y, 99.25);
  }
  EXPECT_EQ(createOverlayShape(11)->toJson().getMemberNames().size(), createOverlayShape(1)->toJson().getMemberNames().size() + 11)
      << "the VWAP tool adds its nine band keys and the two fill keys";
}

// Missing members follow two rules. The plain ones drop to zero, empty or false even where the
// factory sets something else: code 1 is made extended both ways, yet an empty object loads it
// with both flags false. A missing textColor keeps the factory's colour, 0x0000FF for a line and
// 0xFFFFFF for a text. Moving a member from one rule to the other changes how older saved drawings
// look.
TEST(OverlayShapeJson, MissingMembersFollowTheLoadersRules) {
  struct Case {
    const char* name;
    int32_t code;
    const char* json;
    bool left, right;
    int32_t lineWidth, lineColor, textColor;
    size_t points;
  };
  const Case cases[] = {
      {"a ray saved without propVer is extended to the right only", 4,
       R"({"isExtendLeft": true, "isExtendRight": true, "lineWidth": 1, "lineColor": 255})", false, true, 1, 255,
       0x0000FF, 0},
      {"with propVer the stored flags stand", 4,
       R"({"propVer": 1, "isExtendLeft": true, "isExtendRight": true, "lineWidth": 1, "lineColor": 255})", true, true,
       1, 255, 0x0000FF, 0},
      {"the seven plain keys read as zero, empty or false", 1, R"({})", false, false, 0, 0, 0x0000FF, 0},
      {"a text keeps its factory colour", 5, R"({"lineWidth": 2})", false, false, 2, 0, 0xFFFFFF, 0},
      {"an Elliott wave keeps its white text", 34, R"({})", false, false, 0, 0, 0xFFFFFF, 0},
      {"a number stored as a double reads as an integer", 2, R"({"lineWidth": 3.0, "textColor": 65280.0})", false,
       false, 3, 0, 0x00FF00, 0},
      {"points keep their order, a missing coordinate is 0", 2,
       R"({"pointsList": [{"x": 1719795660, "y": 3501.5}, {"x": 1719795720}]})", false, false, 0, 0, 0x0000FF, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ZROverlayShape> s = createOverlayShapeFromJson(c.code, parse(c.json));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->shapeType, c.code);
    EXPECT_EQ(s->isExtendLeft, c.left);
    EXPECT_EQ(s->isExtendRight, c.right);
    EXPECT_EQ(s->lineWidth, c.lineWidth);
    EXPECT_EQ(s->lineColor, c.lineColor);
    EXPECT_EQ(s->textColor, c.textColor);
    // Fatal, since the points are indexed next.
    ASSERT_EQ(s->pointsList.size(), c.points);
    // Only the last case has points. Its second point has no y, which reads as 0 and does not drop
    // the point, so later anchors keep their index.
    if (c.points == 2) {
      EXPECT_EQ(s->pointsList[0].y, 3501.5);
      EXPECT_EQ(s->pointsList[1].x, 1719795720.0);
      EXPECT_EQ(s->pointsList[1].y, 0.0);
    }
  }
}

// A missing member reads as null, which converts to zero or false, but a string or an object where
// a number or flag belongs makes the JSON library throw. Even "3" is not converted to 3. The error
// leaves createOverlayShapeFromJson, so its caller has to catch it.
TEST(OverlayShapeJson, AMemberOfTheWrongTypeRaisesTheLibrarysError) {
  for (const char* json : {R"({"lineWidth": "3"})", R"({"textColor": "red"})", R"({"pointsList": [{"x": "t"}]})",
                           R"({"isHidden": {"a": 1}})"}) {
    SCOPED_TRACE(json);
    EXPECT_THROW(createOverlayShapeFromJson(2, parse(json)), Json::Exception);
  }
  // bandMult1 belongs to the VWAP tool, so this case has to go through code 11.
  EXPECT_THROW(createOverlayShapeFromJson(11, parse(R"({"bandMult1": "x"})")), Json::Exception);
}

// Along the segment the ends are excluded: {0, 0} and {100, 1} are not near, {99.9, 0} is. Across
// it the tolerance is included: 14 pixels off at a tolerance of 14 is near, 14.01 is not.
TEST(OverlayShapeGeometry, SegmentProximityIsStrictAlongAndInclusiveAcross) {
  const PointF a{0, 0}, b{100, 0};
  struct Case {
    PointF p;
    float tolerance;
    bool near;
  } cases[] = {
      {{50, 14}, 14, true},   {{50, -14}, 14, true},  {{50, 14.01f}, 14, false}, {{0, 0}, 14, false},
      {{100, 1}, 14, false},  {{-1, 0}, 14, false},   {{99.9f, 0}, 14, true},    {{50, 2}, 2, true},
      {{50, 2.5f}, 2, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isNearSegment(c.p, a, b, c.tolerance), c.near) << c.p.x << "," << c.p.y << " within " << c.tolerance;
  // With both ends at one place nothing lies strictly between them, so even the point itself
  // misses.
  EXPECT_FALSE(isNearSegment({5, 5}, {5, 5}, {5, 5}, 14)) << "a segment of no length is never near";
  EXPECT_TRUE(isNearSegment({10, 50}, {0, 0}, {0, 100}, 14)) << "vertical segments too";
}

TEST(OverlayShapeGeometry, AnchorsMapToTheirBarAndAnchorsAfterTheLastBarToTheLastBar) {
  PlotFixture f;
  auto marker = f.make(23, {{7, 150}});
  f.layOut(*marker);
  // pixelCache[0] is the marker's corner, half a size left of and above its anchor. Adding h gives
  // the anchor back: x 70 and y 150 for bar 7 at price 150.
  const float h = static_cast<ZROverlayShapeMarker&>(*marker).halfSize();
  EXPECT_FLOAT_EQ(marker->pixelCache[0].x + h, barX(7));
  EXPECT_FLOAT_EQ(marker->pixelCache[0].y + h, priceY(150));
  // Bar 7 starts 420 seconds after kT0 and bar 8 at 480, so 479 still belongs to bar 7 and x stays
  // 70 with no interpolation.
  marker->pointsList[0].x = barTime(7) + 59;  // inside the bar
  f.layOut(*marker);
  EXPECT_FLOAT_EQ(marker->pixelCache[0].x + h, barX(7));
  // This is the time bar 70 would have; the last bar is 39, so the anchor lands on x 390.
  marker->pointsList[0].x = barTime(kBars + 30);
  f.layOut(*marker);
  EXPECT_FLOAT_EQ(marker->pixelCache[0].x + h, barX(kBars - 1));
  // A saved time no bar can have maps nowhere and is never hit.
  for (double t : {1e300, -1e300}) {
    marker->pointsList[0].x = t;
    f.layOut(*marker);
    EXPECT_FALSE(marker->hitTest({0, 0}));
  }
}

// Adds nothing to DrawingTest but a suite name of its own.
class OverlayShapeDrawing : public DrawingTest {};

// Sizes are clamped to 8..32 before the lookup, and the clamped size, bold and italic together
// pick the format. So 50, 40 and 32 share one object, while 3 becomes 8. Callers compare and share
// raw pointers and must not change a format they get.
TEST_F(OverlayShapeDrawing, TextFormatsAreClampedAndSharedPerSizeAndStyle) {
  const platform::gfx::TextFormat* big = shapeTextFormat(ctx.get(), 50, false, false);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->GetFontSize(), 32);
  EXPECT_EQ(shapeTextFormat(ctx.get(), 32, false, false), big);
  // Works only because the first call above has already made the size 32 format; the order of
  // these lines matters.
  EXPECT_EQ(shapeTextFormat(nullptr, 40, false, false), big) << "a cached format needs no context";
  const platform::gfx::TextFormat* small = shapeTextFormat(ctx.get(), 3, true, true);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->GetFontSize(), 8);
  EXPECT_EQ(small->GetFontWeight(), 700);
  EXPECT_EQ(small->GetFontStyle(), platform::gfx::FontStyle::Italic);
  // Same size and weight without italic: were the style left out of the lookup, an upright text
  // would come out slanted.
  EXPECT_NE(shapeTextFormat(ctx.get(), 8, true, false), small);
  // Size 9 is within the limits and not made before in this test, so there is nothing to return.
  // It holds only while no one has put a size 9 italic format into the cache. Callers without a
  // context must expect null.
  EXPECT_EQ(shapeTextFormat(nullptr, 9, false, true), nullptr) << "nothing to make a new one with";
}

}  // namespace
}  // namespace overlay_test
