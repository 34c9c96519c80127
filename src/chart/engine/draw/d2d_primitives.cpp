/*
 * Draws the chart's lines, shapes, text and icons on a Direct2D target, and draws nothing outside
 * an active pass. A call gets the target first, then picks a route: opaque lines, polylines and
 * thin-framed rectangles go to the line batch while one is active, unrotated text can go to the
 * glyph atlas, and the rest is painted at once. Queued and direct drawing can therefore land in
 * another order than the calls. Brushes are borrowed from the context and carry a call's opacity
 * only while that call needs it. Polygon geometries and italic formats are kept in tables that
 * outlive the call.
 */
#include "chart/engine/draw/d2d_primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "chart/engine/draw/icons.h"
#include "chart/engine/draw/key_hash.h"
#include "chart/engine/draw/named_images.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/render/d3d_window_context.h"
#include "platform/gfx/factory.h"
#include "platform/os/code_page.h"

namespace chart::engine {

namespace gfx = platform::gfx;

namespace {

// A COLORREF keeps red in its low byte: 0x3232FF is red 255, green 50, blue 50, and 0x35AC35 is
// red 53, green 172, blue 53.
constexpr COLORREF kRise = 0x3232FF, kFall = 0x35AC35;

// The measured size of a text drawn through its kept layout (made from the whole text with the same
// 1000 x 100 box the measurement uses): the layout's own metrics, rounded up, saving the cache's
// lookup. A text the layout cut short, or one that measures empty, goes to the measurement cache.
gfx::SIZE keptLayoutExtent(D3DWindowContext* ctx, const TextFormat* format, const char* utf8,
                           const gfx::TextLayout& layout) {
  if (std::strlen(utf8) < kMeasureKeyTextBytes) {
    // Rounding up keeps a background box at least as large as its text: 40.2 by 13.5 gives 41 by
    // 14.
    const gfx::TextMetrics m = layout.GetMetrics();
    if (m.width > 0) return gfx::SIZE{static_cast<int32_t>(std::ceil(m.width)), static_cast<int32_t>(std::ceil(m.height))};
  }
  return measureTextCached(ctx, format, utf8);
}

// One figure through the points, filled and closed or hollow and open; null when it cannot be made.
std::shared_ptr<gfx::PathGeometry> figureGeometry(const PointF* points, int count, bool filled) {
  auto geometry = gfx::Factory::instance().CreatePathGeometry();
  gfx::GeometrySink* sink = geometry ? geometry->Open() : nullptr;
  if (sink == nullptr) return nullptr;
  // The first point opens the figure and the other count - 1 are joined to it, so callers must
  // pass at least two points; they check this before calling.
  sink->BeginFigure(points[0], filled ? gfx::FigureBegin::Filled : gfx::FigureBegin::Hollow);
  sink->AddLines(points + 1, count - 1);
  sink->EndFigure(filled ? gfx::FigureEnd::Closed : gfx::FigureEnd::Open);
  // A path geometry can be drawn only after its sink is closed, and a figure that fails to close
  // is reported as null, like one that could not be created.
  return gfx::SUCCEEDED(sink->Close()) ? geometry : nullptr;
}

// Filled polygons of up to eight corners keep their geometry between frames (a price tag or a marker
// drawn at the same place again): up to 256 of them, all dropped when the table is full. Corners are
// compared bit for bit. UI thread only.
constexpr int kKeptPolygonCorners = 8;
constexpr size_t kKeptPolygons = 256;

// The whole struct is compared and hashed as raw bytes, so unused corners must stay zero: a
// triangle's key has five zeroed points behind its three. 0.0 and -0.0 count as different, which
// costs a second entry but never gives a wrong shape.
struct PolygonKey {
  int32_t count = 0;
  PointF points[kKeptPolygonCorners]{};
  bool operator==(const PolygonKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
// Padding bytes would have no defined value and could make equal keys differ; this check proves
// there are none.
static_assert(sizeof(PolygonKey) == sizeof(int32_t) + kKeptPolygonCorners * sizeof(PointF));
struct PolygonKeyHash {
  size_t operator()(const PolygonKey& k) const { return static_cast<size_t>(hashBytes(&k, sizeof k)); }
};

// Returns a geometry owned by the table, or null for more than eight corners or when creation
// fails, in which case the caller makes its own. The pointer is for immediate use: a later call
// may clear the table and release the geometry.
const gfx::PathGeometry* keptPolygon(const PointF* points, int count) {
  if (count > kKeptPolygonCorners) return nullptr;
  // Allocated once and never deleted, so no geometry is released during static destruction at
  // exit.
  static auto* kept = new std::unordered_map<PolygonKey, std::shared_ptr<gfx::PathGeometry>, PolygonKeyHash>;
  PolygonKey key;
  key.count = count;
  std::memcpy(key.points, points, static_cast<size_t>(count) * sizeof(PointF));
  if (auto it = kept->find(key); it != kept->end()) return it->second.get();
  auto geometry = figureGeometry(points, count, true);
  if (!geometry) return nullptr;
  // Clearing comes before the insert, so the geometry returned below is in the table; after it, a
  // full table of 256 holds just this one.
  if (kept->size() >= kKeptPolygons) kept->clear();
  return kept->emplace(key, std::move(geometry)).first->second.get();
}
constexpr float kPi = 3.14159265358979323846f;

// The common gate of the drawing functions: null without a context, without its Direct2D context,
// or while no pass is active, and callers then return without drawing.
gfx::DeviceContext* targetOf(D3DWindowContext* ctx) {
  if (ctx == nullptr || !ctx->d2dContext || !ctx->d2dPassActive) return nullptr;
  return ctx->d2dContext.get();
}

// A brush at an opacity for one call, set back to 1 when it goes.
class BrushAt {
 public:
  // The brush is requested at opacity 1 whatever the opacity wanted, then changed in place. Two
  // live BrushAt objects on the same brush would share one opacity, the later one winning, so
  // where fill and stroke opacities differ the first must go out of scope before the second is
  // made.
  BrushAt(D3DWindowContext* ctx, COLORREF colour, float opacity) : brush_(ctx->getSolidBrush(colour, 1.0f)) {
    if (brush_ != nullptr) brush_->SetOpacity(opacity);
  }
  ~BrushAt() {
    if (brush_ != nullptr) brush_->SetOpacity(1.0f);
  }
  // A copy would set the shared brush back to 1 when it went, while the original was still drawing
  // with it.
  BrushAt(const BrushAt&) = delete;
  BrushAt& operator=(const BrushAt&) = delete;
  explicit operator bool() const { return brush_ != nullptr; }
  const gfx::SolidColorBrush& operator*() const { return *brush_; }

 private:
  gfx::SolidColorBrush* brush_;
};

std::shared_ptr<gfx::PathGeometry> polylineGeometry(const PointF* points, int count) {
  return figureGeometry(points, count, false);
}

// The atlas style of a format: 0 small, 1 body (normal), 2 decorative (emphasis); -1 for other formats.
int atlasStyle(D3DWindowContext* ctx, const TextFormat* format) {
  if (format == nullptr) return -1;
  // Formats are matched by address, not by font or size, so an identical format created elsewhere
  // gets -1 and its text is drawn through a layout.
  if (format == ctx->smallFormat.get()) return 0;
  if (format == ctx->bodyFormat.get()) return 1;
  if (format == ctx->decorativeFormat.get()) return 2;
  return -1;
}

using tillerbay::GlyphAtlas;
using tillerbay::GlyphEntry;

// The atlas's glyph of a character, null when it has none.
const GlyphEntry* glyphOf(const GlyphAtlas& atlas, uint16_t ch, int style) {
  if (ch >= GlyphAtlas::kAsciiFirst && ch < GlyphAtlas::kAsciiFirst + GlyphAtlas::kAsciiCount)
    return &atlas.asciiGlyphs[style][ch - GlyphAtlas::kAsciiFirst];
  // The key holds the character above the low byte and the style in it: U+4E07 in style 1 is
  // 0x4E0701.
  auto it = atlas.dynamicGlyphs.find(static_cast<uint32_t>(ch) * 256u + static_cast<uint32_t>(style));
  return it == atlas.dynamicGlyphs.end() ? nullptr : &it->second;
}

// A text run ready for the atlas: UTF-16 in a buffer of 256 characters, its width and line height.
struct AtlasRun {
  // The fields are meaningful only after prepareAtlasRun returned true; of the text buffer, only
  // the first count units are set.
  GlyphAtlas* atlas = nullptr;
  int style = -1;
  uint16_t text[256];
  int count = 0;
  float width = 0, lineHeight = 0;
};

// True when the whole text can be drawn from the atlas now; missing glyphs are queued by the atlas.
bool prepareAtlasRun(D3DWindowContext* ctx, const char* utf8, const TextFormat* format, AtlasRun& run) {
  GlyphAtlas* atlas = ctx->activeGlyphAtlas;
  run.style = atlasStyle(ctx, format);
  if (atlas == nullptr || !atlas->ready || run.style < 0) return false;
  std::u16string wide;
  platform::os::utf8ToUtf16(utf8, wide);
  run.count = static_cast<int>(std::min<size_t>(wide.size(), 255));
  for (int i = 0; i < run.count; ++i) run.text[i] = static_cast<uint16_t>(wide[static_cast<size_t>(i)]);
  // Glyphs have to be present before their advances are summed below. On false the caller draws
  // this text through a DirectWrite layout instead, so it still appears in this frame.
  if (!atlas->ensureGlyphs(run.text, run.count, run.style)) return false;
  run.atlas = atlas;
  run.width = 0;
  for (int i = 0; i < run.count; ++i)
    if (const GlyphEntry* g = glyphOf(*atlas, run.text[i], run.style)) run.width += g->advance;
  run.lineHeight = atlas->rowHeight[run.style];
  return true;
}

// The alignment code says where the text lies relative to the anchor: -1 before it, 0 centred on
// it, anything else after it. With x = 100 and width 40 the text starts at 60, 80 or 100. alignY
// does the same vertically.
float alignX(float x, float width, int hAlign) { return hAlign == -1 ? x - width : hAlign == 0 ? x - width / 2 : x; }
float alignY(float y, float height, int vAlign) { return vAlign == -1 ? y - height : vAlign == 0 ? y - height / 2 : y; }

// Accepts one optional leading sign, digits and at most one dot, with at least one digit: "+1.25",
// "-.5" and "7." pass, while "+", "1,200", "3%" and "1.2.3" do not.
bool isNumberWord(const char* word, size_t length) {
  size_t i = 0;
  if (i < length && (word[i] == '+' || word[i] == '-')) ++i;
  int digits = 0, dots = 0;
  for (; i < length; ++i) {
    if (word[i] >= '0' && word[i] <= '9') ++digits;
    else if (word[i] == '.' && ++dots <= 1) continue;
    else return false;
  }
  return digits > 0;
}

}  // namespace

// Positive numbers get the rise colour and negative ones the fall colour; zero, as in "+0.00", and
// words that are not plain numbers keep the colour passed in.
COLORREF signedWordColour(const char* word, size_t length, COLORREF colour) {
  if (!isNumberWord(word, length)) return colour;
  char buffer[32];
  // The word is a slice of a longer text with no terminator of its own, and strtod needs one, so
  // it is copied with one byte left for it.
  const size_t n = std::min<size_t>(length, 31);
  std::memcpy(buffer, word, n);
  buffer[n] = '\0';
  const double v = std::strtod(buffer, nullptr);
  return v > 0 ? kRise : v < 0 ? kFall : colour;
}

void d2dDrawLine(D3DWindowContext* ctx, PointF p0, PointF p1, COLORREF colour, float width, float opacity,
                 const StrokeStyle* style) {
  gfx::DeviceContext* target = targetOf(ctx);
  // Colour 0 stands for no line here and in d2dDrawPolyline, so pure black cannot be drawn through
  // either.
  if (target == nullptr || colour == 0 || width <= 0) return;
  // The batch call takes neither an opacity nor a stroke style, so a line that needs one is drawn
  // directly.
  if (ctx->activeLineBatch != nullptr && opacity >= 1 && style == nullptr) {
    ctx->activeLineBatch->addLine(p0.x, p0.y, p1.x, p1.y, colour, width);
    return;
  }
  BrushAt brush(ctx, colour, opacity);
  if (brush) target->DrawLine(p0, p1, *brush, width, style);
}

void d2dDrawPolyline(D3DWindowContext* ctx, const PointF* points, int count, COLORREF colour, float width, float opacity,
                     const float* dashes, int dashCount, const StrokeStyle* style) {
  gfx::DeviceContext* target = targetOf(ctx);
  if (target == nullptr || points == nullptr || count <= 1 || colour == 0 || width <= 0) return;
  const bool dashed = dashes != nullptr && dashCount > 0;
  // Dashed lines stay out of the batch because their stroke style is created below and lives only
  // until this function returns. The points are copied into the entry, so the caller's array may
  // go after the call.
  if (ctx->activeLineBatch != nullptr && opacity >= 1 && !dashed) {
    tillerbay::PolylineEntry entry;
    entry.points.assign(points, points + count);
    entry.colour = colour;
    entry.strokeWidth = width;
    entry.strokeStyle = style;
    ctx->activeLineBatch->addPolyline(std::move(entry));
    return;
  }
  const auto geometry = polylineGeometry(points, count);
  if (!geometry) return;
  std::shared_ptr<StrokeStyle> own;
  // A dash array replaces any style passed in. Direct2D measures dashes in stroke widths: {4, 2}
  // at width 1.5 gives dashes of 6 and gaps of 3.
  if (dashed) {
    gfx::StrokeStyleProperties props;
    props.dashStyle = gfx::DashStyle::Custom;
    own = gfx::Factory::instance().CreateStrokeStyle(props, dashes, dashCount);
    if (!own) return;
    style = own.get();
  }
  BrushAt brush(ctx, colour, opacity);
  if (brush) target->DrawGeometry(*geometry, *brush, width, style);
}

void d2dDrawMultiColorPolyline(D3DWindowContext* ctx, const PointF* points, const COLORREF* colours, int count, int width,
                               float opacity) {
  gfx::DeviceContext* target = targetOf(ctx);
  if (target == nullptr || points == nullptr || colours == nullptr || count <= 1) return;
  // Segment i runs from point i to point i + 1 in colours[i], so four points use three colours and
  // the last colour is not read. The segments are separate figures with no join at the corners,
  // and they are drawn directly even while a batch is active.
  for (int i = 0; i + 1 < count; ++i) {
    const auto geometry = polylineGeometry(points + i, 2);
    BrushAt brush(ctx, colours[i], opacity);
    if (geometry && brush) target->DrawGeometry(*geometry, *brush, static_cast<float>(width), nullptr);
  }
}

void d2dDrawRect(D3DWindowContext* ctx, const RectF& r, float strokeWidth, bool fill, float opacity,
                 COLORREF strokeColour, COLORREF fillColour) {
  gfx::DeviceContext* target = targetOf(ctx);
  if (target == nullptr || (!fill && strokeColour == 0)) return;
  // The batched frame takes no width, so only strokes of at most 1 may use it.
  if (ctx->activeLineBatch != nullptr && opacity >= 1 && strokeWidth <= 1) {
    if (fill) ctx->activeLineBatch->addRect(r.left, r.top, r.right, r.bottom, fillColour);
    // A frame of the fill's colour round a fill at least a pixel each way adds no pixel of its own.
    const bool frameInsideFill = fill && strokeColour == fillColour && r.right - r.left >= 1 && r.bottom - r.top >= 1;
    // A fill thinner than a pixel keeps its frame even in the same colour: a bar 4 wide and 0.2
    // high might otherwise cover no pixel centre and vanish.
    if (strokeWidth > 0 && strokeColour != 0 && !frameInsideFill)
      ctx->activeLineBatch->addRectFrame(r.left, r.top, r.right, r.bottom, strokeColour);
    return;
  }
  // Both brushes carry the same opacity, so they can be held together even when fill and stroke
  // have the same colour.
  BrushAt fillBrush(ctx, fillColour, opacity);
  BrushAt strokeBrush(ctx, strokeColour, opacity);
  if (fill && fillBrush) target->FillRectangle(r, *fillBrush);
  if (strokeWidth > 0 && strokeBrush) target->DrawRectangle(r, *strokeBrush, strokeWidth);
}

void d2dDrawRoundedRect(D3DWindowContext* ctx, const RectF& r, float radius, float strokeWidth, bool fill, float opacity,
                        COLORREF strokeColour, COLORREF fillColour) {
  gfx::DeviceContext* target = targetOf(ctx);
  if (target == nullptr || (!fill && strokeColour == 0)) return;
  const gfx::RoundedRectF rounded{r, radius, radius};
  BrushAt fillBrush(ctx, fillColour, opacity);
  BrushAt strokeBrush(ctx, strokeColour, opacity);
  if (fill && fillBrush) target->FillRoundedRectangle(rounded, *fillBrush);
  if (strokeWidth > 0 && strokeBrush) target->DrawRoundedRectangle(rounded, *strokeBrush, strokeWidth);
}

void d2dDrawEllipse(D3DWindowContext* ctx, const RectF& b, float strokeWidth, bool fill, float fillOpacity,
                    COLORREF strokeColour, COLORREF fillColour, const StrokeStyle* style) {
  gfx::DeviceContext* target = targetOf(ctx);
  if (target == nullptr) return;
  // Centre and absolute half-sizes let the sides come in either order: left 30 and right 10 still
  // give centre 20 and radius 10.
  const gfx::EllipseF e{PointF{(b.left + b.right) / 2, (b.top + b.bottom) / 2}, std::fabs(b.right - b.left) / 2,
                        std::fabs(b.bottom - b.top) / 2};
  // The opacity applies to the fill alone. Each brush has its own block, so the fill's opacity is
  // reset before the rim, always opaque, is drawn, even if both use the same brush.
  if (fill) {
    BrushAt brush(ctx, fillColour, fillOpacity);
    if (brush) target->FillEllipse(e, *brush);
  }
  if (strokeWidth > 0) {
    BrushAt brush(ctx, strokeColour, 1.0f);
    if (brush) target->DrawEllipse(e, *brush, strokeWidth, style);
  }
}

void d2dDrawPieSlice(D3DWindowContext* ctx, PointF c, float radius, float strokeWidth, COLORREF strokeColour,
                     COLORREF fillColour, bool fill, float fillOpacity, float startDegrees, float endDegrees) {
  gfx::DeviceContext* target = targetOf(ctx);
  if (target == nullptr || radius <= 0) return;
  // Angles are brought into 0 to 360 and the span is taken clockwise on screen from start to end:
  // -90 becomes 270, and 300 to 30 gives -270 + 360 = 90.
  float s = std::fmod(startDegrees, 360.0f);
  if (s < 0) s += 360;
  float e = std::fmod(endDegrees, 360.0f);
  if (e < 0) e += 360;
  float span = e - s;
  if (span < 0) span += 360;
  // Equal angles mean the full circle, not an empty slice: 0 to 360 and 45 to 45 both end with
  // span 0. An arc could not draw this, as its start and end points would coincide.
  if (std::fabs(span) < 0.001f || std::fabs(span - 360) < 0.001f) {
    const gfx::EllipseF circle{c, radius, radius};
    if (fill && strokeWidth > 0 && strokeColour == fillColour && fillOpacity >= 1) {
      // A rim of the fill's own colour only widens the disc: one fill, without stroking the rim.
      BrushAt brush(ctx, fillColour, 1.0f);
      // Half the stroke lies outside the radius: radius 5 with stroke 2 fills a disc of radius 6.
      // A translucent fill is excluded above because its opaque rim would look different.
      const float outer = radius + strokeWidth / 2;
      if (brush) target->FillEllipse(gfx::EllipseF{c, outer, outer}, *brush);
      return;
    }
    if (fill) {
      BrushAt brush(ctx, fillColour, fillOpacity);
      if (brush) target->FillEllipse(circle, *brush);
    }
    if (strokeWidth > 0) {
      BrushAt brush(ctx, strokeColour, 1.0f);
      if (brush) target->DrawEllipse(circle, *brush, strokeWidth);
    }
    return;
  }
  // The end angle is start plus span, so it may pass 360; sine and cosine give the same point
  // either way.
  const float a0 = s * kPi / 180, a1 = (s + span) * kPi / 180;
  const PointF from{c.x + radius * std::cos(a0), c.y + radius * std::sin(a0)};
  const PointF to{c.x + radius * std::cos(a1), c.y + radius * std::sin(a1)};
  // Two points and a radius fit both a short and a long clockwise-or-not arc, so the size flag
  // must follow the span: 270 degrees needs Large, 90 needs Small.
  const gfx::ArcSegment arc{to, gfx::SizeF{radius, radius}, 0, gfx::SweepDirection::Clockwise,
                            span > 180 ? gfx::ArcSize::Large : gfx::ArcSize::Small};
  if (fill) {
    auto wedge = gfx::Factory::instance().CreatePathGeometry();
    if (gfx::GeometrySink* sink = wedge ? wedge->Open() : nullptr) {
      // The wedge goes from the centre to the arc's start and along the arc; closing the figure
      // adds the edge back to the centre.
      sink->BeginFigure(c, gfx::FigureBegin::Filled);
      sink->AddLine(from);
      sink->AddArc(arc);
      sink->EndFigure(gfx::FigureEnd::Closed);
      BrushAt brush(ctx, fillColour, fillOpacity);
      if (gfx::SUCCEEDED(sink->Close()) && brush) target->FillGeometry(*wedge, *brush);
    }
  }
  if (strokeWidth > 0) {
    auto rim = gfx::Factory::instance().CreatePathGeometry();
    if (gfx::GeometrySink* sink = rim ? rim->Open() : nullptr) {
      // The stroked figure is the arc alone and stays open, so the slice's two straight edges get
      // no outline.
      sink->BeginFigure(from, gfx::FigureBegin::Hollow);
      sink->AddArc(arc);
      sink->EndFigure(gfx::FigureEnd::Open);
      BrushAt brush(ctx, strokeColour, 1.0f);
      if (gfx::SUCCEEDED(sink->Close()) && brush) target->DrawGeometry(*rim, *brush, strokeWidth);
    }
  }
}

void d2dFillPolygon(D3DWindowContext* ctx, const PointF* points, int count, COLORREF colour, float opacity) {
  gfx::DeviceContext* target = targetOf(ctx);
  if (target == nullptr || points == nullptr || count <= 2) return;
  const gfx::PathGeometry* geometry = keptPolygon(points, count);
  // Owns a geometry the table did not supply, and must live until the fill below is done.
  std::shared_ptr<gfx::PathGeometry> fresh;
  if (geometry == nullptr) {
    fresh = figureGeometry(points, count, true);
    geometry = fresh.get();
  }
  if (geometry == nullptr) return;
  BrushAt brush(ctx, colour, opacity);
  if (brush) target->FillGeometry(*geometry, *brush);
}

void d2dFillPointedTag(D3DWindowContext* ctx, PointF p0, PointF p1, float tipLength, COLORREF colour) {
  // The tip sits at p0.x at half height. With p0 (10, 20), p1 (60, 40) and tip length 8 it is (10,
  // 30), and the body spans x 18 to 60. With p0 on the right and a negative length the tag points
  // right.
  const PointF tag[5] = {{p0.x, (p0.y + p1.y) / 2}, {p0.x + tipLength, p0.y}, {p1.x, p0.y}, {p1.x, p1.y},
                         {p0.x + tipLength, p1.y}};
  d2dFillPolygon(ctx, tag, 5, colour, 1.0f);
}

void d2dDrawDocumentGlyph(D3DWindowContext* ctx, float cx, float cy, float h, COLORREF colour, float w) {
  d2dDrawRect(ctx, RectF{cx - 0.8f * h, cy - h, cx + 0.8f * h, cy + h}, w, false, 1.0f, colour, colour);
  for (float dy : {-0.4f * h, 0.0f, 0.4f * h})
    d2dDrawLine(ctx, PointF{cx - 0.45f * h, cy + dy}, PointF{cx + 0.45f * h, cy + dy}, colour, w, 1.0f, nullptr);
}

void d2dDrawTextAt(D3DWindowContext* ctx, const char* utf8, PointF anchor, COLORREF colour, const TextFormat* format,
                   int hAlign, int vAlign, float angleDegrees) {
  gfx::DeviceContext* target = targetOf(ctx);
  if (target == nullptr || utf8 == nullptr || utf8[0] == '\0' || format == nullptr) return;
  AtlasRun run;
  // Atlas runs carry no rotation, so turned text always goes through a layout.
  if (angleDegrees == 0 && prepareAtlasRun(ctx, utf8, format, run)) {
    run.atlas->addRun(run.text, run.count, alignX(anchor.x, run.width, hAlign), alignY(anchor.y, run.lineHeight, vAlign),
                      colour, run.style);
    return;
  }
  const gfx::TextLayout* layout = getCachedTextLayout(ctx, utf8, format, 1000, 100);
  if (layout == nullptr) return;
  const gfx::SIZE size = keptLayoutExtent(ctx, format, utf8, *layout);
  const PointF at{alignX(anchor.x, static_cast<float>(size.cx), hAlign), alignY(anchor.y, static_cast<float>(size.cy), vAlign)};
  const gfx::Matrix3x2F saved = target->GetTransform();
  // Placement is worked out unrotated, then the text turns about the anchor, and the target's
  // existing transform applies after that. The transform belongs to the target, so it is put back
  // below or later drawing would turn too.
  if (angleDegrees != 0) target->SetTransform(gfx::Matrix3x2F::Rotation(angleDegrees, anchor) * saved);
  BrushAt brush(ctx, colour, 1.0f);
  if (brush) target->DrawTextLayout(at, *layout, *brush);
  if (angleDegrees != 0) target->SetTransform(saved);
}

void d2dDrawTextWithBackground(D3DWindowContext* ctx, const char* utf8, PointF anchor, COLORREF textColour,
                               COLORREF backgroundColour, const TextFormat* format, int hAlign, bool anchorIsTop) {
  gfx::DeviceContext* target = targetOf(ctx);
  if (target == nullptr || utf8 == nullptr || utf8[0] == '\0') return;
  AtlasRun run;
  // The atlas route also needs an active batch, since the box may have to be queued there;
  // otherwise box and text are both drawn directly, in that order.
  if (ctx->activeLineBatch != nullptr && prepareAtlasRun(ctx, utf8, format, run)) {
    const float x = alignX(anchor.x, run.width, hAlign);
    const float y = anchorIsTop ? anchor.y : anchor.y - run.lineHeight / 2;
    const RectF box{x, y, x + run.width, y + run.lineHeight};
    if (run.atlas->drawsInCallOrder) {
      // The labels land in call order, before the batch's fills: the box goes straight under its text.
      BrushAt background(ctx, backgroundColour, 1.0f);
      if (background) target->FillRectangle(box, *background);
    } else {
      // Box and glyphs go into separate queues here, so the box must reach the target before the
      // atlas's text to lie under it.
      ctx->activeLineBatch->addRect(box.left, box.top, box.right, box.bottom, backgroundColour);
    }
    run.atlas->addRun(run.text, run.count, x, y, textColour, run.style);
    return;
  }
  const gfx::TextLayout* layout = getCachedTextLayout(ctx, utf8, format, 1000, 100);
  if (layout == nullptr) return;
  const gfx::SIZE size = keptLayoutExtent(ctx, format, utf8, *layout);
  const float w = static_cast<float>(size.cx), h = static_cast<float>(size.cy);
  const float x = alignX(anchor.x, w, hAlign);
  const float y = anchorIsTop ? anchor.y : anchor.y - h / 2;
  BrushAt background(ctx, backgroundColour, 1.0f);
  if (background) target->FillRectangle(RectF{x, y, x + w, y + h}, *background);
  BrushAt text(ctx, textColour, 1.0f);
  if (text) target->DrawTextLayout(PointF{x, y}, *layout, *text);
}

void d2dDrawTextBox(D3DWindowContext* ctx, const char* utf8, const RectF& rect, COLORREF textColour, COLORREF fillColour,
                    COLORREF strokeColour, float strokeWidth, const TextFormat* format) {
  gfx::DeviceContext* target = targetOf(ctx);
  if (target == nullptr || utf8 == nullptr || utf8[0] == '\0' || format == nullptr) return;
  {
    BrushAt fill(ctx, fillColour, 1.0f);
    if (fill) target->FillRectangle(rect, *fill);
  }
  if (strokeWidth > 0) {
    BrushAt stroke(ctx, strokeColour, 1.0f);
    if (stroke) target->DrawRectangle(rect, *stroke, strokeWidth);
  }
  const gfx::TextLayout* layout = getCachedTextLayout(ctx, utf8, format, 1000, 100);
  if (layout == nullptr) return;
  const gfx::SIZE size = keptLayoutExtent(ctx, format, utf8, *layout);
  // The text is centred but neither wrapped nor clipped to the box: in a box from 100 to 160, a
  // text 80 wide starts at 90 and overhangs both sides equally.
  const PointF at{(rect.left + rect.right) / 2 - size.cx / 2.0f, (rect.top + rect.bottom) / 2 - size.cy / 2.0f};
  BrushAt text(ctx, textColour, 1.0f);
  if (text) target->DrawTextLayout(at, *layout, *text);
}

void d2dDrawLabelBox(D3DWindowContext* ctx, const RectF& rect, const char* utf8, const TextFormat* format,
                     COLORREF frameColour, COLORREF fillColour, COLORREF textColour) {
  // Box and text go through the shared primitives, so unlike d2dDrawTextBox this label can use the
  // batch and the atlas.
  d2dDrawRect(ctx, rect, 1, true, 1.0f, frameColour, fillColour);
  d2dDrawTextAt(ctx, utf8, PointF{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}, textColour, format, 0, 0, 0);
}

void d2dDrawSignedNumbersText(D3DWindowContext* ctx, const char* utf8, const double anchor[2], COLORREF colour,
                              const TextFormat* format, int hAlign) {
  gfx::DeviceContext* target = targetOf(ctx);
  if (target == nullptr || utf8 == nullptr || utf8[0] == '\0' || format == nullptr || anchor == nullptr) return;
  const float ax = static_cast<float>(anchor[0]), ay = static_cast<float>(anchor[1]);
  const size_t length = std::strlen(utf8);
  AtlasRun run;
  if (prepareAtlasRun(ctx, utf8, format, run)) {
    // The anchor's y is the top of the text; its x is the right edge for -1 and the left edge
    // otherwise. The run's width includes the spaces, so the last word ends at the anchor.
    float pen = hAlign == -1 ? ax - run.width : ax;
    const GlyphEntry* space = glyphOf(*run.atlas, u' ', run.style);
    for (size_t i = 0; i < length;) {
      // Spaces only move the pen; each word between them is a run of its own, as a run has one
      // colour.
      if (utf8[i] == ' ') {
        pen += space != nullptr ? space->advance : 0;
        ++i;
        continue;
      }
      size_t end = i;
      while (end < length && utf8[end] != ' ') ++end;
      std::u16string word;
      platform::os::utf8ToUtf16(std::string_view(utf8 + i, end - i), word);
      const auto* text = reinterpret_cast<const uint16_t*>(word.data());
      run.atlas->addRun(text, static_cast<int>(word.size()), pen, ay, signedWordColour(utf8 + i, end - i, colour), run.style);
      for (char16_t ch : word)
        if (const GlyphEntry* g = glyphOf(*run.atlas, static_cast<uint16_t>(ch), run.style)) pen += g->advance;
      i = end;
    }
    return;
  }
  // DirectWrite: one layout, each number word coloured by its sign through its character range.
  auto layout = std::make_unique<gfx::TextLayout>(platform::os::utf8ToUtf16(utf8), *format, 1000, 100);
  // This layout is made for the call alone, because the colours set on it below stay in it and
  // would show up in other uses of a cached one.
  const float width = layout->GetMetrics().width;
  gfx::SolidColorBrush* rise = ctx->getSolidBrush(kRise, 1.0f);
  gfx::SolidColorBrush* fall = ctx->getSolidBrush(kFall, 1.0f);
  uint32_t position = 0;  // in UTF-16 units
  for (size_t i = 0; i < length;) {
    size_t end = i;
    while (end < length && utf8[end] != ' ') ++end;
    // Text ranges count UTF-16 units, not bytes: a character of three UTF-8 bytes may be one unit.
    // In "MA5 +1.2 -3" the numbers start at 4 and 9 with lengths 4 and 2.
    const uint32_t units = static_cast<uint32_t>(platform::os::utf8ToUtf16(std::string_view(utf8 + i, end - i)).size());
    const COLORREF c = signedWordColour(utf8 + i, end - i, colour);
    if (c != colour) layout->SetDrawingEffect(c == kRise ? rise : fall, gfx::TextRange{position, units});
    position += units;
    // Counts the space that ended the word. A second space in a row gives an empty word, which is
    // no number and adds no units.
    if (end < length) ++position;
    i = end < length ? end + 1 : end;
  }
  BrushAt brush(ctx, colour, 1.0f);
  if (brush) target->DrawTextLayout(PointF{hAlign == -1 ? ax - width : ax, ay}, *layout, *brush);
}

const TextFormat* getItalicSerifTextFormat(D3DWindowContext* ctx, int size) {
  if (ctx == nullptr || !ctx->d2dContext) return nullptr;
  // Clamping bounds the table to 25 sizes: 6 is served as 8, and 40 as 32.
  size = std::clamp(size, 8, 32);
  static auto* formats = new std::map<int, std::shared_ptr<TextFormat>>;
  auto& format = (*formats)[size];
  if (!format) {
    format = gfx::Factory::instance().CreateTextFormat(u"Times New Roman", 400, gfx::FontStyle::Italic,
                                                        static_cast<float>(size));
    if (format) {
      format->SetTextAlignment(gfx::TextAlignment::Leading);
      format->SetParagraphAlignment(gfx::ParagraphAlignment::Near);
    } else {
      // The lookup above inserted an empty entry; erasing it also ends the life of the reference,
      // so null is returned directly instead of reading it.
      formats->erase(size);
      return nullptr;
    }
  }
  return format.get();
}

void d2dDrawIcon(D3DWindowContext* ctx, const gfx::RECT& rect, int iconId, int size, float opacity) {
  if (ctx == nullptr || size <= 0) return;
  // The chart's images are registered before the bitmap is looked up by resource id.
  registerChartImages();
  gfx::Bitmap* bitmap = ctx->getBitmapByResourceId(mapIconId(iconId, size));
  gfx::DeviceContext* target = targetOf(ctx);
  if (bitmap == nullptr || target == nullptr) return;
  // Integer division keeps the icon on whole pixels: size 16 in a rectangle from 10 to 41 starts
  // at 10 + 15 / 2 = 17. An icon larger than the rectangle overhangs it on both sides.
  const float x = static_cast<float>(rect.left + (rect.right - rect.left - size) / 2);
  const float y = static_cast<float>(rect.top + (rect.bottom - rect.top - size) / 2);
  target->DrawBitmap(*bitmap, RectF{x, y, x + size, y + size}, opacity, gfx::BitmapInterpolationMode::Linear);
}

}  // namespace chart::engine
