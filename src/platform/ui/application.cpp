/*
 * Brings up the Qt application once per process and adapts its global state for the layer. InitUi
 * runs in a fixed order: scaling environment and attributes, then the application object, then the
 * default font, the stored platform name and the queue, and last the activation hook. The other
 * functions read what it left behind.
 */
#include "platform/ui/application.h"

#include <QtCore/QByteArray>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

#include <string>

#include "platform/ui/input_router.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/queue_start.h"

namespace platform::ui {
namespace {
std::string g_platform;
}

int InitUi(int& argc, char** argv) {
    // A repeated call changes nothing: it answers 0 on the UI thread and -1 on another.
    if (qApp) {
        return IsUiThread() ? 0 : -1;
    }
    // One toolkit unit is one device pixel; the panes scale themselves per monitor.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // The environment has to be settled before the constructor below, which is where Qt reads it.
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication::setAttribute(Qt::AA_NativeWindows, false);
    // QApplication keeps a reference to the count it is given, so it gets a static that outlives
    // this call.
    static int s_argc = argc;
    auto* app = new QApplication(s_argc, argv);
    app->setQuitOnLastWindowClosed(false);
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(12);
    f.setHintingPreference(QFont::PreferNoHinting);
    QApplication::setFont(f);
    g_platform = QGuiApplication::platformName().toStdString();
    detail::startQueue();
    QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [](Qt::ApplicationState s) {
        static bool active = false;
        bool now = s == Qt::ApplicationActive;
        // Qt reports several states that are not active; a step from inactive to hidden, say, is
        // swallowed here, so the handler sees changes of the flag alone.
        if (now != active) {
            active = now;
            detail::onApplicationActive(now);
        }
    });
    return 0;
}

bool IsUiStarted() { return qApp != nullptr; }

const char* UiPlatformName() { return g_platform.c_str(); }

}  // namespace platform::ui
