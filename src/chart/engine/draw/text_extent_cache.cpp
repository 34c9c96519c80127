/*
 * Remembers the pixel size of GBK strings per font, so that a repeated text skips both the
 * conversion and the GDI call. A cached request builds a key, looks it up under the mutex,
 * measures with the mutex released and locks again to insert. Two threads that miss on the same
 * text may therefore both measure it and both call insert.
 */
#include "chart/engine/draw/text_extent_cache.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "chart/engine/draw/key_hash.h"
#include "chart/engine/draw/lru_table.h"
#include "platform/os/code_page.h"

namespace chart::engine {

namespace gfx = platform::gfx;

namespace {

struct ExtentKey {
  const gfx::GdiObject* font = nullptr;
  std::weak_ptr<gfx::GdiObject> fontRef;  // keeps the font's identity unique while the entry lives
  size_t length = 0;
  // Only the first `length` bytes are set; hashing and comparing must stay within them.
  char text[kTextExtentKeyBytes];

  // Two references are the same font when neither orders before the other, which compares
  // ownership and still works once a font has died. The lengths are compared before the bytes, so
  // memcmp stays within both texts.
  bool operator==(const ExtentKey& o) const {
    return font == o.font && length == o.length && !fontRef.owner_before(o.fontRef) &&
           !o.fontRef.owner_before(fontRef) && std::memcmp(text, o.text, length) == 0;
  }
};

// The owner is not hashed: a dead font and a new one at its address merely collide here, and
// operator== tells them apart.
uint64_t hashOf(const ExtentKey& k) {
  uint64_t h = 0;
  hashCombine(h, fnv1a64Of(k.font));
  hashCombine(h, fnv1a64Of(k.length));
  hashCombine(h, hashBytes(k.text, k.length));
  return h;
}

struct Cache {
  std::mutex mutex;
  LruTable<ExtentKey, gfx::SIZE> table{kTextExtentCacheEntries};  // guarded by mutex
};
Cache& cache() {
  static Cache* c = new Cache;  // lives to the end of the process; other threads may still measure
  return *c;
}

// False when the text does not fit a key (it is then measured without the cache).
bool makeKey(ExtentKey& key, const char* text, size_t length, const gfx::HFONT& font) {
  // A text of 4,095 bytes still fits and one of 4,096 does not; no terminator is stored, as the
  // length is kept.
  if (length > kTextExtentKeyBytes) return false;
  key.font = font.get();
  key.fontRef = font;
  key.length = length;
  std::memcpy(key.text, text, length);
  return true;
}

// Measures the whole text; false when it cannot be measured (nothing is cached then).
bool measure(gfx::DC& dc, const char* text, size_t length, const gfx::HFONT& font, gfx::SIZE* out) {
  *out = gfx::SIZE{};
  std::u16string wide;
  platform::os::gbkToUtf16(std::string_view(text, length), wide);
  if (wide.empty() || wide.size() >= 65536) return false;
  gfx::HGDIOBJ old;
  // The former object is selected again afterwards, so the DC leaves with the font it came with.
  if (font) old = dc.SelectObject(font);
  const bool ok = dc.GetTextExtentPoint32W(wide.data(), static_cast<int>(wide.size()), out);
  if (font && old) dc.SelectObject(old);
  if (!ok) *out = gfx::SIZE{};
  return ok;
}

}  // namespace

gfx::SIZE getCachedTextExtent(gfx::DC* hdc, const char* text, const gfx::HFONT& font) {
  if (hdc == nullptr || text == nullptr || text[0] == '\0') return {};
  const size_t length = std::strlen(text);
  ExtentKey key;
  if (!makeKey(key, text, length, font)) return measureTextExtent(hdc, text, font);
  // Hashed before locking; the same value serves the lookup and the insertion.
  const uint64_t hash = hashOf(key);
  Cache& c = cache();
  gfx::SIZE size{};
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.table.find(key, hash, &size)) return size;
  }
  // The size is (0, 0) here, and returning before the insertion lets a later call try again.
  if (!measure(*hdc, text, length, font, &size)) return size;
  std::lock_guard<std::mutex> lock(c.mutex);
  c.table.insert(key, hash, size);
  return size;
}

gfx::SIZE measureTextExtent(gfx::DC* hdc, const char* text, const gfx::HFONT& font) {
  if (hdc == nullptr || text == nullptr || text[0] == '\0') return {};
  gfx::SIZE size{};
  measure(*hdc, text, std::strlen(text), font, &size);
  return size;
}

size_t textExtentCacheSize() {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.table.size();
}

bool textExtentCached(const char* text, const gfx::HFONT& font) {
  ExtentKey key;
  if (text == nullptr || !makeKey(key, text, std::strlen(text), font)) return false;
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.table.contains(key, hashOf(key));
}

void clearTextExtentCache() {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  // A thread that is measuring at this moment can still insert its result afterwards.
  c.table.clear();
}

}  // namespace chart::engine
