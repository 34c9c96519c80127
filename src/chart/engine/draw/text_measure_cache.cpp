/*
 * Measures UTF-8 text through DirectWrite layouts and keeps two separate stores: sizes keyed by
 * the properties of a format, and whole layouts keyed by its address. A cached size request checks
 * its input, fills a fixed-size key, looks it up under the mutex, then measures unlocked and locks
 * again to insert. The layout store has no lock and hands out pointers to layouts it owns, so a
 * pointer lasts only until its entry is evicted or the store is cleared.
 */
#include "chart/engine/draw/text_measure_cache.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "chart/engine/draw/key_hash.h"
#include "chart/engine/draw/lru_table.h"
#include "chart/engine/render/d3d_window_context.h"
#include "platform/gfx/factory.h"
#include "platform/os/code_page.h"

namespace chart::engine {

namespace gfx = platform::gfx;

namespace {

// Holds its strings inline, so building a key allocates nothing for them. Only the first
// `familyLength` units and `length` bytes are set, and the rest must not be read.
struct MeasureKey {
  char16_t family[64];
  uint32_t familyLength = 0;
  float size = 0;
  int32_t weight = 0;
  int32_t style = 0;
  uint32_t length = 0;
  char text[kMeasureKeyTextBytes];

  bool operator==(const MeasureKey& o) const {
    // Both lengths are compared before either memcmp, so each compares only bytes that are set in
    // both keys.
    return familyLength == o.familyLength && size == o.size && weight == o.weight && style == o.style &&
           length == o.length && std::memcmp(family, o.family, familyLength * sizeof(char16_t)) == 0 &&
           std::memcmp(text, o.text, length) == 0;
  }
};

uint64_t hashOf(const MeasureKey& k) {
  uint64_t h = 0;
  // hashBytes takes bytes, not characters: the 8 units of "Consolas" are 16 bytes.
  hashCombine(h, hashBytes(k.family, k.familyLength * sizeof(char16_t)));
  hashCombine(h, fnv1a64OfFloat(k.size));
  hashCombine(h, fnv1a64Of(k.weight));
  hashCombine(h, fnv1a64Of(k.style));
  hashCombine(h, hashBytes(k.text, k.length));
  return h;
}

struct MeasureCache {
  std::mutex mutex;
  LruTable<MeasureKey, gfx::SIZE> table{kMeasureCacheEntries};  // guarded by mutex
};
MeasureCache& measureCache() {
  // Never deleted, so a thread still measuring at exit does not meet a destroyed mutex.
  static auto* c = new MeasureCache;
  return *c;
}

// The context is only checked, not drawn on: the layout itself comes from the shared factory.
bool canMeasure(D3DWindowContext* ctx, const gfx::TextFormat* format, const char* text) {
  return ctx != nullptr && ctx->d2dContext && format != nullptr && text != nullptr && text[0] != '\0';
}

bool measureLayout(const gfx::TextFormat& format, const char* text, gfx::SIZE* out) {
  *out = gfx::SIZE{};
  std::u16string wide;
  platform::os::utf8ToUtf16(text, wide);
  if (wide.empty()) return false;
  // The box is 1000 wide, so under a format that wraps, a longer text breaks into lines and
  // measures taller rather than wider.
  auto layout = gfx::Factory::instance().CreateTextLayout(wide, format, 1000, 100);
  if (!layout) return false;
  // Rounding up keeps a partly covered last pixel: 41.2 by 15.0 becomes 42 by 15.
  const gfx::TextMetrics m = layout->GetMetrics();
  *out = gfx::SIZE{static_cast<int32_t>(std::ceil(m.width)), static_cast<int32_t>(std::ceil(m.height))};
  return true;
}

// The format is held by address and not kept alive. Entries must be cleared before their format
// dies, or a new format at the same address would match them.
struct LayoutKey {
  std::string text;
  const gfx::TextFormat* format;
  float maxWidth, maxHeight;
  bool operator==(const LayoutKey&) const = default;
};
// What a lookup is made with: the text is not copied unless a layout is made for it.
struct LayoutKeyView {
  std::string_view text;
  const gfx::TextFormat* format;
  float maxWidth, maxHeight;
};
// Both key forms hash through this one function, because a lookup by view finds a stored key only
// if equal contents give equal hashes.
uint64_t layoutHash(std::string_view text, const gfx::TextFormat* format, float maxWidth, float maxHeight) {
  uint64_t h = hashBytes(text.data(), text.size());
  hashCombine(h, fnv1a64Of(format));
  hashCombine(h, fnv1a64OfFloat(maxWidth));
  hashCombine(h, fnv1a64OfFloat(maxHeight));
  return h;
}
struct LayoutKeyHash {
  using is_transparent = void;
  size_t operator()(const LayoutKey& k) const {
    return static_cast<size_t>(layoutHash(k.text, k.format, k.maxWidth, k.maxHeight));
  }
  size_t operator()(const LayoutKeyView& k) const {
    return static_cast<size_t>(layoutHash(k.text, k.format, k.maxWidth, k.maxHeight));
  }
};
// The map accepts a LayoutKeyView in find only while both this type and the hasher declare
// is_transparent.
struct LayoutKeyEqual {
  using is_transparent = void;
  bool operator()(const LayoutKey& a, const LayoutKey& b) const { return a == b; }
  bool operator()(const LayoutKeyView& a, const LayoutKey& b) const {
    return a.text == b.text && a.format == b.format && a.maxWidth == b.maxWidth && a.maxHeight == b.maxHeight;
  }
  bool operator()(const LayoutKey& a, const LayoutKeyView& b) const { return (*this)(b, a); }
};
using LayoutMap = std::unordered_map<LayoutKey, std::shared_ptr<gfx::TextLayout>, LayoutKeyHash, LayoutKeyEqual>;
LayoutMap& layouts() {
  static auto* map = new LayoutMap;
  return *map;
}

}  // namespace

gfx::SIZE measureText(D3DWindowContext* ctx, const gfx::TextFormat* format, const char* utf8) {
  gfx::SIZE size{};
  if (canMeasure(ctx, format, utf8)) measureLayout(*format, utf8, &size);
  return size;
}

gfx::SIZE measureTextCached(D3DWindowContext* ctx, const gfx::TextFormat* format, const char* utf8) {
  if (!canMeasure(ctx, format, utf8)) return {};
  const size_t length = std::strlen(utf8);
  const std::u16string family = format->GetFontFamilyName();
  // The longest cached text has 255 bytes and the longest cached family name 63 units.
  if (length >= kMeasureKeyTextBytes || family.size() > 63) return measureText(ctx, format, utf8);
  MeasureKey key;
  key.familyLength = static_cast<uint32_t>(family.size());
  std::memcpy(key.family, family.data(), family.size() * sizeof(char16_t));
  key.size = format->GetFontSize();
  key.weight = format->GetFontWeight();
  key.style = static_cast<int32_t>(format->GetFontStyle());
  key.length = static_cast<uint32_t>(length);
  std::memcpy(key.text, utf8, length);
  const uint64_t hash = hashOf(key);
  MeasureCache& c = measureCache();
  gfx::SIZE size{};
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.table.find(key, hash, &size)) return size;
  }
  if (!measureLayout(*format, utf8, &size)) return size;
  std::lock_guard<std::mutex> lock(c.mutex);
  c.table.insert(key, hash, size);
  return size;
}

const gfx::TextLayout* getCachedTextLayout(D3DWindowContext* ctx, const char* utf8, const gfx::TextFormat* format,
                                           float maxWidth, float maxHeight) {
  // An empty text is let through here, unlike in canMeasure.
  if (ctx == nullptr || utf8 == nullptr || format == nullptr) return nullptr;
  auto& map = layouts();
  if (auto it = map.find(LayoutKeyView{utf8, format, maxWidth, maxHeight}); it != map.end()) return it->second.get();
  LayoutKey key{utf8, format, maxWidth, maxHeight};
  // At 8,192 entries whichever entry comes first in the map goes, not the oldest. Its layout may
  // be one returned earlier, so use a returned pointer before asking for another layout.
  if (map.size() >= kTextLayoutCacheEntries) map.erase(map.begin());
  std::u16string wide;
  platform::os::utf8ToUtf16(utf8, wide);
  // The layout is cut to 255 UTF-16 units while the key keeps the whole text, so texts that differ
  // only later still get an entry each.
  if (wide.size() > 255) wide.resize(255);
  auto layout = gfx::Factory::instance().CreateTextLayout(wide, *format, maxWidth, maxHeight);
  if (!layout) return nullptr;
  // Read before the move. The map may rehash later without moving the layout itself.
  const gfx::TextLayout* result = layout.get();
  map.emplace(std::move(key), std::move(layout));
  return result;
}

// Every pointer getCachedTextLayout has returned is dead after this.
void clearTextLayoutCache() { layouts().clear(); }

size_t measureCacheSize() {
  MeasureCache& c = measureCache();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.table.size();
}

void clearMeasureCache() {
  MeasureCache& c = measureCache();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.table.clear();
}

size_t textLayoutCacheSize() { return layouts().size(); }

}  // namespace chart::engine
