/*
 * Hands out GDI pens and solid brushes from two hash maps, creating an object on the first request
 * for its key and returning the stored handle from then on. Pens and brushes have separate
 * mutexes, and no function here holds both at once, so there is no lock order to keep. Once the
 * maps are emptied, a later request fills them again.
 */
#include "chart/engine/draw/gdi_object_cache.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace chart::engine {

namespace gfx = platform::gfx;

namespace {

struct PenKey {
  int32_t style, width;
  gfx::COLORREF colour;
  bool operator==(const PenKey&) const = default;
};
struct PenKeyHash {
  // Mixes the fields as digits in base 1000003: colour 1, width 2 and style 0 give (1000003 + 2) *
  // 1000003 = 1000008000015.
  size_t operator()(const PenKey& k) const {
    const uint64_t m = 1000003;
    return static_cast<size_t>((static_cast<uint64_t>(k.colour) * m + static_cast<uint64_t>(static_cast<int64_t>(k.width))) * m +
                               static_cast<uint64_t>(static_cast<int64_t>(k.style)));
  }
};

std::mutex g_penMutex;
std::unordered_map<PenKey, gfx::HPEN, PenKeyHash> g_pens;  // guarded by g_penMutex
std::mutex g_brushMutex;
std::unordered_map<gfx::COLORREF, gfx::HBRUSH> g_brushes;  // guarded by g_brushMutex

}  // namespace

gfx::HPEN getCachedPen(int width, gfx::COLORREF colour) {
  const PenKey key{gfx::PS_SOLID, width, colour};
  std::lock_guard<std::mutex> lock(g_penMutex);
  if (auto it = g_pens.find(key); it != g_pens.end()) return it->second;
  // Creation runs under the lock, so two threads asking for the same new pen cannot both create
  // it.
  gfx::HPEN pen = gfx::CreatePen(gfx::PS_SOLID, width, colour);
  if (pen) g_pens.emplace(key, pen);
  return pen;
}

gfx::HBRUSH getCachedSolidBrush(gfx::COLORREF colour) {
  std::lock_guard<std::mutex> lock(g_brushMutex);
  if (auto it = g_brushes.find(colour); it != g_brushes.end()) return it->second;
  gfx::HBRUSH brush = gfx::CreateSolidBrush(colour);
  if (brush) g_brushes.emplace(colour, brush);
  return brush;
}

void clearGdiObjectCaches() {
  {
    std::lock_guard<std::mutex> lock(g_penMutex);
    g_pens.clear();
  }
  std::lock_guard<std::mutex> lock(g_brushMutex);
  g_brushes.clear();
}

GdiObjectCacheSizes gdiObjectCacheSizes() {
  GdiObjectCacheSizes sizes;
  {
    std::lock_guard<std::mutex> lock(g_penMutex);
    sizes.pens = g_pens.size();
  }
  std::lock_guard<std::mutex> lock(g_brushMutex);
  sizes.brushes = g_brushes.size();
  return sizes;
}

}  // namespace chart::engine
