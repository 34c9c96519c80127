/*
 * Paints short formula texts into an off-screen image, then compares the image with a stored
 * reference or reads single pixels back. The fixture owns the document, layout, style cache and
 * styler, and the paint state merely points at them. The document's change callback has to be in
 * place before any text is set, since it tells both caches which lines are out of date. Each test
 * then adjusts the state, paints, and looks at the pixels or the cached style bytes.
 */
#include "ui/codeedit/code_text_painter.h"

#include <gtest/gtest.h>

#include "editor_font.h"
#include "platform/gfx/gfx_test_support.h"
#include "ui/codeedit/line_layout.h"
#include "ui/codeedit/style_cache.h"
#include "ui/codeedit/word_list_styler.h"

namespace gfx = platform::gfx;

namespace {

class CodeTextPainterTest : public GfxTest {
 protected:
  CodeTextPainterTest() {
    doc.onLinesChanged = [this](int f, int r, int n) {
      layout.linesChanged(f, r, n);
      styles.linesChanged(f, r, n);
    };
    // The number given with a word is an index into the style table below, so MA is drawn with
    // entry 1 and DRAWTEXT with the highlighted entry 6.
    styler.addWord(u"MA", 1, true);
    styler.addWord(u"CROSS", 1, true);
    styler.addWord(u"C", 2, false);
    styler.addWord(u"DRAWTEXT", 6, true);
    // Colours keep blue in the high byte and red in the low one, so 0xC00000 is a blue. Entry 0
    // stays at its defaults and serves text without a style.
    table[1] = {0xC00000, kQKNoColour, true};   // functions: bold blue
    table[2] = {0x800080, kQKNoColour, false};  // variables
    table[3] = {0x008000, kQKNoColour, false};  // numbers
    table[4] = {0x606060, kQKNoColour, false};  // operators
    table[5] = {0x0000C0, kQKNoColour, true};   // output names
    table[6] = {0x000000, 0x99FFFF, false};     // highlighted word
    table[7] = {0x2080A0, kQKNoColour, false};  // strings
    font = editorFont(400);
    bold = editorFont(700);
    layout.setFont(font);
    state.document = &doc;
    state.layout = &layout;
    state.styles = &styles;
    state.styler = &styler;
    state.styleTable = table;
    // Must match the size of the table, as the state holds just a pointer to it.
    state.styleCount = 8;
    state.font = font;
    state.boldFont = bold;
    state.textView = {0, 0, 240, 80};
  }
  QKCodeDocument doc;
  // Layout takes the document's address, so the document is declared before it and outlives it.
  QKLineLayout layout{&doc};
  QKStyleCache styles;
  // The four lexical styles are table indices too: numbers 3, operators 4, output names 5 and
  // strings 7.
  QKWordListStyler styler{QKLexicalStyles{3, 4, 5, 7}};
  QKCodeStyle table[8];
  gfx::HGDIOBJ font, bold;
  QKCodePaintState state;
};

TEST_F(CodeTextPainterTest, AStyledFormulaWithASelectionMatchesItsReference) {
  doc.setText(u"MA5: MA(C, 5);\nX:=CROSS(MA5,\tC);\n\tDRAWTEXT(X, L, 'buy');\nlast");
  // The selection starts at CROSS and ends behind the 'D' of the third line, so it crosses a line
  // end and covers a tab.
  state.selection = {{1, 3}, {2, 2}};
  gfx::Image img(240, 80, gfx::PixelFormat::Argb32Premultiplied);
  auto dc = gfx::DC::ForImage(img);
  paintCodeText(*dc, state, {0, 0, 240, 80});
  expectMatchesReference(img, "code_text_styled", 48, 40);
}

TEST_F(CodeTextPainterTest, PaintsOnlyTheTextAreaAndRestylesAChangedLine) {
  doc.setText(u"MA");
  gfx::Image img(240, 80, gfx::PixelFormat::Argb32Premultiplied);
  auto dc = gfx::DC::ForImage(img);
  state.background = 0x00FF00;
  paintCodeText(*dc, state, {0, 0, 240, 80});
  EXPECT_EQ(dc->GetPixel(1, 1), 0x00FF00u);  // the inset keeps its background
  EXPECT_EQ(styles.ensureLineStyled(doc, &styler, 0), (std::vector<std::uint8_t>{1, 1}));
  doc.insertRaw({0, 2}, u"X:");
  // The insertion turns the line into "MAX:". That is no listed word, but it opens the line and a
  // colon follows, so it becomes an output name (5) and an operator (4). Cached bytes of the old
  // line would still read 1, 1.
  EXPECT_EQ(styles.ensureLineStyled(doc, &styler, 0), (std::vector<std::uint8_t>{5, 5, 5, 4}));
  // Without a styler the bytes are plain; an empty clip paints nothing.
  doc.setText(u"MA");
  EXPECT_EQ(styles.ensureLineStyled(doc, nullptr, 0), (std::vector<std::uint8_t>{0, 0}));
  state.background = 0x0000FF;
  // Left and right are both 5, so the clip has no width, and the pixel keeps the earlier green
  // although the background has changed.
  paintCodeText(*dc, state, {5, 5, 5, 40});
  EXPECT_EQ(dc->GetPixel(1, 1), 0x00FF00u);
}

TEST_F(CodeTextPainterTest, ACompositionIsUnderlinedAtItsColumnAndPushesTheRestRight) {
  doc.setText(u"ab");
  // Without a styler all text uses textColour, so ink and background can be told apart by exact
  // values.
  state.styler = nullptr;
  state.textColour = 0x0000FF;
  state.background = 0xFFFFFF;
  gfx::Image plain(240, 80, gfx::PixelFormat::Argb32Premultiplied);
  auto plainDc = gfx::DC::ForImage(plain);
  paintCodeText(*plainDc, state, {0, 0, 240, 80});
  state.composition = u"zz";
  state.compositionAt = {0, 1};
  gfx::Image composed(240, 80, gfx::PixelFormat::Argb32Premultiplied);
  auto dc = gfx::DC::ForImage(composed);
  paintCodeText(*dc, state, {0, 0, 240, 80});
  const int x0 = state.textView.left + state.metrics.padX;
  const int compX = x0 + layout.xOfColumn(0, 1);
  gfx::SIZE size{};
  layout.measuringDC().GetTextExtentPoint32W(u"zz", 2, &size);
  const int width = size.cx;
  // The underline lies on the last pixel row of the line. The ink count below stops one row above
  // it, so that only glyph pixels are counted.
  const int underline = state.textView.top + state.metrics.padY + layout.lineHeight() - 1;
  EXPECT_EQ(dc->GetPixel(compX + 1, underline), 0x0000FFu);
  EXPECT_EQ(dc->GetPixel(compX + width - 1, underline), 0x0000FFu);
  EXPECT_EQ(dc->GetPixel(compX + width + 1, underline), 0xFFFFFFu);
  // The 'b' is drawn a composition's width further right, where the plain picture has no ink.
  auto inked = [&](gfx::DC& d) {
    int n = 0;
    for (int y = 0; y < layout.lineHeight() - 1; ++y)
      for (int x = 0; x < layout.charWidth(); ++x)
        n += d.GetPixel(compX + width + x, state.textView.top + state.metrics.padY + y) != 0xFFFFFFu;
    return n;
  };
  // In cells of the fixed font, "ab" fills cells 0 and 1, while the box examined is cell 3: one
  // for the 'a' and two for "zz". Only the shifted 'b' can put ink there.
  EXPECT_EQ(inked(*plainDc), 0);
  EXPECT_GT(inked(*dc), 5);
}

}  // namespace
