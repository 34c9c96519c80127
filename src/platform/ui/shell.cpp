/*
 * Checks a web address and passes it to the desktop, or to a test's opener when one is set; the
 * check comes before either, so a refused address reaches neither.
 */
#include "platform/ui/shell.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

namespace platform::ui {
namespace {
std::function<bool(std::u16string_view)> g_opener;
}

bool IsOpenableWebAddress(std::u16string_view url) {
    if (url.empty() || url.size() > 8192) return false;
    // Looks at the raw text, before the parser could change or encode a character.
    for (char16_t c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    QUrl u(QString::fromUtf16(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
    if (!u.isValid()) return false;
    const QString scheme = u.scheme().toLower();
    // A file: address fails on its scheme, and http: without a host is refused too.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
}

bool OpenWebAddress(std::u16string_view url) {
    if (!IsOpenableWebAddress(url)) return false;
    if (g_opener) return g_opener(url);
    return QDesktopServices::openUrl(QUrl(QString::fromUtf16(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode));
}

// An empty function brings the desktop back.
void SetWebOpenerForTest(std::function<bool(std::u16string_view)> opener) { g_opener = std::move(opener); }

}  // namespace platform::ui
