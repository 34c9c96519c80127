#include "core/trace_print.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/async_log_file.h"
#include "platform/os/code_page.h"
#include "platform/os/debug_output.h"

std::atomic<bool> traceFileEnabled{true};

namespace {

// Where a line of 768 bytes or more is cut before the marker is appended.
constexpr std::size_t kTraceCutPosition = 756;
constexpr char kCutMarker[] = "\xE2\x80\xA6[\xE6\x88\xAA\xE6\x96\xAD]";  // "…[截断]" in UTF-8
static_assert(sizeof(kCutMarker) - 1 == 11);
static_assert(kTraceCutPosition + sizeof(kCutMarker) - 1 <= kTraceLineMaxBytes);

// The banners are written in UTF-8 here and handed to the trace writer in the system code page.
std::string gbkText(const char* utf8) { return platform::os::utf8ToGbk(utf8); }

}  // namespace

// Made once and never destroyed: threads that print (a channel's I/O thread, a worker that ends late)
// may still run while the process's static objects go at exit; closeTracePrintFile closes the file.
AsyncLogFile& traceLogFile() {
    static AsyncLogFile& log = *AsyncLogFile::create().release();
    return log;
}

void TracePrint(const char* format, ...) {
    if (format == nullptr) return;
    char buffer[kTracePrintBufferBytes];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (n < 0) buffer[0] = '\0';
    platform::os::debugOutput(buffer);
    writeTraceLine(buffer);
}

void writeTraceLine(const char* text) {
    if (!traceFileEnabled.load(std::memory_order_relaxed)) return;
    AsyncLogFile& log = traceLogFile();
    if (!log.isOpen() || text == nullptr) return;

    std::size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) --n;
    if (n == 0) return;

    // The same conversion as acpToUtf8 (8,191 bytes at most), into a buffer of this call.
    char utf8[8192];
    const auto r = platform::os::convertInto(platform::os::Encoding::Gbk, platform::os::Encoding::Utf8, text, n,
                                             utf8, sizeof(utf8) - 1);
    std::size_t length = r.ok ? r.bytesWritten : 0;

    AsyncLogLine line;
    if (length > kTraceLineMaxBytes) {
        std::size_t pos = kTraceCutPosition;
        while (pos > 0 && (static_cast<unsigned char>(utf8[pos]) & 0xC0) == 0x80) --pos;
        std::memcpy(line.text, utf8, pos);
        std::memcpy(line.text + pos, kCutMarker, sizeof(kCutMarker) - 1);
        length = pos + sizeof(kCutMarker) - 1;
    } else {
        std::memcpy(line.text, utf8, length);
    }
    line.text[length] = '\0';
    line.length = static_cast<std::uint16_t>(length);
    if (log.isOpen() && !log.pushLine(line)) log.countDroppedLine();
}

void startTracePrintFile(const char* directory) {
    if (!traceFileEnabled.load(std::memory_order_relaxed) || directory == nullptr || *directory == '\0') return;
    AsyncLogFile& log = traceLogFile();
    if (log.isOpen()) return;
    std::string path(directory);
    if (path.back() != '/' && path.back() != '\\') path += '/';
    path += "trace.log";
    if (log.open(path)) {
        writeTraceLine(gbkText("──────── TracePrint 落盘开始(本次进程) ────────").c_str());
    }
}

void closeTracePrintFile() {
    AsyncLogFile& log = traceLogFile();
    if (!log.isOpen()) return;
    const unsigned long long dropped = log.droppedLineCount();
    char text[256];
    std::snprintf(text, sizeof(text), "──────── TracePrint 落盘结束; 队满丢弃 %llu 条%s ────────", dropped,
                  dropped != 0 ? " [!](日志不完整)" : "");
    writeTraceLine(gbkText(text).c_str());
    log.close();
}
