#include "platform/os/process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::os {

static_assert(kHardKillSignal == SIGKILL, "the hard kill is SIGKILL");

namespace {

void setError(std::string* error, std::string text) {
    if (error != nullptr) *error = std::move(text);
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The child's environment: this process's, with the additions set in place of same-named entries.
std::vector<std::string> childEnvironment(const std::vector<std::pair<std::string, std::string>>& additions) {
    std::vector<std::string> out;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        const bool replaced = std::any_of(additions.begin(), additions.end(),
                                          [&](const auto& a) { return a.first == name; });
        if (!replaced) out.push_back(text);
    }
    for (const auto& [name, value] : additions) out.push_back(name + "=" + value);
    return out;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (auto& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// Releases the spawn attributes and file actions however start leaves.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool haveActions = false;
    bool haveAttributes = false;
    int output = -1;
    ~SpawnSetup() {
        if (output >= 0) ::close(output);
        if (haveActions) posix_spawn_file_actions_destroy(&actions);
        if (haveAttributes) posix_spawnattr_destroy(&attributes);
    }
};

ProcessStatus statusOf(int raw) {
    ProcessStatus s;
    if (WIFSIGNALED(raw)) {
        s.kind = ProcessStatus::Kind::KilledBySignal;
        s.code = WTERMSIG(raw);
    } else {
        s.kind = ProcessStatus::Kind::Exited;
        s.code = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    return s;
}

// Kills and reaps a child that nobody waits for any more.
void killAndReap(long long id) noexcept {
    if (id <= 0) return;
    ::kill(static_cast<pid_t>(id), SIGKILL);
    int raw = 0;
    while (::waitpid(static_cast<pid_t>(id), &raw, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::string ProcessStatus::describe() const {
    return kind == Kind::Exited ? "exit code " + std::to_string(code) : "killed by signal " + std::to_string(code);
}

Process::~Process() { killAndReap(id_); }

Process::Process(Process&& other) noexcept : id_(std::exchange(other.id_, 0)) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        killAndReap(id_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

bool Process::start(const std::vector<std::string>& arguments, const ProcessOptions& options, std::string* error) {
    if (id_ > 0) {
        setError(error, "a child (process " + std::to_string(id_) + ") is still attached to this handle");
        return false;
    }
    if (arguments.empty() || arguments[0].empty()) {
        setError(error, "no program given");
        return false;
    }
    const std::string& program = arguments[0];
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i].find('\0') != std::string::npos) {
            setError(error, "cannot start " + quoted(program) + ": argument " + std::to_string(i) + " holds a NUL byte");
            return false;
        }
    }
    for (const auto& [name, value] : options.environment) {
        if (name.empty() || name.find_first_of(std::string("=\0", 2)) != std::string::npos ||
            value.find('\0') != std::string::npos) {
            setError(error, "cannot start " + quoted(program) + ": bad environment variable " + quoted(name));
            return false;
        }
    }
    if (!options.workingDirectory.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(options.workingDirectory, ec)) {
            setError(error, "cannot start " + quoted(program) + ": working folder " + quoted(options.workingDirectory) +
                                " does not exist");
            return false;
        }
    }

    SpawnSetup setup;
    if (posix_spawn_file_actions_init(&setup.actions) != 0 || posix_spawnattr_init(&setup.attributes) != 0) {
        setError(error, "cannot start " + quoted(program) + ": out of resources");
        return false;
    }
    setup.haveActions = setup.haveAttributes = true;

    // The output file is opened here, not in the child, so a failure names it and a relative name
    // means the caller's folder.
    int rc = 0;
    if (!options.outputFile.empty()) {
        setup.output = ::open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (setup.output < 0) {
            setError(error, "cannot start " + quoted(program) + ": cannot open output file " +
                                quoted(options.outputFile) + ": " + std::strerror(errno));
            return false;
        }
        rc = posix_spawn_file_actions_adddup2(&setup.actions, setup.output, STDOUT_FILENO);
        if (rc == 0) rc = posix_spawn_file_actions_adddup2(&setup.actions, setup.output, STDERR_FILENO);
    }
    if (rc == 0 && !options.workingDirectory.empty())
        rc = posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingDirectory.c_str());
    // Descriptors this process opened (sockets, database files) are not the child's business.
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);

    // The child starts with no blocked signal and with default handling of the ones this process ignores.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&setup.attributes, &none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&setup.attributes, &all);
    if (rc == 0) rc = posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc != 0) {
        setError(error, "cannot start " + quoted(program) + ": " + std::strerror(rc));
        return false;
    }

    std::vector<std::string> argumentTexts(arguments);
    std::vector<std::string> environmentTexts = childEnvironment(options.environment);
    std::vector<char*> argv = pointersTo(argumentTexts);
    std::vector<char*> envp = pointersTo(environmentTexts);
    pid_t child = 0;
    rc = posix_spawnp(&child, program.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
    if (rc != 0) {
        setError(error, "cannot start " + quoted(program) + ": " + std::strerror(rc));
        return false;
    }
    id_ = child;
    return true;
}

WaitResult Process::wait(long long timeoutMs, ProcessStatus* status, std::string* error) {
    if (id_ <= 0) {
        setError(error, "no child to wait for");
        return WaitResult::Failed;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0LL, timeoutMs));
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        int raw = 0;
        const pid_t got = ::waitpid(static_cast<pid_t>(id_), &raw, timeoutMs < 0 ? 0 : WNOHANG);
        if (got == static_cast<pid_t>(id_)) {
            if (status != nullptr) *status = statusOf(raw);
            id_ = 0;
            return WaitResult::Ended;
        }
        if (got < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            setError(error, "cannot wait for process " + std::to_string(id_) + ": " + std::strerror(code));
            if (code == ECHILD) id_ = 0;  // not (or no longer) our child: nothing left to collect
            return WaitResult::Failed;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return WaitResult::TimedOut;
        // Poll quickly at first (most children asked to end do so at once), then at most every 10 ms.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
    }
}

bool Process::kill(std::string* error) {
    if (id_ <= 0) {
        setError(error, "no child to kill");
        return false;
    }
    if (::kill(static_cast<pid_t>(id_), SIGKILL) != 0) {
        setError(error, "cannot kill process " + std::to_string(id_) + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

long long Process::detach() noexcept { return std::exchange(id_, 0); }

long long currentProcessId() noexcept { return static_cast<long long>(::getpid()); }

long long parentProcessId() noexcept { return static_cast<long long>(::getppid()); }

bool processExists(long long id) noexcept {
    if (id <= 0 || id > std::numeric_limits<pid_t>::max()) return false;
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

bool processRunning(long long id) noexcept {
    if (!processExists(id)) return false;
    // The state follows the parenthesised program name in /proc/<id>/stat: 'Z' for an ended process.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%lld/stat", id);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return true;
    text[n] = '\0';
    const char* close = std::strrchr(text, ')');
    return close == nullptr || close[1] == '\0' || close[2] != 'Z';
}

bool runsAsSuperUser() noexcept { return ::geteuid() == 0; }

std::string executablePath(std::string* error) {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) {
            setError(error, std::string("cannot read the program path: ") + std::strerror(errno));
            return {};
        }
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

void killCurrentProcessHard() noexcept {
    ::kill(::getpid(), SIGKILL);
    // SIGKILL cannot be blocked, so this is never reached; it only keeps the promise not to return.
    ::_exit(128 + SIGKILL);
}

}  // namespace platform::os
