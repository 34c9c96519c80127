/*
 * Formats a printf-style message into one line and appends it to a log whose path is derived
 * afresh on each call, with one mutex guarding both the program path and the writes within this
 * process.
 */
#include "app/self_update_log.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "app/civil_date.h"
#include "platform/os/clock.h"
#include "platform/os/process.h"

namespace {

std::mutex g_mutex;
std::string g_program;  // guarded by g_mutex

}  // namespace

std::string directoryOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

void setSelfUpdateLogProgram(const std::string& programPath) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_program = programPath;
}

std::string selfUpdateLogPath() {
    std::string program;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        program = g_program;
    }
    if (program.empty()) program = platform::os::executablePath();
    return directoryOf(program) + "/logs/self_update.log";
}

void selfUpdateLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Measuring the length uses up an argument list, so the first pass gets a copy and the second
    // the original.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(message.data(), message.size() + 1, format, args);
    va_end(args);

    const std::string path = selfUpdateLogPath();
    std::error_code ec;
    std::filesystem::create_directories(directoryOf(path), ec);
    const std::string line = localDateTimeText(platform::os::wallClockMs(), true) + " [" +
                             std::to_string(platform::os::currentProcessId()) + "] " + message + "\r\n";
    // Taken only now, because selfUpdateLogPath locks the same non-recursive mutex and would
    // deadlock if called under it.
    std::lock_guard<std::mutex> lock(g_mutex);
    // Binary mode keeps the "\r\n" as written; when the file cannot be opened the line is dropped
    // silently.
    if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}
