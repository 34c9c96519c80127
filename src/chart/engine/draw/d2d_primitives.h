#pragma once
// The Direct2D drawing primitives of charts, chart elements, option views and pane headers, on a
// window's drawing context. Colours are COLORREF (0x00BBGGRR) plus an opacity; coordinates are floats
// in the target's pixels; angles are degrees, 0 along +x, positive turning clockwise on screen.
//
// Shared rules: nothing is drawn without a context, its target, or outside the owner's Direct2D pass.
// Lines and polylines of colour 0 draw nothing, and so does a rectangle without fill whose stroke
// colour is 0; every other colour is used as it is (0 is black). A brush's opacity is set for one call
// and set back to 1. While the context has an active line batch, opaque unstyled lines, undashed opaque
// polylines and opaque rectangles with frames of at most a pixel go into the batch; while it has an
// active glyph atlas, texts in its three formats without rotation are drawn from the atlas (a character
// it lacks sends that text through a cached layout this frame and is added for the next). Batched and
// atlas drawing appears when the element is flushed, after this frame's immediate calls — except atlas
// labels drawn in call order (the chart plot's elements), which land where text drawn at once would,
// a label's background box filled at once under it. UI thread only.

#include "platform/gfx/d2d_resources.h"
#include "platform/gfx/text_format.h"
#include "platform/gfx/win_types.h"

namespace tillerbay {
class D3DWindowContext;
}

namespace chart::engine {

using tillerbay::D3DWindowContext;

using platform::gfx::COLORREF;
using platform::gfx::PointF;
using platform::gfx::RectF;
using platform::gfx::StrokeStyle;
using platform::gfx::TextFormat;

void d2dDrawLine(D3DWindowContext* ctx, PointF p0, PointF p1, COLORREF colour, float width, float opacity,
                 const StrokeStyle* style);
// `dashes` in multiples of the width.
void d2dDrawPolyline(D3DWindowContext* ctx, const PointF* points, int count, COLORREF colour, float width, float opacity,
                     const float* dashes, int dashCount, const StrokeStyle* style);
// Segment i from point i to point i + 1 in colours[i]; never batched.
void d2dDrawMultiColorPolyline(D3DWindowContext* ctx, const PointF* points, const COLORREF* colours, int count, int width,
                               float opacity);
void d2dDrawRect(D3DWindowContext* ctx, const RectF& rect, float strokeWidth, bool fill, float opacity,
                 COLORREF strokeColour, COLORREF fillColour);
void d2dDrawRoundedRect(D3DWindowContext* ctx, const RectF& rect, float radius, float strokeWidth, bool fill,
                        float opacity, COLORREF strokeColour, COLORREF fillColour);
void d2dDrawEllipse(D3DWindowContext* ctx, const RectF& bounds, float strokeWidth, bool fill, float fillOpacity,
                    COLORREF strokeColour, COLORREF fillColour, const StrokeStyle* style);
// Clockwise from start to end; a span of 0 or 360 is the whole circle.
void d2dDrawPieSlice(D3DWindowContext* ctx, PointF centre, float radius, float strokeWidth, COLORREF strokeColour,
                     COLORREF fillColour, bool fill, float fillOpacity, float startDegrees, float endDegrees);
void d2dFillPolygon(D3DWindowContext* ctx, const PointF* points, int count, COLORREF colour, float opacity);
// A label box from p0.x + tipLength to p1.x with its point at p0.x.
void d2dFillPointedTag(D3DWindowContext* ctx, PointF p0, PointF p1, float tipLength, COLORREF colour);
void d2dDrawDocumentGlyph(D3DWindowContext* ctx, float cx, float cy, float halfHeight, COLORREF colour, float strokeWidth);

// hAlign: −1 the anchor is the text's right edge, 0 its centre, 1 its left edge. vAlign: −1 bottom,
// 0 middle, 1 top.
void d2dDrawTextAt(D3DWindowContext* ctx, const char* utf8, PointF anchor, COLORREF colour, const TextFormat* format,
                   int hAlign, int vAlign, float angleDegrees);
void d2dDrawTextWithBackground(D3DWindowContext* ctx, const char* utf8, PointF anchor, COLORREF textColour,
                               COLORREF backgroundColour, const TextFormat* format, int hAlign, bool anchorIsTop);
void d2dDrawTextBox(D3DWindowContext* ctx, const char* utf8, const RectF& rect, COLORREF textColour, COLORREF fillColour,
                    COLORREF strokeColour, float strokeWidth, const TextFormat* format);
void d2dDrawLabelBox(D3DWindowContext* ctx, const RectF& rect, const char* utf8, const TextFormat* format,
                     COLORREF frameColour, COLORREF fillColour, COLORREF textColour);
// Words between spaces that are numbers (an optional sign, digits and at most one ".") are drawn in
// the rise colour above 0 and the fall colour below; everything else in `colour`. The text's top is at
// anchor[1]; its left (hAlign 1) or right (hAlign −1) edge at anchor[0].
void d2dDrawSignedNumbersText(D3DWindowContext* ctx, const char* utf8, const double anchor[2], COLORREF colour,
                              const TextFormat* format, int hAlign);
// An italic serif format of a size clamped to 8..32, kept for the life of the process.
const TextFormat* getItalicSerifTextFormat(D3DWindowContext* ctx, int size);

// The colour of a word of a signed-numbers text: rise, fall or `colour` (tests and the atlas path).
COLORREF signedWordColour(const char* word, size_t length, COLORREF colour);

// Draws an icon of the icon table centred in the rectangle at its size and opacity.
void d2dDrawIcon(D3DWindowContext* ctx, const platform::gfx::RECT& rect, int iconId, int size, float opacity);

}  // namespace chart::engine
