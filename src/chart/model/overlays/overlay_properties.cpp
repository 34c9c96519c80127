// The style rows of the drawing tools in a property grid, and the edited rows written back by id.

#include <string>
#include <vector>

#include "chart/model/overlays/overlay_shape.h"
#include "chart/model/overlays/volume_profile_tool.h"
#include "chart/model/overlays/vwap_tool.h"
#include "core/code_page.h"
#include "core/text_util.h"
#include "ui/controls/popups/property_grid_item.h"

namespace tillerbay {

namespace {

using ui::controls::PropertyGridItem;
using ui::controls::PropertyKind;

// Longest drawing text taken from the grid, counted in bytes of UTF-8.
constexpr size_t kShapeTextBytes = 768;

// Row labels are in the system code page.
PropertyGridItem row(int32_t id, int32_t kind, const char* utf8Label) {
  return PropertyGridItem(id, kind, utf8ToAcp(utf8Label));
}

// Each converted label is copied into its own string before the next one is converted.
std::vector<std::string> acpChoices(std::initializer_list<const char*> utf8) {
  std::vector<std::string> out;
  for (const char* c : utf8) out.emplace_back(utf8ToAcp(c));
  return out;
}

// Drawings hold colours signed and rows hold them unsigned; takeColour casts back, so the bits
// survive the round trip.
void addColour(std::vector<PropertyGridItem>& rows, int32_t id, const char* label, int32_t colour) {
  PropertyGridItem r = row(id, PropertyKind::Color, label);
  r.color = static_cast<platform::ui::COLORREF>(colour);
  rows.push_back(std::move(r));
}

void addInt(std::vector<PropertyGridItem>& rows, int32_t id, const char* label, int32_t value, int32_t lo, int32_t hi) {
  PropertyGridItem r = row(id, PropertyKind::Int, label);
  r.intValue = value;
  r.minValue = lo;
  r.maxValue = hi;
  rows.push_back(std::move(r));
}

void addBool(std::vector<PropertyGridItem>& rows, int32_t id, const char* label, bool value) {
  PropertyGridItem r = row(id, PropertyKind::Bool, label);
  r.ticked = value;
  rows.push_back(std::move(r));
}

// `index` is the position in `choices` and takeChoice stores it unchanged in the drawing.
// Reordering a list would therefore change what existing drawings mean.
void addChoice(std::vector<PropertyGridItem>& rows, int32_t id, const char* label, int32_t index,
               std::initializer_list<const char*> choices) {
  PropertyGridItem r = row(id, PropertyKind::Choice, label);
  r.choiceIndex = index;
  r.choices = acpChoices(choices);
  rows.push_back(std::move(r));
}

// The text row's value for a drawing text: the system code page, cut to the row's 255 bytes.
std::string rowTextOf(const std::string& utf8) {
  // Goes through a row's own setValue, so the cut equals the one getProperties made.
  // applyProperties relies on that to recognise an unedited text.
  PropertyGridItem r;
  r.setValue(utf8ToAcpString(utf8));
  return r.value;
}

// Gives the first row with this id, or null. The pointer leads into `rows` and holds only while
// that vector is unchanged.
const PropertyGridItem* findRow(const std::vector<PropertyGridItem>& rows, int32_t id) {
  for (const PropertyGridItem& r : rows)
    if (r.id == id) return &r;
  return nullptr;
}

// A row that is absent leaves the field as it was. The other take functions follow the same rule,
// which lets applyProperties ask for rows that a given tool never showed.
void takeColour(const std::vector<PropertyGridItem>& rows, int32_t id, int32_t& field) {
  if (const PropertyGridItem* r = findRow(rows, id)) field = static_cast<int32_t>(r->color);
}
void takeInt(const std::vector<PropertyGridItem>& rows, int32_t id, int32_t& field) {
  if (const PropertyGridItem* r = findRow(rows, id)) field = r->intValue;
}
void takeChoice(const std::vector<PropertyGridItem>& rows, int32_t id, int32_t& field) {
  if (const PropertyGridItem* r = findRow(rows, id)) field = r->choiceIndex;
}
void takeBool(const std::vector<PropertyGridItem>& rows, int32_t id, bool& field) {
  if (const PropertyGridItem* r = findRow(rows, id)) field = r->ticked;
}

// Shared by the general drawings and the volume profile, so id 21 means the same in both.
void addDisplayRows(const ZROverlayShape& s, std::vector<PropertyGridItem>& rows) {
  rows.push_back(row(20, PropertyKind::Group, "显示"));
  addBool(rows, 21, "置于K线后", s.isBehindChart);
}

// Ids 2 to 4 are read back by both the general and the VWAP applyProperties; a change of id here
// has to be made in both.
void addLineRows(const ZROverlayShape& s, std::vector<PropertyGridItem>& rows) {
  rows.push_back(row(1, PropertyKind::Group, "可视化"));
  addColour(rows, 2, "线颜色", s.lineColor);
  addInt(rows, 3, "线宽", s.lineWidth, 1, 5);
  addChoice(rows, 4, "线型", s.lineType, {"实线", "虚线", "点线"});
}

}  // namespace

// The ids tie each row to its line in applyProperties; the order of the rows is only the order
// shown.
void ZROverlayShape::getProperties(std::vector<PropertyGridItem>& rows) const {
  addLineRows(*this, rows);
  addBool(rows, 5, "起点箭头", showStartArrow);
  addBool(rows, 6, "终点箭头", showEndArrow);
  addBool(rows, 7, "向左延长", isExtendLeft);
  addBool(rows, 8, "向右延长", isExtendRight);
  addBool(rows, 9, "价格标签", showPriceLabel);
  addBool(rows, 10, "中点标记", showMidMark);
  // Only the area tools, codes 17 to 22, get fill rows.
  if (shapeType >= 17 && shapeType <= 22) {
    addColour(rows, 22, "填充色", fillColor);
    addInt(rows, 23, "填充透明度%", fillAlpha, 0, 100);
    addBool(rows, 24, "中线", showMidLine);
  }
  if (shapeType >= 23 && shapeType <= 27) addInt(rows, 25, "标记大小", markerSize, 4, 40);
  rows.push_back(row(11, PropertyKind::Group, "文本"));
  PropertyGridItem text = row(12, PropertyKind::Text, "内容");
  text.multiLine = true;
  // Converts to the system code page, and the row may cut the result; the drawing's own text is
  // not touched.
  text.setValue(utf8ToAcpString(shapeText));
  rows.push_back(std::move(text));
  addColour(rows, 13, "文字颜色", textColor);
  addInt(rows, 14, "字号", textFontSize, 8, 32);
  addBool(rows, 15, "加粗", textBold);
  addBool(rows, 16, "斜体", textItalic);
  addChoice(rows, 17, "垂直位置", textVAlign, {"上方", "居中", "下方"});
  // The positions match drawTextOnLine, where 0 is the start of the line, 1 the middle and 2 the
  // end.
  addChoice(rows, 18, "水平位置", textHAlign, {"左侧", "居中", "右侧"});
  addColour(rows, 19, "标签背景色", backgroundColor);
  addDisplayRows(*this, rows);
}

// Reads every id any general drawing can have. For a trend line, code 2, rows 22 to 25 were never
// added, so its fill and marker fields keep their values.
void ZROverlayShape::applyProperties(const std::vector<PropertyGridItem>& rows) {
  takeColour(rows, 2, lineColor);
  takeInt(rows, 3, lineWidth);
  takeChoice(rows, 4, lineType);
  takeBool(rows, 5, showStartArrow);
  takeBool(rows, 6, showEndArrow);
  takeBool(rows, 7, isExtendLeft);
  takeBool(rows, 8, isExtendRight);
  takeBool(rows, 9, showPriceLabel);
  takeBool(rows, 10, showMidMark);
  takeColour(rows, 22, fillColor);
  takeInt(rows, 23, fillAlpha);
  takeBool(rows, 24, showMidLine);
  takeInt(rows, 25, markerSize);
  // The row holds the text cut to 255 bytes: an unchanged row keeps the longer text it came from.
  if (const PropertyGridItem* r = findRow(rows, 12); r != nullptr && std::string(r->value) != rowTextOf(shapeText)) {
    // A cleared row becomes an empty string directly, without a conversion.
    const std::string utf8 = r->value[0] != '\0' ? std::string(acpToUtf8(r->value)) : std::string();
    // The limit applies after conversion, since a character can take more bytes in UTF-8 than in
    // the code page.
    shapeText = utf8.substr(0, characterCutLength(utf8.data(), utf8.size(), kShapeTextBytes));
  }
  takeColour(rows, 13, textColor);
  takeInt(rows, 14, textFontSize);
  takeBool(rows, 15, textBold);
  takeBool(rows, 16, textItalic);
  takeChoice(rows, 17, textVAlign);
  takeChoice(rows, 18, textHAlign);
  takeColour(rows, 19, backgroundColor);
  takeBool(rows, 21, isBehindChart);
}

// Offers no text, arrow or display rows; the bands take their place.
void ZROverlayShapeVWAP::getProperties(std::vector<PropertyGridItem>& rows) const {
  addLineRows(*this, rows);
  rows.push_back(row(26, PropertyKind::Group, "标准差带"));
  static const char* const kBandNames[3] = {"带1", "带2", "带3"};
  for (size_t i = 0; i < 3; ++i) {
    // Three ids per band: 27 to 29, 30 to 32 and 33 to 35. A fourth band would run into id 36, the
    // band fill.
    const int32_t id = 27 + 3 * static_cast<int32_t>(i);
    addBool(rows, id, kBandNames[i], showBand[i]);
    addInt(rows, id + 1, "  倍数", bandMult[i], 1, 10);
    addColour(rows, id + 2, "  颜色", bandColor[i]);
  }
  addBool(rows, 36, "带内填充", bandFill);
  addInt(rows, 37, "填充透明度%", bandFillAlpha, 0, 100);
  addBool(rows, 9, "价格标签", showPriceLabel);
}

void ZROverlayShapeVWAP::applyProperties(const std::vector<PropertyGridItem>& rows) {
  takeColour(rows, 2, lineColor);
  takeInt(rows, 3, lineWidth);
  takeChoice(rows, 4, lineType);
  takeBool(rows, 9, showPriceLabel);
  for (size_t i = 0; i < 3; ++i) {
    // Has to stay the same formula as in getProperties, or one band's edits would land in another.
    const int32_t id = 27 + 3 * static_cast<int32_t>(i);
    takeBool(rows, id, showBand[i]);
    takeInt(rows, id + 1, bandMult[i]);
    takeColour(rows, id + 2, bandColor[i]);
  }
  takeBool(rows, 36, bandFill);
  takeInt(rows, 37, bandFillAlpha);
}

// Line, text and fill settings are not offered for this tool; only its place behind the chart can
// be edited.
void ZROverlayShapeVolumeProfile::getProperties(std::vector<PropertyGridItem>& rows) const { addDisplayRows(*this, rows); }

void ZROverlayShapeVolumeProfile::applyProperties(const std::vector<PropertyGridItem>& rows) {
  takeBool(rows, 21, isBehindChart);
}

}  // namespace tillerbay
