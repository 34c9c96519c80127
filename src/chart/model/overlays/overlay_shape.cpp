/*
 * Does the work the drawing tools share: converting anchors to pixels, caching them, picking
 * handles, placing text and reading or writing the JSON form. The anchor conversions read the
 * `plot` member, which the drawing list sets before each render, and the handle picks read only
 * pixelCache, so a pick sees the positions of the last cache update. The free functions at the end
 * serve the tools with arrow heads, shared text formats and alignment codes.
 */
#include "chart/model/overlays/overlay_shape.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/plot/crosshair_painter.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/series/bar_periods.h"
#include "chart/engine/series/zr_base_data_serial.h"
#include "chart/model/overlays/overlay_geometry.h"
#include "contract/value_helpers.h"

namespace tillerbay {

namespace {

// Stands for a pixel coordinate that could not be computed; ordered comparisons with it are false,
// so a test such as x < 0 does not catch it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kHandleHalf = 6.0f;

}  // namespace

ZROverlayShape::~ZROverlayShape() = default;

PointF ZROverlayShape::anchorToPixel(size_t i, const RectF& area) const {
  if (i >= pointsList.size() || plot == nullptr || !plot->dateAxis || !plot->valueAxis) return {kNaN, kNaN};
  // The negated range test that follows also rejects NaN, and it has to come before the cast to
  // int64_t, which is undefined for a value out of range.
  const OverlayPoint& a = pointsList[i];
  // A time no bar can have (a saved drawing's, say) maps nowhere.
  if (!(std::fabs(a.x) < 9.0e15)) return {kNaN, kNaN};
  const int32_t barTime = barTimeOf(static_cast<int64_t>(std::trunc(a.x)), periodType);
  float x = plot->dateAxis->timeToPixel(barTime, area);
  const ZRBaseDataSerial* s = plot->dateAxis->series;
  // A negative x means the axis gave no position inside the area. It is replaced by the last bar's
  // x only when the anchor's bar is later than that bar, as with a drawing reaching past the data;
  // for an earlier time the negative x is returned as it is.
  if (x < 0 && s != nullptr && s->count() > 0) {
    const int32_t lastTime = s->timeAt(s->count() - 1);
    if (lastTime < barTime) x = plot->dateAxis->timeToPixel(lastTime, area);
  }
  const float y = plot->valueAxis->valueToPixel(a.y, area, plot->valueEdge);
  return {x, y};
}

// With fewer than two anchors the cache keeps its former contents. The argument order matters: the
// ray starts at the second argument and runs through the third, so entry 2 lies beyond anchor 0
// and entry 3 beyond anchor 1.
void ZROverlayShape::updateLinePixelCache(const RectF& area) {
  if (pointsList.size() < 2) return;
  const PointF p0 = anchorToPixel(0, area), p1 = anchorToPixel(1, area);
  pixelCache[0] = p0;
  pixelCache[1] = p1;
  pixelCache[2] = chart::engine::rayExitPointOnRect(area, p1, p0);
  pixelCache[3] = chart::engine::rayExitPointOnRect(area, p0, p1);
}

void ZROverlayShape::drawHandleSquare(D3DWindowContext* ctx, PointF p) const {
  chart::engine::d2dDrawRect(ctx, RectF{p.x - kHandleHalf, p.y - kHandleHalf, p.x + kHandleHalf, p.y + kHandleHalf}, 1,
                             true, 1, colourOf(endPointColor), colourOf(endPointColor));
}

void ZROverlayShape::drawAnchorHandles(D3DWindowContext* ctx, const RectF& area) const {
  if (editState != 1 && editState != 2) return;
  for (size_t i = 0; i < pointsList.size(); ++i) drawHandleSquare(ctx, anchorToPixel(i, area));
}

const platform::gfx::TextFormat* ZROverlayShape::textFormat(D3DWindowContext* ctx) const {
  // A null format can come from a missing text factory or a failed creation; the context's body
  // format then takes its place. Without a context the result may still be null.
  const platform::gfx::TextFormat* f = shapeTextFormat(ctx, textFontSize, textBold, textItalic);
  if (f == nullptr && ctx != nullptr) f = ctx->bodyFormat.get();
  return f;
}

void ZROverlayShape::drawBoxText(D3DWindowContext* ctx, float left, float top, float right, float bottom) const {
  if (shapeText.empty()) return;
  const float x = textHAlign == 0 ? left : textHAlign == 2 ? right : (left + right) / 2;
  const float y = textVAlign == 0 ? top : textVAlign == 2 ? bottom : (top + bottom) / 2;
  // The text hangs inward from the edge it is aligned to: at the top edge the code is 1 (below the
  // point), at the bottom edge -1. These signs are the reverse of primitiveVAlignAtPoint, which
  // places text outside its point.
  const int v = textVAlign == 0 ? 1 : textVAlign == 2 ? -1 : 0;
  chart::engine::d2dDrawTextAt(ctx, shapeText.c_str(), {x, y}, colourOf(textColor), textFormat(ctx),
                               primitiveHAlign(textHAlign), v, 0);
}

bool ZROverlayShape::pickBoxCorner(PointF p) {
  const PointF a = pixelCache[0], b = pixelCache[1];
  // The order is a contract with OverlayShapeList::dragOverlay: 0 and 1 are the anchors
  // themselves, 2 takes anchor 1's time and anchor 0's price, 3 the reverse. When corners overlap
  // in a small box, the lowest index wins. Without a match the edit state is left as it was.
  const PointF corners[4] = {a, b, {b.x, a.y}, {a.x, b.y}};
  for (int k = 0; k < 4; ++k) {
    if (!withinReach(p, corners[k], kOverlayHitTolerance)) continue;
    activeHandlePixel = corners[k];
    editState = 2;
    activeHandle = k;
    return true;
  }
  return false;
}

void ZROverlayShape::pickCachedHandle(PointF p, int count) {
  // The second bound keeps a count above the five cache entries from reading past the array.
  for (int k = 0; k < count && k < static_cast<int>(pixelCache.size()); ++k) {
    if (!withinReach(p, pixelCache[static_cast<size_t>(k)], kOverlayHitTolerance)) continue;
    editState = 2;
    activeHandle = k;
    activeHandlePixel = pixelCache[static_cast<size_t>(k)];
    return;
  }
  // activeHandle is not written here; the list's hit test has set it to -1 before it calls
  // pickHandle.
  editState = 1;
}

std::string ZROverlayShape::formatPrice(double price) const {
  char format[16];
  // The format is chosen at run time from priceTick, so it must consume exactly one double.
  // snprintf cuts a longer result at 63 characters.
  priceFormatForTick(priceTick, format);
  char text[64];
  std::snprintf(text, sizeof text, format, price);
  return text;
}

std::string ZROverlayShape::priceLabelAt(float y, const RectF& area) const {
  // Without a plot or value axis the label is empty text, not a price of 0.
  if (plot == nullptr || !plot->valueAxis) return {};
  return formatPrice(plot->valueAxis->pixelToValue(y, area, plot->valueEdge));
}

float ZROverlayShape::fillOpacity() const { return static_cast<float>(std::clamp(fillAlpha, 0, 100)) / 100.0f; }

PointF ZROverlayShape::mapPoint(const TickColumnLayout& map, const OverlayPoint& anchor, ZRXYPlot* onPlot) const {
  const RectF area = timeMapArea(map);
  const float x = chart::engine::interpolateXForTime(map, anchor.x);
  // Uses the plot handed in, not the `plot` member, and the map's own rectangle as the area.
  // Without a value axis only y becomes NaN; x is still taken from the map.
  const float y = onPlot && onPlot->valueAxis ? onPlot->valueAxis->valueToPixel(anchor.y, area, onPlot->valueEdge) : kNaN;
  return {x, y};
}

// ---- JSON form ----

Json::Value ZROverlayShape::toJson() const {
  Json::Value o(Json::objectValue);
  // The factory looks for this key when it loads a ray (code 4): its presence means the saved
  // isExtendLeft is to be kept.
  o["propVer"] = 1;
  o["shapeType"] = shapeType;
  o["periodType"] = periodType;
  o["lineType"] = lineType;
  o["lineWidth"] = lineWidth;
  o["shapeText"] = shapeText;
  o["lineColor"] = lineColor;
  o["isExtendLeft"] = isExtendLeft;
  o["isExtendRight"] = isExtendRight;
  o["textColor"] = textColor;
  o["backgroundColor"] = backgroundColor;
  o["endPointColor"] = endPointColor;
  o["showStartArrow"] = showStartArrow;
  o["showEndArrow"] = showEndArrow;
  o["showPriceLabel"] = showPriceLabel;
  o["showMidMark"] = showMidMark;
  o["textFontSize"] = textFontSize;
  o["textBold"] = textBold;
  o["textItalic"] = textItalic;
  o["textVAlign"] = textVAlign;
  o["textHAlign"] = textHAlign;
  o["isBehindChart"] = isBehindChart;
  o["isLocked"] = isLocked;
  o["isHidden"] = isHidden;
  o["fillColor"] = fillColor;
  o["fillAlpha"] = fillAlpha;
  o["showMidLine"] = showMidLine;
  o["markerSize"] = markerSize;
  // Anchors are saved as time and price, not pixels, so the drawing can be placed again on another
  // area or scale. The edit state, pixel cache and priceTick are not saved; the factory supplies
  // the tick on loading.
  Json::Value points(Json::arrayValue);
  for (const OverlayPoint& p : pointsList) {
    Json::Value point(Json::objectValue);
    point["x"] = p.x;
    point["y"] = p.y;
    points.append(point);
  }
  o["pointsList"] = points;
  return o;
}

void ZROverlayShape::fromJson(const Json::Value& o) {
  // Read without a default: a missing member is 0, the empty text or false.
  periodType = o["periodType"].asInt();
  lineType = o["lineType"].asInt();
  lineWidth = o["lineWidth"].asInt();
  lineColor = o["lineColor"].asInt();
  shapeText = o["shapeText"].asString();
  // Both flags start as true in the class, yet a missing member makes them false, and a value set
  // by applyToolSettings is overwritten as well.
  isExtendLeft = o["isExtendLeft"].asBool();
  isExtendRight = o["isExtendRight"].asBool();
  // The others keep their value when missing.
  const auto readInt = [&](const char* key, int32_t& field) { field = o.get(key, field).asInt(); };
  // The field's present value serves as the default, so what the tool settings put there before
  // loading survives a missing key.
  const auto readBool = [&](const char* key, bool& field) { field = o.get(key, field).asBool(); };
  readInt("textColor", textColor);
  readInt("backgroundColor", backgroundColor);
  readInt("endPointColor", endPointColor);
  readBool("showStartArrow", showStartArrow);
  readBool("showEndArrow", showEndArrow);
  readBool("showPriceLabel", showPriceLabel);
  readBool("showMidMark", showMidMark);
  readInt("textFontSize", textFontSize);
  readBool("textBold", textBold);
  readBool("textItalic", textItalic);
  readInt("textVAlign", textVAlign);
  readInt("textHAlign", textHAlign);
  readBool("isBehindChart", isBehindChart);
  readBool("isLocked", isLocked);
  readBool("isHidden", isHidden);
  readInt("fillColor", fillColor);
  readInt("fillAlpha", fillAlpha);
  readBool("showMidLine", showMidLine);
  readInt("markerSize", markerSize);
  // Cleared first so that loading replaces the anchors instead of adding to them. A missing list
  // leaves none, and the saved count is not checked, which is why users such as
  // updateLinePixelCache test the size.
  pointsList.clear();
  const Json::Value& points = o["pointsList"];
  for (Json::ArrayIndex i = 0; i < points.size(); ++i) {
    const Json::Value& p = points[i];
    pointsList.push_back({p["x"].asDouble(), p["y"].asDouble()});
  }
}

// ---- shared drawing helpers ----

void drawArrowHead(D3DWindowContext* ctx, PointF from, PointF tip, int32_t colour) {
  const double dx = static_cast<double>(tip.x) - from.x, dy = static_cast<double>(tip.y) - from.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  // Points that coincide give no direction, and the division by length below would fail.
  if (length < 0.001) return;
  const double ux = dx / length, uy = dy / length;
  // From (0,0) to tip (100,0) the unit vector is (1,0), the middle of the base is (90,0) and the
  // base corners are (90,5) and (90,-5).
  const double bx = tip.x - 10 * ux, by = tip.y - 10 * uy;
  const PointF triangle[3] = {tip, {static_cast<float>(bx - 5 * uy), static_cast<float>(by + 5 * ux)},
                              {static_cast<float>(bx + 5 * uy), static_cast<float>(by - 5 * ux)}};
  chart::engine::d2dFillPolygon(ctx, triangle, 3, colourOf(colour), 1);
}

const platform::gfx::TextFormat* shapeTextFormat(D3DWindowContext* ctx, int size, bool bold, bool italic) {
  // Formats live as long as the process; used from the UI thread only.
  static std::map<int, std::shared_ptr<platform::gfx::TextFormat>> cache;
  const int clamped = std::clamp(size, 8, 32);
  // Weight and style take the two lowest bits, so keys do not collide: size 12 bold gives 50, size
  // 12 italic 49. Clamping comes first, so sizes 32 and 40 share one entry.
  const int key = (clamped * 2 + (bold ? 1 : 0)) * 2 + (italic ? 1 : 0);
  // Looked up before the context is tested, so a format made earlier is returned even when ctx is
  // null.
  if (auto it = cache.find(key); it != cache.end()) return it->second.get();
  if (ctx == nullptr || ctx->dwriteFactory == nullptr) return nullptr;
  std::shared_ptr<platform::gfx::TextFormat> format = ctx->dwriteFactory->CreateTextFormat(
      u"Microsoft YaHei", bold ? 700 : 400, italic ? platform::gfx::FontStyle::Italic : platform::gfx::FontStyle::Normal,
      static_cast<float>(clamped), u"");
  // A failure is not cached; the next call tries again.
  if (!format) return nullptr;
  format->SetTextAlignment(platform::gfx::TextAlignment::Leading);
  format->SetParagraphAlignment(platform::gfx::ParagraphAlignment::Near);
  // The map owns the format and nothing erases it, so the raw pointer stays valid for callers.
  return cache.emplace(key, std::move(format)).first->second.get();
}

// The sign is turned round: start (0) gives 1 and end (2) gives -1; any other value centres.
int primitiveHAlign(int32_t textHAlign) { return textHAlign == 0 ? 1 : textHAlign == 2 ? -1 : 0; }

int primitiveVAlignAtPoint(int32_t textVAlign) { return textVAlign == 0 ? -1 : textVAlign == 2 ? 1 : 0; }

RectF timeMapArea(const TickColumnLayout& map) { return RectF{map.rect[0], map.rect[1], map.rect[2], map.rect[3]}; }

}  // namespace tillerbay
