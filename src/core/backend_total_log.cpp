/*
 * Keeps one process-wide log behind an atomic pointer, where null means closed. Opening queues the
 * start line and then publishes the pointer; writers load it without a lock and queue their lines;
 * closing takes the pointer back, queues the last line, drains the log and deletes it. The mutex
 * orders opening and closing against each other but does not hold back writers, which is why they
 * must have stopped before the close. Shut-down stage messages bypass this log and go to
 * TracePrint.
 */
#include "core/backend_total_log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "core/async_log_file.h"
#include "core/china_time.h"
#include "core/file_system.h"
#include "core/trace_print.h"
#include "platform/os/code_page.h"

std::atomic<AsyncLogFile*> totalLog{nullptr};

namespace {

constexpr char kInfoName[] = "信息";

const char* levelName(int level) noexcept {
    switch (level) {
        case total_log_level::Debug: return "调试";
        case total_log_level::Warning: return "警告";
        case total_log_level::Error: return "错误";
        default: return kInfoName;
    }
}

// Makes the null check and the later store one step; otherwise two openers could both see null and
// the second would overwrite the first one's pointer.
std::mutex g_openMutex;

}  // namespace

void writeBackendTotalLog(const char* accountId, long long strategyId, long long legId, long long autotradeId,
                          int level, const char* text) noexcept {
    AsyncLogFile* log = totalLog.load(std::memory_order_acquire);
    if (log == nullptr) return;
    // The three ids need at most 86 characters, even with 20-character numbers, so they fit.
    char ids[128];
    std::size_t used = 0;
    ids[0] = '\0';
    auto appendId = [&](const char* format, long long id) {
        if (id == 0 || used >= sizeof(ids) - 1) return;
        const int n = std::snprintf(ids + used, sizeof(ids) - used, format, id);
        // snprintf returns the length it wanted, not what it wrote, so the sum is capped at the
        // last index of the buffer.
        if (n > 0) used = std::min(sizeof(ids) - 1, used + static_cast<std::size_t>(n));
    };
    appendId(" strategy=%lld", strategyId);
    appendId(" leg=%lld", legId);
    appendId(" autotrade=%lld", autotradeId);
    const char* account = (accountId != nullptr && *accountId != '\0') ? accountId : "-";
    // The text comes last, so when the line is too long the stamp, level and ids survive and the
    // end of the text is cut.
    log->printf("%s\t%s\taccount=%s%s\t%s", nowBeijingText(), levelName(level), account, ids,
                text != nullptr ? text : "");
}

void logShutStage(const char* accountId, const char* format, ...) {
    char message[512];
    // A null format leaves the message empty, and the stage prefix is still printed.
    message[0] = '\0';
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        if (std::vsnprintf(message, sizeof(message), format, args) < 0) message[0] = '\0';
        va_end(args);
    }
    // A routine step of the shut-down: the diagnostic log's, not the trader's. The message is UTF-8
    // like every back-end log text; the debug print takes the system code page.
    (void)accountId;
    TracePrint("[SHUTSTAGE] %s\n", platform::os::utf8ToGbk(message).c_str());
}

void BackendTotalLog(const char* logRoot) {
    std::lock_guard lock(g_openMutex);
    // A second call keeps the file already open, even when it names another root.
    if (totalLog.load(std::memory_order_acquire) != nullptr) return;
    std::string root = (logRoot != nullptr && *logRoot != '\0') ? std::string(logRoot) : currentDirectory();
    makeDirectories(root + "/logs");
    const std::string path = root + "/logs/multileg.log";
    std::unique_ptr<AsyncLogFile> log = AsyncLogFile::create();
    if (!log->open(path)) {
        char notice[1024];
        std::snprintf(notice, sizeof(notice), "[BackendTotalLog] open failed: %s (总日志缺失, 账户日志不受影响)",
                      path.c_str());
        TracePrint("%s", platform::os::utf8ToGbk(notice).c_str());
        log->close();
        // The pointer is still null here, so a later call may try again.
        return;
    }
    // Queued before the pointer is published, so no other thread's line can come ahead of it.
    log->printf("%s\t%s\t==== multileg %s ====", nowBeijingText(), kInfoName, "总日志启动");
    totalLog.store(log.release(), std::memory_order_release);
}

void closeBackendTotalLog() {
    std::lock_guard lock(g_openMutex);
    // Clearing the pointer first makes later writers return at their null check.
    AsyncLogFile* log = totalLog.exchange(nullptr, std::memory_order_acq_rel);
    if (log == nullptr) return;
    log->printf("%s\t%s\t==== multileg %s ====", nowBeijingText(), kInfoName, "总日志关闭");
    log->close();
    delete log;
}
