/*
 * Creates the process's one QGuiApplication when none exists, filling in the environment it reads
 * first. A value already set in the environment is kept.
 */
#include "platform/gfx/gui_instance.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <QGuiApplication>

namespace platform::gfx {

bool HasGuiInstance() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

bool EnsureGuiInstance() {
    if (HasGuiInstance()) return true;
    if (QCoreApplication::instance() != nullptr) return false;  // a non-GUI application object is in the way
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / ("kestrune-runtime-" + std::to_string(::getuid()));
        // Passing ec keeps a failed folder creation or permission change from throwing; the start
        // goes on regardless.
        std::error_code ec;
        fs::create_directories(dir, ec);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 0);
    }
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 0);
    // Static because QGuiApplication keeps a reference to argc and uses argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "kestrune";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives until the process ends
    return HasGuiInstance();
}

}  // namespace platform::gfx
