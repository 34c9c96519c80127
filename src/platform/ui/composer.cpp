// Composes our own top-levels into one picture, as a compositor would show them: the layer is the
// window system here, so the picture follows our z-order, opacity, colour keys and cloaking.
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/styles.h"
#include "platform/ui/window_table.h"

namespace platform::ui {
namespace detail {
void* hostSurfaceImage(WindowRecord& rec);  // host.cpp
}

bool SaveDesktopPng(const char* path, RECT area) {
    if (!path || IsRectEmpty(area) || !IsUiStarted()) return false;
    QImage desk(Width(area), Height(area), QImage::Format_ARGB32_Premultiplied);
    desk.fill(Qt::black);
    {
        QPainter p(&desk);
        std::vector<HWND> order(detail::topLevels().rbegin(), detail::topLevels().rend());
        for (HWND h : order) {
            detail::WindowRecord* rec = detail::lookup(h);
            if (!rec || !(rec->style & WS_VISIBLE) || rec->cloaked || rec->minimized || rec->paintCount == 0) continue;
            auto* w = static_cast<QWidget*>(rec->widget);
            if (!w) continue;
            QImage img;
            const bool layered = rec->exStyle & WS_EX_LAYERED;
            if (layered && (rec->perPixelAlpha || (rec->layeredFlags & LWA_COLORKEY))) {
                if (auto* kept = static_cast<QImage*>(detail::hostSurfaceImage(*rec))) img = *kept;
            } else {
                img = w->grab().toImage();
            }
            if (!(rec = detail::lookup(h))) continue;
            p.setOpacity(layered && (rec->layeredFlags & LWA_ALPHA) ? rec->alpha / 255.0 : 1.0);
            p.drawImage(QPoint(rec->rect.left - area.left, rec->rect.top - area.top), img);
        }
    }
    return desk.convertToFormat(QImage::Format_RGB32).save(QString::fromUtf8(path), "PNG");
}

}  // namespace platform::ui
