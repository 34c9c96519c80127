/*
 * Moves log lines from the calling threads to a file through a fixed ring of cells, so that
 * callers never do file I/O. A caller's text is cut to one line record and pushed without locking;
 * one writer thread takes the records in order, converts them from GBK to UTF-8 if the file was
 * opened that way, and writes them. The per-cell sequence numbers alone decide who may touch a
 * cell. When the ring is full the line is counted as dropped and the caller goes on. Opening and
 * closing are serialized by a mutex, and closing first refuses new lines, then waits for pushes in
 * flight, then lets the writer drain and end.
 */
#include "core/async_log_file.h"

#include <cstring>
#include <new>

#include "core/text_util.h"
#include "platform/os/clock.h"
#include "platform/os/code_page.h"
#include "platform/os/thread.h"

namespace {

constexpr std::int64_t kFlushIntervalMs = 200;
constexpr int kIdleYieldPasses = 64;
// A line that arrives during this sleep waits up to about 50 ms before the writer takes it.
constexpr long long kIdleSleepMs = 50;

}  // namespace

AsyncLogFile::AsyncLogFile() {
    // A sequence equal to the position means "free for that position", so cell i starts ready for
    // push number i.
    for (std::size_t i = 0; i < kRingCells; ++i) {
        cells_[i].sequence.store(i, std::memory_order_relaxed);
        cells_[i].line.length = 0;
        cells_[i].line.text[0] = '\0';
    }
}

AsyncLogFile::~AsyncLogFile() {
    try {
        close();
    } catch (...) {
        // Destroyed from its own writer thread: nothing sensible is left to do.
    }
}

std::unique_ptr<AsyncLogFile> AsyncLogFile::create() { return std::make_unique<AsyncLogFile>(); }

bool AsyncLogFile::open(const char* path) { return openFile(path, false); }

bool AsyncLogFile::openGbkAsUtf8(const std::string& path) { return openFile(path.c_str(), true); }

bool AsyncLogFile::openFile(const char* path, bool gbkToUtf8) {
    std::lock_guard lock(ownerMutex_);
    if (path == nullptr || running_.load(std::memory_order_acquire) || writer_.joinable()) return false;
    std::FILE* file = std::fopen(path, "ab");
    if (file == nullptr) return false;
    // The buffer is kept for later opens and must outlive the stream that uses it. If the
    // allocation fails, the stream keeps its default buffering.
    if (!fileBuffer_) fileBuffer_ = std::unique_ptr<char[]>(new (std::nothrow) char[kFileBufferBytes]);
    if (fileBuffer_) std::setvbuf(file, fileBuffer_.get(), _IOFBF, kFileBufferBytes);
    file_ = file;
    gbkToUtf8_ = gbkToUtf8;
    // Cleared before the thread starts: a flag left set by an earlier close would end the new
    // writer at its first empty pass.
    writerStop_.store(false, std::memory_order_release);
    running_.store(true, std::memory_order_release);
    try {
        writer_ = std::thread([this] { writerLoop(); });
    } catch (...) {
        running_.store(false, std::memory_order_release);
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    return true;
}

// A repeated call is harmless: it finds no thread to join and no file. A hold does not block
// closing, because the writer's last drain ignores it.
void AsyncLogFile::close() {
    std::lock_guard lock(ownerMutex_);
    running_.store(false, std::memory_order_seq_cst);
    while (producers_.load(std::memory_order_seq_cst) != 0) platform::os::yieldThread();
    // Only now may the writer end: every accepted line is in the ring for its last drain.
    writerStop_.store(true, std::memory_order_release);
    if (writer_.joinable()) writer_.join();  // from the writer itself this throws resource_deadlock_would_occur
    if (file_ != nullptr) {
        std::fflush(file_);
        std::fclose(file_);
        file_ = nullptr;
    }
}

void AsyncLogFile::printf(const char* format, ...) noexcept {
    if (format == nullptr || !isOpen()) return;
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

void AsyncLogFile::vprintf(const char* format, va_list args) noexcept {
    if (format == nullptr || !isOpen()) return;
    char text[kMaxLineBytes * 2 + 1];
    const int n = std::vsnprintf(text, sizeof(text), format, args);
    if (n < 0) return;
    // vsnprintf returns the length the full text would have had, so a longer result is clamped to
    // what the buffer really holds.
    const std::size_t length = static_cast<std::size_t>(n) < sizeof(text) ? static_cast<std::size_t>(n) : sizeof(text) - 1;
    AsyncLogLine line;
    setLineText(line, text, length);
    if (!pushLine(line)) countDroppedLine();
}

void AsyncLogFile::setLineText(AsyncLogLine& line, const char* text, std::size_t length) const noexcept {
    line.length = static_cast<std::uint16_t>(copyCutMarked(line.text, kMaxLineBytes, text, length, gbkToUtf8_));
}

void AsyncLogFile::appendLine(const char* text) noexcept {
    if (text == nullptr || !isOpen()) return;
    AsyncLogLine line;
    // The scan is bounded, so a huge text costs no more than four line lengths.
    setLineText(line, text, ::strnlen(text, kMaxLineBytes * 4));
    if (!pushLine(line)) countDroppedLine();
}

bool AsyncLogFile::pushLine(const AsyncLogLine& line) noexcept {
    // Counted in flight before running_ is read: close waits for every push that saw the file open,
    // so the writer's last drain takes its line; a push that sees it closed is refused.
    producers_.fetch_add(1, std::memory_order_seq_cst);
    const bool pushed = running_.load(std::memory_order_seq_cst) && enqueue(line);
    producers_.fetch_sub(1, std::memory_order_release);
    return pushed;
}

bool AsyncLogFile::enqueue(const AsyncLogLine& line) noexcept {
    const std::size_t length = line.length < kMaxLineBytes ? line.length : kMaxLineBytes;
    std::uint64_t pos = enqueuePos_.load(std::memory_order_relaxed);
    for (;;) {
        // The mask picks the right cell only while kRingCells is a power of two.
        Cell& cell = cells_[pos & (kRingCells - 1)];
        const std::uint64_t seq = cell.sequence.load(std::memory_order_acquire);
        // With N cells, position 5 is free at sequence 5, filled at 6, and free again at 5+N once
        // taken. A producer at 5+N that still reads 6 gets a negative difference; a positive one
        // means another producer has already claimed the position.
        const std::int64_t d = static_cast<std::int64_t>(seq) - static_cast<std::int64_t>(pos);
        if (d == 0) {
            // Claiming can be relaxed because the line is published by the cell's own sequence,
            // stored after the copy. On failure pos is reloaded and the loop tries again.
            if (enqueuePos_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                cell.line.length = static_cast<std::uint16_t>(length);
                std::memcpy(cell.line.text, line.text, length);
                cell.sequence.store(pos + 1, std::memory_order_release);
                return true;
            }
        } else if (d < 0) {
            return false;  // the writer has not yet freed this cell: the ring is full
        } else {
            pos = enqueuePos_.load(std::memory_order_relaxed);
        }
    }
}

// Lines pushed during a hold stay in the ring and are dropped once it is full. The wait also ends
// when the file is closed.
void AsyncLogFile::holdWriter() noexcept {
    // A reading of "held" can only come from after this store, and the writer takes nothing in the
    // pass that stores it: once seen, no later line is taken.
    holdSeen_.store(false, std::memory_order_seq_cst);
    held_.store(true, std::memory_order_seq_cst);
    while (running_.load(std::memory_order_acquire) && !holdSeen_.load(std::memory_order_seq_cst))
        platform::os::yieldThread();
}

void AsyncLogFile::releaseWriter() noexcept {
    held_.store(false, std::memory_order_seq_cst);
}

std::size_t AsyncLogFile::queuedLineCount() const noexcept {
    const std::uint64_t head = enqueuePos_.load(std::memory_order_acquire);
    const std::uint64_t tail = dequeuePos_.load(std::memory_order_acquire);
    // The two positions are read at different moments, so the tail may have passed the older head;
    // this gives 0 instead of a wrapped count.
    return head > tail ? static_cast<std::size_t>(head - tail) : 0;
}

bool AsyncLogFile::takeOne() noexcept {
    const std::uint64_t q = dequeuePos_.load(std::memory_order_relaxed);
    Cell& cell = cells_[q & (kRingCells - 1)];
    // Also false when a producer has claimed this cell but not finished copying. Later finished
    // lines then wait behind it, which keeps the order.
    if (cell.sequence.load(std::memory_order_acquire) != q + 1) return false;
    // Copied out first, so the cell is free for producers before the slower file write.
    AsyncLogLine line;
    line.length = cell.line.length;
    std::memcpy(line.text, cell.line.text, line.length);
    cell.sequence.store(q + kRingCells, std::memory_order_release);  // hands the cell back
    dequeuePos_.store(q + 1, std::memory_order_release);
    if (file_ != nullptr) {
        const char* text = line.text;
        std::size_t length = line.length;
        // A GBK character takes at most three bytes in UTF-8.
        char utf8[sizeof line.text * 3 / 2 + 4];
        if (gbkToUtf8_) {
            const auto r = platform::os::convertInto(platform::os::Encoding::Gbk, platform::os::Encoding::Utf8, line.text,
                                                     line.length, utf8, sizeof utf8);
            text = utf8;
            length = r.bytesWritten;
        }
        const bool textOk = std::fwrite(text, 1, length, file_) == length;
        const bool newlineOk = std::fputc('\n', file_) != EOF;
        // Counts one failure per line, even if both text and newline fail.
        if (!textOk || !newlineOk) writeFailures_.fetch_add(1, std::memory_order_relaxed);
    }
    return true;
}

void AsyncLogFile::writerLoop() noexcept {
    std::int64_t deadline = platform::os::steadyMs() + kFlushIntervalMs;
    bool wrote = false;
    int idle = 0;
    for (;;) {
        // Read once per pass, so the value reported to holdWriter is the one this pass acts on.
        const bool held = held_.load(std::memory_order_seq_cst);
        holdSeen_.store(held, std::memory_order_seq_cst);
        if (!held && takeOne()) {
            wrote = true;
            idle = 0;
        } else {
            if (writerStop_.load(std::memory_order_acquire)) break;
            if (++idle < kIdleYieldPasses) platform::os::yieldThread();
            else platform::os::sleepMs(kIdleSleepMs);
            // After a write, idle passes still go on to the deadline check, so the last lines of a
            // burst get flushed without further input.
            if (!wrote) continue;
        }
        const std::int64_t now = platform::os::steadyMs();
        if (now >= deadline) {
            if (file_ != nullptr) std::fflush(file_);
            wrote = false;
            deadline = now + kFlushIntervalMs;
        }
    }
    // Takes lines published after the last empty pass and those kept back by a hold.
    while (takeOne()) {
    }
    if (file_ != nullptr) std::fflush(file_);
}
