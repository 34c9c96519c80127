// The test programs' fonts: a test sees only the families scripts/setup installs, whatever else the
// machine has, so installing another font never changes a picture.

#include "gfx_test_support.h"

#include "platform/gfx/fonts.h"

namespace {

using namespace platform::gfx;

class TraderSeesHermeticFonts : public GfxTest {};

TEST_F(TraderSeesHermeticFonts, OnlyTheFamiliesTheSetUpInstallsAreSeen) {
    for (const char16_t* family : {u"DejaVu Sans", u"DejaVu Sans Mono", u"DejaVu Serif", u"WenQuanYi Micro Hei"})
        EXPECT_TRUE(IsKnownFamily(family)) << "installed by the set-up";
    // Fonts other packages bring along (the fallbacks of a desktop, the PostScript clones, a mono face).
    for (const char16_t* family : {u"Droid Sans Fallback", u"Noto Mono", u"Nimbus Sans", u"Nimbus Roman",
                                   u"Noto Sans CJK SC", u"Unifont", u"Liberation Sans"})
        EXPECT_FALSE(IsKnownFamily(family)) << "a font outside the tests' own configuration";
}

TEST_F(TraderSeesHermeticFonts, EveryFaceTheCodeNamesResolvesToASetUpFamily) {
    struct Case {
        const char16_t* face;
        const char16_t* actual;
    };
    for (const Case& c : {Case{u"Arial", u"DejaVu Sans"}, Case{u"Consolas", u"DejaVu Sans Mono"},
                          Case{u"Times New Roman", u"DejaVu Serif"}, Case{u"微软雅黑", u"WenQuanYi Micro Hei"},
                          Case{u"Helvetica", u"WenQuanYi Micro Hei"}, Case{u"No Such Face", u"WenQuanYi Micro Hei"}}) {
        FontDesc d;
        d.face = c.face;
        ResolvedFont font(d);
        EXPECT_EQ(font.actualFamily(), std::u16string(c.actual)) << std::string(font.family().begin(), font.family().end());
    }
}

}  // namespace
