#pragma once
// The process's debugger output: where diagnostic prints go that nobody is required to read.
//
// Texts arrive in the system code page (GBK). By default they are converted to UTF-8 and written to
// standard error when the environment variable KESTRUNE_DEBUG_OUTPUT is set (read once, on first use),
// and dropped otherwise. A test may install its own sink to see exactly what reached the output.

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::os {

// Receives every debug text as given (system code page, usually GBK; no newline is added).
// A sink may be called from any thread at once and must not call debugOutput itself.
class DebugSink {
public:
    virtual ~DebugSink() = default;
    virtual void write(std::string_view gbkText) noexcept = 0;
};

// Sends one text to the debugger output. Null is ignored. Never blocks on anything but the sink.
void debugOutput(const char* gbkText) noexcept;
void debugOutput(std::string_view gbkText) noexcept;

// Installs a sink (null restores the default) and returns the previous one once no write that may
// still use the previous sink is in progress, so the caller may destroy it right after.
DebugSink* installDebugSink(DebugSink* sink) noexcept;

// Whether the default sink writes to standard error (KESTRUNE_DEBUG_OUTPUT set).
bool debugOutputToStderr() noexcept;

// A sink that keeps every text in memory; installs itself for its lifetime (restoring the previous
// sink when destroyed). Meant for tests of code that prints diagnostics.
class DebugCapture final : public DebugSink {
public:
    DebugCapture();
    ~DebugCapture() override;
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    void write(std::string_view gbkText) noexcept override;

    std::vector<std::string> texts() const;  // every text so far, in arrival order (GBK)
    std::string joined() const;              // all texts concatenated
    bool contains(std::string_view gbkPart) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
    DebugSink* previous_ = nullptr;
};

}  // namespace platform::os
