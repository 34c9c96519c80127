#pragma once
// DirectWrite-style text measurement on a window's drawing context: the size of a UTF-8 text in a
// text format (the layout's width without trailing white space and its height, each rounded up), with
// a process-wide cache of 8,192 entries (least recently used evicted) keyed by the format's family,
// size, weight and style and the text, so that formats alike share entries. Texts of 256 bytes or more
// are measured without the cache; failures are not cached. Any thread (one mutex, never held while
// measuring).
//
// The text-layout cache keeps the layouts the Direct2D text primitives draw (up to 8,192, keyed by the
// whole text, the format's identity and the two maxima); it is emptied by clearTextLayoutCache whenever
// a window context is made again or a pane's DPI changes, since formats die with their context. UI
// thread only.

#include <cstddef>

#include "platform/gfx/text_format.h"
#include "platform/gfx/text_layout.h"
#include "platform/gfx/win_types.h"

namespace tillerbay {
class D3DWindowContext;
}

namespace chart::engine {

using tillerbay::D3DWindowContext;

inline constexpr size_t kMeasureCacheEntries = 8192;
inline constexpr size_t kMeasureKeyTextBytes = 256;
inline constexpr size_t kTextLayoutCacheEntries = 8192;

// (0, 0) without a context with a target, a format or a text.
platform::gfx::SIZE measureTextCached(D3DWindowContext* ctx, const platform::gfx::TextFormat* format, const char* utf8);
platform::gfx::SIZE measureText(D3DWindowContext* ctx, const platform::gfx::TextFormat* format, const char* utf8);

// The cache keeps the layout (callers never free it); null without a context, text or format.
const platform::gfx::TextLayout* getCachedTextLayout(D3DWindowContext* ctx, const char* utf8,
                                                     const platform::gfx::TextFormat* format, float maxWidth,
                                                     float maxHeight);
void clearTextLayoutCache();

// Tests and diagnostics.
size_t measureCacheSize();
void clearMeasureCache();
size_t textLayoutCacheSize();

}  // namespace chart::engine
