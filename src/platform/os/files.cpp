#include "platform/os/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace platform::os {
namespace {

char foldAscii(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string errnoText(int err) { return std::strerror(err); }

}  // namespace

CreateDirResult createDirectory(const std::string& path, std::string* error) {
    if (::mkdir(path.c_str(), 0777) == 0) return CreateDirResult::Created;
    const int err = errno;
    if (err == EEXIST) return CreateDirResult::AlreadyExists;
    if (error) *error = "cannot create folder '" + path + "': " + errnoText(err);
    return CreateDirResult::Failed;
}

// Wildcards as the file search of the original platform knows them: '*' and '?', letters compared
// without regard to ASCII case.
bool wildcardMatch(std::string_view pattern, std::string_view name) noexcept {
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || foldAscii(pattern[p]) == foldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> listDirectory(const std::string& directory, const std::string& pattern) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        if (wildcardMatch(pattern, name)) names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

std::string currentWorkingDirectory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

bool replaceFileContents(const std::string& path, std::string_view data, FileAccess access, std::string* error) {
    static std::atomic<unsigned> counter{0};
    const std::string temp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
    const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0644;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        if (error) *error = "cannot create '" + temp + "': " + errnoText(errno);
        return false;
    }
    auto fail = [&](const std::string& what, int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        if (error) *error = what + " '" + temp + "': " + errnoText(err);
        return false;
    };
    if (access == FileAccess::OwnerOnly && ::fchmod(fd, 0600) != 0) return fail("cannot restrict", errno);
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write", errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return fail("cannot flush", errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        if (error) *error = "cannot close '" + temp + "': " + errnoText(err);
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        if (error) *error = "cannot replace '" + path + "': " + errnoText(err);
        return false;
    }
    return true;
}

std::string makePrivateDirectory(const std::string& prefix, std::string* error) {
    std::string pattern = prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        if (error != nullptr) *error = "cannot create a private folder at " + pattern + ": " + std::strerror(errno);
        return {};
    }
    return pattern;  // mkdtemp makes it 0700
}

std::string userHomeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr && *home == '/' ? std::string(home) : std::string();
}

std::string runtimeDirectory() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && *xdg != '\0') {
        struct stat st {};
        if (::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && ::access(xdg, W_OK | X_OK) == 0) return xdg;
    }
    std::error_code ec;
    const auto temp = std::filesystem::temp_directory_path(ec);
    return ec ? std::string("/tmp") : temp.string();
}

namespace {

// Creates (0700) or checks the folder; true when it is a private folder of this user.
bool ensurePrivateFolder(const std::string& path, std::string* error) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = "cannot create folder '" + path + "': " + errnoText(errno);
        return false;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (error) *error = "cannot inspect folder '" + path + "': " + errnoText(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        if (error) *error = "'" + path + "' is not a folder of this user";
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
        if (error) *error = "cannot restrict folder '" + path + "': " + errnoText(errno);
        return false;
    }
    return true;
}

}  // namespace

std::string privateUserFolder(const std::string& name, std::string* error) {
    std::string why;
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && *xdg == '/') {
        struct stat st {};
        if (::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && ::access(xdg, W_OK | X_OK) == 0) {
            const std::string folder = std::string(xdg) + "/" + name;
            if (ensurePrivateFolder(folder, &why)) return folder;
        }
    }
    std::string cache;
    if (const char* c = std::getenv("XDG_CACHE_HOME"); c != nullptr && *c == '/')
        cache = c;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        cache = std::string(home) + "/.cache";
    if (cache.empty()) {
        if (error) *error = why.empty() ? "no runtime or cache folder" : why;
        return {};
    }
    std::error_code ec;
    std::filesystem::create_directories(cache, ec);
    const std::string folder = cache + "/" + name;
    if (ensurePrivateFolder(folder, &why)) return folder;
    if (error) *error = why;
    return {};
}

}  // namespace platform::os
