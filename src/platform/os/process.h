#pragma once
// Starting other programs and watching them end. A program is always started from an argument vector,
// never through a shell: every argument reaches the program byte for byte, whatever spaces, quotes or
// shell characters it holds.
//
// A Process is used from one thread at a time. A child that is still running when its Process is
// destroyed is killed and reaped, so no child outlives its handle unnoticed.

#include <string>
#include <utility>
#include <vector>

namespace platform::os {

// How a child started.
struct ProcessOptions {
    // Variables set in the child on top of (or in place of same-named entries of) this process's
    // environment.
    std::vector<std::pair<std::string, std::string>> environment;
    // The child's working folder; empty: this process's.
    std::string workingDirectory;
    // When not empty, the child's standard output and error both go to this file (created or
    // truncated); otherwise the child shares this process's.
    std::string outputFile;
};

// How a child ended: its exit code, or the signal that killed it.
struct ProcessStatus {
    enum class Kind { Exited, KilledBySignal };
    Kind kind = Kind::Exited;
    int code = 0;  // the exit code (Exited) or the signal number (KilledBySignal)

    bool exitedWith(int exitCode) const noexcept { return kind == Kind::Exited && code == exitCode; }
    bool killedBy(int signal) const noexcept { return kind == Kind::KilledBySignal && code == signal; }
    // "exit code 3" or "killed by signal 9".
    std::string describe() const;
};

// The signal Process::kill and killCurrentProcessHard send (it cannot be caught or ignored).
inline constexpr int kHardKillSignal = 9;

enum class WaitResult { Ended, TimedOut, Failed };

class Process {
public:
    Process() = default;
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts `arguments[0]` (searched on PATH when it holds no '/') with `arguments` as its argument
    // vector. On failure returns false and sets `error` to a text naming the program and the reason
    // (a missing program, a missing working folder, an output file that cannot be opened...).
    // A Process that still has a running child refuses to start another.
    bool start(const std::vector<std::string>& arguments, const ProcessOptions& options = {},
               std::string* error = nullptr);

    // Whether a child was started and has not been reaped by wait yet.
    bool isStarted() const noexcept { return id_ > 0; }
    // The child's process id (0 when none).
    long long id() const noexcept { return id_; }

    // Waits up to `timeoutMs` milliseconds (negative: without limit, 0: only looks) for the child to
    // end. Ended fills `status` and forgets the child; TimedOut leaves it running; Failed (no child, or
    // the system refused) sets `error`.
    WaitResult wait(long long timeoutMs, ProcessStatus* status, std::string* error = nullptr);

    // Kills the child at once (kHardKillSignal); wait still has to collect it. False with `error`
    // when there is no child or the system refused.
    bool kill(std::string* error = nullptr);

    // Lets the child run on unwatched and forgets it (returns its id, 0 when none): for a program that
    // must outlive this one (the self-updater and the program it starts again). Nobody reaps it until
    // this process ends, so a long-lived process should not detach many children.
    long long detach() noexcept;

private:
    long long id_ = 0;
};

// This process's id.
long long currentProcessId() noexcept;

// The id of this process's parent (it changes when the parent ends and the process is adopted).
long long parentProcessId() noexcept;

// Whether a process with that id exists (it may belong to another user), an ended one whose parent has
// not collected it yet included.
bool processExists(long long id) noexcept;
// Whether a process with that id exists and has not ended (an ended, uncollected one does not count).
bool processRunning(long long id) noexcept;

// Whether this process runs with the super-user's rights (an effective user id of 0).
bool runsAsSuperUser() noexcept;

// The full path of the running program, or the empty text with `error` set when it cannot be read.
std::string executablePath(std::string* error = nullptr);

// Ends this process at once by kHardKillSignal, as if killed from outside: no destructor, exit
// handler or buffer flush runs and nothing held (locks, files) is released first.
[[noreturn]] void killCurrentProcessHard() noexcept;

}  // namespace platform::os
