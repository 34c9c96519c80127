#pragma once
// The least of the window context's glyph atlas that the text primitives use: which characters of the
// three atlas fonts (0 small, 1 body, 2 decorative) have a glyph (printable ASCII once built, others
// after the frame start has rendered them), each glyph's advance and each font's row height, and the
// runs queued for the element being drawn, drawn by flush. Characters asked for and missing are
// pending until flushPending. UI thread only.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class D3DWindowContext;

struct GlyphEntry {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  float advance = 0, offsetX = 0, offsetY = 0;
};

class GlyphAtlas {
 public:
  bool build(D3DWindowContext* ctx);
  bool ensureGlyphs(const uint16_t* text, int count, int fontIndex);
  void addRun(const uint16_t* text, int count, float x, float y, uint32_t colorRef, int fontIndex);
  void flush();
  void release();
  // The glyph of a character, null when the atlas has none.
  const GlyphEntry* glyph(uint16_t ch, int fontIndex) const;

  std::array<std::array<GlyphEntry, 95>, 3> asciiGlyphs{};
  std::array<float, 3> rowHeight{};
  std::map<uint32_t, GlyphEntry> dynamicGlyphs;
  std::vector<std::pair<uint16_t, int32_t>> pending;
  bool ready = false;

  struct Run {
    std::u16string text;
    float x, y;
    uint32_t colour;
    int fontIndex;
  };
  std::vector<Run> runs;  // queued since the last flush

 private:
  friend void flushPending(GlyphAtlas* atlas, D3DWindowContext* ctx);
  D3DWindowContext* ctx_ = nullptr;
};

// Renders the pending glyphs (the start of a frame).
void flushPending(GlyphAtlas* atlas, D3DWindowContext* ctx);
