// The "SysDateTimePick32" system class on the toolkit's date edit: a short date with a drop-down
// calendar filling the window's client area, in the font WM_SETFONT gives it. It starts at today's
// date; DTM_GETSYSTEMTIME and DTM_SETSYSTEMTIME read and set the date. No change notification is
// sent: its owners read the date when they need it.
#include <QtCore/QDate>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QWidget>

#include <algorithm>

#include "platform/ui/messages.h"
#include "platform/ui/system_classes.h"

namespace platform::ui::detail {
namespace {

QDateEdit* dateEditOf(WindowRecord& rec) {
    auto* host = static_cast<QWidget*>(rec.widget);
    return host ? qobject_cast<QDateEdit*>(host->focusProxy()) : nullptr;
}

}  // namespace

void createDateControl(WindowRecord& rec, const CREATESTRUCTW& cs) {
    auto* host = static_cast<QWidget*>(rec.widget);
    if (!host) return;
    auto* edit = new QDateEdit(QDate::currentDate(), host);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    edit->setGeometry(rec.inset.left, rec.inset.top, std::max(0, cs.cx - rec.inset.left - rec.inset.right),
                      std::max(0, cs.cy - rec.inset.top - rec.inset.bottom));
    host->setFocusProxy(edit);
    edit->show();
}

LRESULT dateClassProc(WindowRecord& rec, UINT m, WPARAM w, LPARAM l) {
    QDateEdit* edit = dateEditOf(rec);
    if (!edit) return defaultProc(rec, m, w, l);
    switch (m) {
    case DTM_GETSYSTEMTIME: {
        auto* out = reinterpret_cast<SYSTEMTIME*>(l);
        const QDate d = edit->date();
        if (out == nullptr) return GDT_ERROR;
        if (!d.isValid()) return GDT_NONE;
        *out = SYSTEMTIME{};
        out->wYear = static_cast<WORD>(d.year());
        out->wMonth = static_cast<WORD>(d.month());
        out->wDay = static_cast<WORD>(d.day());
        out->wDayOfWeek = static_cast<WORD>(d.dayOfWeek() % 7);
        return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME: {
        const auto* in = reinterpret_cast<const SYSTEMTIME*>(l);
        if (static_cast<LRESULT>(w) != GDT_VALID || in == nullptr) return FALSE;
        const QDate d(in->wYear, in->wMonth, in->wDay);
        if (!d.isValid() || d < edit->minimumDate() || d > edit->maximumDate()) return FALSE;
        edit->setDate(d);
        return TRUE;
    }
    case WM_SETFONT:
        setControlFont(rec, edit, w);
        return 0;
    case WM_SIZE:
        edit->setGeometry(rec.inset.left, rec.inset.top, LOWORD(static_cast<uintptr_t>(l)), HIWORD(static_cast<uintptr_t>(l)));
        return 0;
    default:
        return defaultProc(rec, m, w, l);
    }
}

}  // namespace platform::ui::detail
