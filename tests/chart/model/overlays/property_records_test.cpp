// The drawing tools' property rows: which rows each tool gets, their limits and values, and how edited
// rows are written back (first row of an id, untouched text when its row is unchanged).

#include <string>

#include "chart/model/overlays/overlay_shape_factory.h"
#include "chart/model/overlays/volume_profile_tool.h"
#include "chart/model/overlays/vwap_tool.h"
#include "core/code_page.h"
#include "ui/controls/popups/property_grid_item.h"
#include "overlay_fixture.h"

namespace overlay_test {
namespace {

using namespace tillerbay;
using ui::controls::PropertyGridItem;

// Turns a drawing's fields into property rows, edits the rows as the grid would and writes them
// back, with no window involved. getProperties appends a snapshot of the fields, and
// applyProperties copies the rows back by id, each tool taking only the ids it owns. Rows do not
// follow the drawing afterwards, so the tests fetch new ones after each write. Row texts are in
// the system code page and the drawing's own text is UTF-8, hence the conversions.
std::vector<PropertyGridItem> rowsOf(const ZROverlayShape& s) {
  std::vector<PropertyGridItem> rows;
  s.getProperties(rows);
  return rows;
}

// Keeps the rows' order, so comparing the result checks the sequence as well as the set.
std::vector<int32_t> idsOf(const std::vector<PropertyGridItem>& rows) {
  std::vector<int32_t> ids;
  for (const PropertyGridItem& r : rows) ids.push_back(r.id);
  return ids;
}

// Gives the first row of the id, the same one applyProperties uses. The pointer goes into the
// vector and ends with the next push_back or erase. Most callers dereference it unchecked, so the
// id must be one the tool has.
PropertyGridItem* rowOf(std::vector<PropertyGridItem>& rows, int32_t id) {
  for (PropertyGridItem& r : rows)
    if (r.id == id) return &r;
  return nullptr;
}

// Tools narrow the default range where they need to: the line width stops at 5, a VWAP multiplier
// at 10.
TEST(PropertyRecords, AFreshRecordIsOpenWhiteAndRangedZeroToHundred) {
  const PropertyGridItem r(7, 2, "线宽");
  EXPECT_EQ(r.id, 7);
  EXPECT_EQ(r.kind, 2);
  EXPECT_EQ(r.minValue, 0);
  EXPECT_EQ(r.maxValue, 100);
  EXPECT_EQ(r.color, 0xFFFFFFu);
  EXPECT_TRUE(r.expanded);
  EXPECT_TRUE(r.canMoveUp && r.canMoveDown);
}

TEST(PropertyRecords, EachToolGetsItsRowsInOrder) {
  const std::vector<int32_t> line = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
  // The extra rows sit between 10 and 11, so a row's position is not its id: row 12 is at index 11
  // for a line but at index 14 for a box.
  std::vector<int32_t> box = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 22, 23, 24, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
  std::vector<int32_t> marker = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 25, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
  const std::vector<int32_t> vwap = {1, 2, 3, 4, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 9};
  const std::vector<int32_t> profile = {20, 21};  // drawn in its own colours: only its drawing pass
  const struct {
    int32_t code;
    const std::vector<int32_t>& ids;
  } cases[] = {{2, line},     {17, box},   {20, box},     {22, box},     {23, marker}, {27, marker},
               {42, line},    {11, vwap},  {9, profile},  {39, profile}, {40, profile}};
  for (const auto& c : cases) EXPECT_EQ(idsOf(rowsOf(*createOverlayShape(c.code))), c.ids) << c.code;

  auto rect = createOverlayShape(17);
  rect->lineWidth = 4;
  rect->lineType = 2;
  rect->fillAlpha = 35;
  std::vector<PropertyGridItem> rows = rowsOf(*rect);
  EXPECT_STREQ(rowOf(rows, 2)->label, utf8ToAcp("线颜色"));
  EXPECT_EQ(rowOf(rows, 3)->intValue, 4);
  EXPECT_EQ(rowOf(rows, 3)->maxValue, 5);
  EXPECT_EQ(rowOf(rows, 4)->choiceIndex, 2);
  EXPECT_EQ(rowOf(rows, 4)->choices.size(), 3u);
  EXPECT_EQ(rowOf(rows, 23)->intValue, 35);
  EXPECT_TRUE(rowOf(rows, 12)->multiLine);
  // Two blank rows are there beforehand, and the box adds its 24.
  std::vector<PropertyGridItem> appended(2);
  rect->getProperties(appended);
  EXPECT_EQ(appended.size(), 26u) << "rows are appended, never cleared";
}

TEST(PropertyRecords, EditedRowsAreWrittenBackByTheirFirstRow) {
  auto line = createOverlayShape(2);
  line->shapeText = "趋势";
  std::vector<PropertyGridItem> rows = rowsOf(*line);
  rowOf(rows, 2)->color = 0x00FF00;
  rowOf(rows, 3)->intValue = 4;
  rowOf(rows, 21)->ticked = true;
  // A copy by value, taken before the push_back that may move the rows. If the last row of an id
  // won, the width would end as 1 and not 4.
  PropertyGridItem second = *rowOf(rows, 3);
  second.intValue = 1;
  rows.push_back(second);
  line->applyProperties(rows);
  EXPECT_EQ(line->lineColor, 0x00FF00);
  EXPECT_EQ(line->lineWidth, 4) << "the first row of an id counts";
  EXPECT_TRUE(line->isBehindChart);
  EXPECT_EQ(line->shapeText, "趋势");

  // A missing row and an empty row mean different things: the first leaves the field alone, the
  // second overwrites it.
  std::vector<PropertyGridItem> noText = rowsOf(*line);
  noText.erase(noText.begin() + 11);  // row 12
  line->applyProperties(noText);
  EXPECT_EQ(line->shapeText, "趋势") << "no text row: the text stays";
  rows = rowsOf(*line);
  rowOf(rows, 12)->setValue("");
  line->applyProperties(rows);
  EXPECT_EQ(line->shapeText, "") << "an empty text row clears it";
  rows = rowsOf(*line);
  rowOf(rows, 12)->setValue(utf8ToAcp("新的文字"));
  line->applyProperties(rows);
  EXPECT_EQ(line->shapeText, "新的文字");
}

TEST(PropertyRecords, ALongTextSurvivesAnotherEditAndIsCutOnlyWhenItsRowChanges) {
  auto text = createOverlayShape(5);
  std::string long300;
  for (int i = 0; i < 150; ++i) long300 += "价";  // 300 bytes in the system code page
  text->shapeText = long300;
  std::vector<PropertyGridItem> rows = rowsOf(*text);
  // Each character takes two bytes in this code page, so 127 of them make 254; the 128th would
  // need byte 256.
  const std::string shown = rowOf(rows, 12)->value;
  EXPECT_EQ(shown.size(), 254u) << "cut to 255 bytes on a character boundary";
  rowOf(rows, 2)->color = 0x0000FF;
  // The text row holds only the cut text. Writing it back unedited would lose 23 of the 150
  // characters on a mere colour change.
  text->applyProperties(rows);
  EXPECT_EQ(text->shapeText, long300) << "a colour edit leaves the text whole";
  EXPECT_EQ(text->lineColor, 0x0000FF);
  rows = rowsOf(*text);
  // 254 bytes plus one are exactly 255, so the x still fits. The drawing then holds 127 characters
  // of three UTF-8 bytes and the x, 382 bytes against 450 before.
  rowOf(rows, 12)->setValue(shown + "x");
  text->applyProperties(rows);
  EXPECT_LT(text->shapeText.size(), long300.size()) << "an edited row replaces the text";
  EXPECT_EQ(text->shapeText.back(), 'x');
}

TEST(PropertyRecords, TheVwapToolWritesOnlyItsLineAndBandFields) {
  ZROverlayShapeVWAP v;
  v.shapeText = "keep";
  std::vector<PropertyGridItem> rows = rowsOf(v);
  EXPECT_EQ(rowOf(rows, 28)->maxValue, 10);
  EXPECT_STREQ(rowOf(rows, 28)->label, utf8ToAcp("  倍数"));
  // Each band has three rows: tick box 27 + 3i, multiplier 28 + 3i and colour 29 + 3i. So 30 and
  // 31 belong to band 1 and 35 to band 2; row 37 is the fill's opacity for the bands.
  rowOf(rows, 30)->ticked = true;
  rowOf(rows, 31)->intValue = 6;
  rowOf(rows, 35)->color = 0x010203;
  rowOf(rows, 37)->intValue = 80;
  // Rows 12 and 23 are not among this tool's ids. They are added by hand to show that foreign rows
  // are ignored: the text stays "keep" and the plain fill keeps its 20.
  PropertyGridItem textRow(12, 5, "x");
  textRow.setValue("changed");
  rows.push_back(textRow);
  PropertyGridItem fillRow(23, 2, "x");
  fillRow.intValue = 99;
  rows.push_back(fillRow);
  v.applyProperties(rows);
  EXPECT_TRUE(v.showBand[1]);
  EXPECT_EQ(v.bandMult[1], 6);
  EXPECT_EQ(v.bandColor[2], 0x010203);
  EXPECT_EQ(v.bandFillAlpha, 80);
  EXPECT_EQ(v.shapeText, "keep");
  EXPECT_EQ(v.fillAlpha, 20);
}


TEST(PropertyRecords, TheVolumeProfileWritesOnlyItsDrawingPass) {
  ZROverlayShapeVolumeProfile profile(39);
  // Taken before the edit, so the check below needs no fixed default colour.
  const int32_t colour = profile.lineColor;
  // A line's rows, all edited, handed to the profile: only the drawing pass is its own.
  auto line = createOverlayShape(2);
  std::vector<PropertyGridItem> rows = rowsOf(*line);
  rowOf(rows, 2)->color = 0x010203;
  rowOf(rows, 3)->intValue = 5;
  rowOf(rows, 5)->ticked = true;
  rowOf(rows, 12)->setValue("x");
  rowOf(rows, 21)->ticked = true;
  // Of the line's 21 rows the profile shares ids 20 and 21, and only 21 was changed; the colour,
  // width, arrow and text edits must not reach it.
  profile.applyProperties(rows);
  EXPECT_TRUE(profile.isBehindChart);
  EXPECT_EQ(profile.lineColor, colour);
  EXPECT_EQ(profile.lineWidth, 1);
  EXPECT_FALSE(profile.showStartArrow);
  EXPECT_EQ(profile.shapeText, "");
  // Fetched after the write, so the ticked row 21 proves that the field feeds the row as well.
  std::vector<PropertyGridItem> own = rowsOf(profile);
  ASSERT_EQ(own.size(), 2u);
  EXPECT_STREQ(own[0].label, utf8ToAcp("显示"));
  EXPECT_TRUE(own[1].ticked) << "the row shows the field";
}

}  // namespace
}  // namespace overlay_test
