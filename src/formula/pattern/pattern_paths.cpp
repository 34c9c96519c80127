/*
 * Checks and lower-cases the codes used in file names, supplies the data folder, and does two
 * chores for the binary files: setting a mismatched one aside and finding where its whole records
 * end. The folder root is one process-wide string behind a mutex and is read afresh on each call,
 * so a changed root applies from the next path built.
 */
#include "formula/pattern/pattern_paths.h"

#include <mutex>

#include "app/kestrune_app.h"
#include "core/trace_print.h"

namespace tillerbay {
namespace {

// Guards the string in rootOverride(); both functions that touch it take this lock first.
std::mutex rootMutex;
std::string& rootOverride() {
    static std::string root;
    return root;
}

}  // namespace

bool isPatternCode(const std::string& code) noexcept {
    if (code.empty() || code.size() > kPatternCodeMaxChars) return false;
    for (const char c : code) {
        // Spelled-out ASCII ranges keep the answer independent of the locale and refuse dots,
        // separators and GBK bytes.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!plain) return false;
    }
    return true;
}

std::string lowerPatternCode(const std::string& code) {
    std::string out = code;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string patternDataDir() {
    std::string root;
    {
        std::lock_guard<std::mutex> lock(rootMutex);
        root = rootOverride();
    }
    if (root.empty()) root = appRootDir();
    return root + "/data/pattern";
}

void setPatternDataRoot(const std::string& root) {
    std::lock_guard<std::mutex> lock(rootMutex);
    rootOverride() = root;
}

bool moveAsideToBackup(std::FILE*& file, const std::string& path) {
    // Windows may refuse to rename an open file, so it is closed first. The caller's pointer is
    // null afterwards, also when the move fails.
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    const std::string backup = path + ".bak";
    // rename fails on some platforms when the target exists, so the old backup goes first; with no
    // backup there, the failed remove is ignored.
    std::remove(backup.c_str());
    if (std::rename(path.c_str(), backup.c_str()) != 0) {
        TracePrint("[PATTERN-FILE] cannot move %s aside to %s\n", path.c_str(), backup.c_str());
        return false;
    }
    TracePrint("[PATTERN-FILE] %s did not match; kept as %s\n", path.c_str(), backup.c_str());
    return true;
}

long wholeRecordsEnd(std::FILE* file, std::size_t headerBytes, std::size_t recordBytes) {
    const long header = static_cast<long>(headerBytes);
    if (std::fseek(file, 0, SEEK_END) != 0) return header;
    const long size = std::ftell(file);
    if (size <= header || recordBytes == 0) return header;
    const long record = static_cast<long>(recordBytes);
    // Integer division drops a torn last record: header 16, record 10 and size 49 give 16 + 33 /
    // 10 * 10 = 46.
    return header + (size - header) / record * record;
}

}  // namespace tillerbay
