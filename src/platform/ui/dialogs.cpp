/*
 * Shows file dialogs and message boxes with Qt or, while a responder is installed, asks that
 * function and creates no widget. Both file functions reduce either source to an optional path,
 * treat an empty one as a cancel and run the rest through the same extension step, so a scripted
 * answer is completed like a picked one. The message box translates kind and icon bits for Qt and
 * the pressed button back into an ID constant.
 */
#include "platform/ui/dialogs.h"

#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

#include <vector>

#include "platform/ui/window_table.h"

namespace platform::ui {
namespace {

std::function<std::optional<std::u16string>(std::u16string_view)> g_responder;

QString q(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
std::u16string u(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())); }

QWidget* ownerWidget(HWND owner) {
    detail::WindowRecord* rec = detail::rootOf(detail::lookup(owner));
    return rec ? static_cast<QWidget*>(rec->widget) : nullptr;
}

// Only a dot after the last separator counts as an extension: with csv, /data.v2/report has its
// dot at 5 and its slash at 8, so it becomes /data.v2/report.csv. A name ending in a dot is left
// as it is. defExt comes without its dot.
std::u16string withExtension(std::u16string path, std::u16string_view defExt) {
    if (defExt.empty()) return path;
    size_t slash = path.find_last_of(u"/\\");
    size_t dot = path.find_last_of(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) {
        path.push_back(u'.');
        path.append(defExt);
    }
    return path;
}

// Calls g_responder unchecked, and an empty std::function throws when called, so callers test it
// first.
std::optional<std::u16string> ask(std::u16string_view kind, std::u16string_view what) {
    std::u16string request(kind);
    request.push_back(u':');
    request.append(what);
    return g_responder(request);
}

}  // namespace

std::u16string DialogFilterOf(std::u16string_view filter) {
    std::vector<std::u16string> parts;
    std::u16string cur;
    for (char16_t c : filter) {
        if (c == u'|') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    std::u16string out;
    // Parts go in pairs, name then patterns, so an unpaired last name is dropped. The empty part
    // left by a closing double bar goes the same way, or ends the list if more follows it.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break;
        std::u16string patterns = parts[i + 1];
        for (char16_t& c : patterns)
            if (c == u';') c = u' ';
        if (!out.empty()) out += u";;";
        out += parts[i] + u" (" + patterns + u")";
    }
    return out;
}

std::optional<std::u16string> GetOpenFileName(HWND owner, std::u16string_view filter, std::u16string_view defExt,
                                              std::u16string_view initial) {
    std::optional<std::u16string> chosen;
    if (g_responder) {
        chosen = ask(u"open", initial);
    } else {
        QString path = QFileDialog::getOpenFileName(ownerWidget(owner), QString(), q(initial), q(DialogFilterOf(filter)),
                                                    nullptr, QFileDialog::DontUseNativeDialog);
        if (!path.isEmpty()) chosen = u(path);
    }
    if (!chosen || chosen->empty()) return std::nullopt;
    return withExtension(*chosen, defExt);
}

std::optional<std::u16string> GetSaveFileName(HWND owner, std::u16string_view filter, std::u16string_view defExt,
                                              std::u16string_view name, bool confirmOverwrite) {
    std::optional<std::u16string> chosen;
    if (g_responder) {
        chosen = ask(u"save", name);
    } else {
        QFileDialog::Options o = QFileDialog::DontUseNativeDialog;
        if (!confirmOverwrite) o |= QFileDialog::DontConfirmOverwrite;
        QString path = QFileDialog::getSaveFileName(ownerWidget(owner), QString(), q(name), q(DialogFilterOf(filter)),
                                                    nullptr, o);
        if (!path.isEmpty()) chosen = u(path);
    }
    if (!chosen || chosen->empty()) return std::nullopt;
    return withExtension(*chosen, defExt);
}

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT mb) {
    const UINT kind = mb & 0x0F;
    // The answer for a dismissed box or an unusable responder answer. It depends on the kind
    // because a yes/no box has no cancel to report: MB_YESNO gives IDNO and MB_OK gives IDOK.
    const int cancelAnswer = kind == MB_OK ? IDOK : kind == MB_YESNO ? IDNO : IDCANCEL;
    if (g_responder) {
        auto answer = ask(u"message", text ? std::u16string_view(text) : std::u16string_view());
        if (!answer || answer->empty()) return cancelAnswer;
        int id = 0;
        // Reads the id in decimal, so 6 comes back as IDYES; one character that is no digit turns
        // the whole answer into cancelAnswer.
        for (char16_t c : *answer) {
            if (c < u'0' || c > u'9') return cancelAnswer;
            id = id * 10 + (c - u'0');
        }
        return id;
    }
    QMessageBox box(ownerWidget(owner));
    box.setText(q(text ? std::u16string_view(text) : std::u16string_view()));
    box.setWindowTitle(q(caption ? std::u16string_view(caption) : std::u16string_view()));
    // The icon is a number in these four bits, not a set of flags: MB_ICONWARNING (0x30) has the
    // bits of both MB_ICONERROR and MB_ICONQUESTION, so the whole value has to be compared.
    switch (mb & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    switch (kind) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return cancelAnswer;
    }
}

void SetDialogTestResponder(std::function<std::optional<std::u16string>(std::u16string_view)> responder) {
    g_responder = std::move(responder);
}

}  // namespace platform::ui
