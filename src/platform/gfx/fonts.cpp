/*
 * Turns a face name into a list of font families, builds a QFont from it and measures text with
 * that font. A name goes through the alias table first, then the families installed, then falls
 * back to the CJK face. ResolvedFont does this once in its constructor and rounds the metrics
 * there; later calls read the stored font. Text widths are cached per font object, and nothing
 * guards that cache against use from several threads.
 */
#include "platform/gfx/fonts.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <unordered_map>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>

namespace platform::gfx {
namespace {

constexpr const char16_t* kCjkFace = u"WenQuanYi Micro Hei";
constexpr const char16_t* kCjkFallback = u"Noto Sans CJK SC";

// The key must be in lower case, since aliasOf() lowers the requested name and then compares for
// equality.
struct FaceAlias {
    const char16_t* windowsFace;
    const char16_t* family;
};

constexpr FaceAlias kAliases[] = {
    {u"微软雅黑", kCjkFace},        {u"microsoft yahei", kCjkFace}, {u"microsoft yahei ui", kCjkFace},
    {u"simsun", kCjkFace},          {u"宋体", kCjkFace},            {u"新宋体", kCjkFace},
    {u"nsimsun", kCjkFace},         {u"simhei", kCjkFace},          {u"黑体", kCjkFace},
    {u"segoe ui", u"DejaVu Sans"},  {u"tahoma", u"DejaVu Sans"},    {u"arial", u"DejaVu Sans"},
    {u"ms shell dlg", u"DejaVu Sans"}, {u"ms shell dlg 2", u"DejaVu Sans"}, {u"verdana", u"DejaVu Sans"},
    {u"consolas", u"DejaVu Sans Mono"}, {u"courier new", u"DejaVu Sans Mono"},
    {u"lucida console", u"DejaVu Sans Mono"},
    {u"times new roman", u"DejaVu Serif"}, {u"georgia", u"DejaVu Serif"}, {u"gabriola", u"DejaVu Serif"},
};

// Lowers ASCII letters and leaves other characters alone, so Chinese face names compare as they
// are and the locale's rules for non-ASCII letters play no part.
std::u16string lower(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out)
        if (c < 128) c = static_cast<char16_t>(std::towlower(c));
    return out;
}

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

std::u16string u16(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())); }

const char16_t* aliasOf(std::u16string_view face) {
    const std::u16string key = lower(face);
    for (const auto& a : kAliases)
        if (key == a.windowsFace) return a.family;
    return nullptr;
}

bool installed(const QString& family) { return QFontDatabase::hasFamily(family); }

QFont buildFont(const FontDesc& d) {
    QFont f;
    QStringList families;
    // Qt tries the families in order, character by character: the mapped face first, then the CJK
    // faces for glyphs it lacks. The test below keeps the CJK face from being listed twice.
    families << qs(MapFaceName(d.face));
    if (families.front() != qs(kCjkFace)) families << qs(kCjkFace);
    families << qs(kCjkFallback);
    f.setFamilies(families);
    // Qt refuses a pixel size of 0 or less, so the smallest font is 1 pixel.
    f.setPixelSize(std::max(1, d.pixelSize));
    f.setWeight(static_cast<QFont::Weight>(std::clamp(d.weight, 100, 900)));
    f.setItalic(d.italic);
    f.setUnderline(d.underline);
    f.setStrikeOut(d.strikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::NoSubpixelAntialias);
    f.setKerning(true);
    return f;
}

}  // namespace

// The alias wins even when the Windows face itself is installed, which keeps the look the same
// across machines. An empty name ends at the CJK face.
std::u16string MapFaceName(std::u16string_view face) {
    if (const char16_t* alias = aliasOf(face)) return alias;
    if (!face.empty() && installed(qs(face))) return std::u16string(face);
    return kCjkFace;
}

// Stricter than MapFaceName(), which finds a family for whatever it is given: here an empty or
// unknown name is false.
bool IsKnownFamily(std::u16string_view face) {
    if (face.empty()) return false;
    return aliasOf(face) != nullptr || installed(qs(face));
}

// Keeps the Qt types out of the header. The cache can grow inside const methods because constness
// does not reach through the unique_ptr.
struct ResolvedFont::Impl {
    QFont font;
    std::unordered_map<std::u16string, double> advances;
};

ResolvedFont::ResolvedFont(const FontDesc& desc) : desc_(desc), impl_(std::make_unique<Impl>()) {
    impl_->font = buildFont(desc);
    const QFontMetricsF m(impl_->font);
    metrics_.ascentF = static_cast<float>(m.ascent());
    metrics_.descentF = static_cast<float>(m.descent());
    metrics_.lineGapF = static_cast<float>(m.leading());
    metrics_.ascent = static_cast<int>(std::lround(m.ascent()));
    metrics_.descent = static_cast<int>(std::lround(m.descent()));
    // The sum of the rounded parts, not the rounded sum, so that height = ascent + descent holds
    // exactly: 11.5 and 3.5 give 12 + 4 = 16, though the unrounded sum is 15.
    metrics_.height = metrics_.ascent + metrics_.descent;
    metrics_.internalLeading = std::max(0, metrics_.height - desc.pixelSize);
    metrics_.externalLeading = std::max(0, static_cast<int>(std::lround(m.leading())));
    metrics_.averageCharWidth = static_cast<int>(std::lround(m.averageCharWidth()));
    metrics_.maxCharWidth = static_cast<int>(std::lround(m.maxWidth()));
}

// Defined here because the unique_ptr needs the complete Impl to destroy it.
ResolvedFont::~ResolvedFont() = default;

std::u16string ResolvedFont::family() const { return u16(impl_->font.families().value(0)); }

std::u16string ResolvedFont::actualFamily() const { return u16(QFontInfo(impl_->font).family()); }

float ResolvedFont::advance(std::u16string_view text) const { return static_cast<float>(measure(text)); }

double ResolvedFont::measure(std::u16string_view text) const {
    auto& advances = impl_->advances;
    const std::u16string key(text);
    if (auto it = advances.find(key); it != advances.end()) return it->second;
    // The whole cache is dropped rather than single entries, which bounds its memory without
    // tracking use. The text being measured is then added to the empty map.
    if (advances.size() >= 4096) advances.clear();
    const double width = QFontMetricsF(impl_->font).horizontalAdvance(qs(text));
    advances.emplace(key, width);
    return width;
}

// Points into this object, so it must not be used after the ResolvedFont is gone.
const void* ResolvedFont::native() const { return &impl_->font; }

int EmPixelsForLogHeight(std::u16string_view face, int logHeight, int weight, bool italic) {
    if (logHeight < 0) return -logHeight;
    if (logHeight == 0) return 12;
    // A cell height: scale a probe em so that ascent + descent matches it.
    FontDesc probe;
    probe.face = std::u16string(face);
    probe.pixelSize = 100;
    probe.weight = weight;
    probe.italic = italic;
    const QFontMetricsF m(buildFont(probe));
    const double cell = m.ascent() + m.descent();
    if (cell <= 0) return logHeight;
    // Assumes the cell grows in proportion to the em. If the 100-pixel probe has a cell of 125, a
    // requested cell of 20 gives 20 * 100 / 125 = 16 pixels.
    return std::max(1, static_cast<int>(std::lround(logHeight * 100.0 / cell)));
}

}  // namespace platform::gfx
