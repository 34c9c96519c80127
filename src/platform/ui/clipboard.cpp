/*
 * Wraps Qt's clipboard in the open, change, close order of the Windows calls. Emptying and setting
 * need the clipboard open; reading does not look at that state. Text is held as UTF-16, and the
 * GBK variants convert on the way in or out.
 */
#include "platform/ui/clipboard.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtCore/QMimeData>

#include "platform/os/code_page.h"

namespace platform::ui {
namespace {
// Guards this process's own calls; it takes no lock on the system clipboard.
bool g_open = false;

// Null until the Qt application exists. OpenClipboard refuses in that case, which is why the calls
// that require it to be open use the board unchecked.
QClipboard* board() { return qGuiApp ? QGuiApplication::clipboard() : nullptr; }

// The length is passed along, so the view needs no terminator.
QString q(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

bool OpenClipboard(HWND) {
    if (g_open || !board()) return false;
    g_open = true;
    return true;
}

bool EmptyClipboard() {
    if (!g_open) return false;
    board()->clear(QClipboard::Clipboard);
    return true;
}

bool CloseClipboard() {
    if (!g_open) return false;
    g_open = false;
    return true;
}

bool SetClipboardText(std::u16string_view text) {
    if (!g_open) return false;
    board()->setText(q(text), QClipboard::Clipboard);
    return true;
}

bool SetClipboardTextGbk(std::string_view gbk) { return SetClipboardText(platform::os::gbkToUtf16(gbk)); }

std::optional<std::u16string> GetClipboardText(UINT cf) {
    if (!board() || (cf != CF_UNICODETEXT && cf != CF_TEXT)) return std::nullopt;
    const QMimeData* data = board()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText()) return std::nullopt;
    QString t = data->text();
    std::u16string out(reinterpret_cast<const char16_t*>(t.utf16()), static_cast<size_t>(t.size()));
    // The narrow form holds only what GBK can: read back through it.
    if (cf == CF_TEXT) out = platform::os::gbkToUtf16(platform::os::utf16ToGbk(out));
    return out;
}

std::optional<std::string> GetClipboardTextGbk() {
    auto t = GetClipboardText(CF_UNICODETEXT);
    if (!t) return std::nullopt;
    // Starts from the full text and converts once; a character outside GBK is lost at this step.
    return platform::os::utf16ToGbk(*t);
}

// Fetches and converts the text just to see whether there is any, so in a loop it costs as much as
// reading. Formats other than the two text ones give false.
bool IsClipboardFormatAvailable(UINT cf) { return GetClipboardText(cf).has_value(); }

}  // namespace platform::ui
