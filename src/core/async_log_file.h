#pragma once
// AsyncLogFile: a line-oriented log file that never makes a caller wait for the disk.
//
// Contract:
// - Any number of threads may call printf / appendLine / pushLine at once (multi-producer,
//   lock-free). A line is at most 767 bytes; printf and appendLine cut a longer text at a character
//   boundary of the file's input encoding and end it with "…". When the ring of 4,096 lines
//   is full the line is refused: pushLine returns false, printf and appendLine count it as dropped.
// - One writer thread per open file takes lines in order, writes each followed by a newline through
//   a 64 KiB fully buffered stream, and flushes at most every 200 ms while lines arrive. An idle
//   writer yields 63 times and then sleeps 50 ms per pass.
// - open / close belong to the owner (one thread). close drains every queued line before it returns;
//   a line pushed while it runs is either written or refused (and counted by printf / appendLine).
// - The object is large (about 3.4 MB); create it on the heap (AsyncLogFile::create).

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/cache_line.h"

// One line as it travels through the ring: its length (at most 767) and its text.
struct AsyncLogLine {
    std::uint16_t length;
    char text[768];
};
static_assert(sizeof(AsyncLogLine) == 770);

class alignas(kCacheLineSize) AsyncLogFile {
public:
    static constexpr std::size_t kRingCells = 4096;
    static constexpr std::size_t kMaxLineBytes = 767;
    static constexpr std::size_t kFileBufferBytes = 65536;

    AsyncLogFile();
    ~AsyncLogFile();  // closes the file when still open
    AsyncLogFile(const AsyncLogFile&) = delete;
    AsyncLogFile& operator=(const AsyncLogFile&) = delete;

    static std::unique_ptr<AsyncLogFile> create();

    // Opens `path` for appending and starts the writer. False when already open or the file cannot
    // be opened.
    bool open(const char* path);
    bool open(const std::string& path) { return open(path.c_str()); }
    // The same for a log whose producers give lines in the system code page (GBK): the writer turns
    // each into UTF-8, so the file holds UTF-8 only.
    bool openGbkAsUtf8(const std::string& path);
    // Stops the writer after it has written every queued line, flushes and closes. Safe when closed.
    void close();
    bool isOpen() const noexcept { return running_.load(std::memory_order_acquire); }

    // printf-style line (cut at 767 bytes); nothing while closed or for a null format.
    void printf(const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));
    void vprintf(const char* format, va_list args) noexcept;
    // An already formatted line (cut at 767 bytes); nothing while closed or for a null text.
    void appendLine(const char* text) noexcept;
    // Fills `line` with the text, cut to fit as printf and appendLine cut it (the file's input
    // encoding decides the character boundaries). Usable while closed.
    void setLineText(AsyncLogLine& line, const char* text, std::size_t length) const noexcept;
    // Lock-free enqueue; false at once when the ring is full or the file is closed (also while close
    // runs): a line it accepts is written. Does not count the refusal.
    bool pushLine(const AsyncLogLine& line) noexcept;

    std::uint64_t droppedLineCount() const noexcept { return dropped_.load(std::memory_order_relaxed); }
    void countDroppedLine() noexcept { dropped_.fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t writeFailureCount() const noexcept { return writeFailures_.load(std::memory_order_relaxed); }

    // For tests and benchmarks: while held, the writer takes no line from the ring (it still drains
    // everything when the file is closed). holdWriter returns once the running writer has seen the
    // hold, so no line pushed after it is taken before releaseWriter.
    void holdWriter() noexcept;
    void releaseWriter() noexcept;
    // Lines queued and not yet taken by the writer (a snapshot; exact only when producers are quiet).
    std::size_t queuedLineCount() const noexcept;

private:
    struct alignas(kCacheLineSize) Cell {
        std::atomic<std::uint64_t> sequence;
        AsyncLogLine line;
    };
    static_assert(sizeof(Cell) == 832);

    bool openFile(const char* path, bool gbkToUtf8);
    void writerLoop() noexcept;
    bool takeOne() noexcept;  // writes the next queued line, false when the ring is empty
    bool enqueue(const AsyncLogLine& line) noexcept;

    alignas(kCacheLineSize) std::atomic<std::uint64_t> enqueuePos_{0};
    alignas(kCacheLineSize) std::atomic<std::uint64_t> dequeuePos_{0};  // written by the writer thread only
    alignas(kCacheLineSize) std::atomic<bool> running_{false};
    std::atomic<std::uint32_t> producers_{0};  // pushLine calls in flight
    std::atomic<bool> writerStop_{false};      // set by close once no push is in flight
    std::atomic<bool> held_{false};
    std::atomic<bool> holdSeen_{false};  // the writer's last reading of held_, stored before it takes a line
    alignas(kCacheLineSize) std::atomic<std::uint64_t> dropped_{0};
    alignas(kCacheLineSize) std::atomic<std::uint64_t> writeFailures_{0};
    alignas(kCacheLineSize) std::mutex ownerMutex_;  // serialises open and close
    std::thread writer_;
    std::FILE* file_ = nullptr;
    bool gbkToUtf8_ = false;  // set at the open, before the writer starts
    std::unique_ptr<char[]> fileBuffer_;
    Cell cells_[kRingCells];
};
