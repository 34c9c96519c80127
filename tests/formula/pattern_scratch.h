#pragma once
// A fresh folder per test for the pattern files, under the test program's scratch folder, and the
// K-line cache pointed at it for a test's lifetime.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "chart/engine/series/kline_disk_cache.h"

inline std::filesystem::path patternScratchFolder(const std::string& name) {
    const char* scratch = std::getenv("KESTRUNE_TEST_TMP");
    const std::filesystem::path root =
        (scratch && *scratch ? std::filesystem::path(scratch) : std::filesystem::temp_directory_path()) /
        (name + "_" + std::to_string(std::random_device{}()) + "_" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(root);
    return root;
}

inline std::vector<unsigned char> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The K-line cache's root for the test's lifetime, the previous one restored after it.
class ScopedKlineRoot {
public:
    explicit ScopedKlineRoot(const std::string& root) {
        const std::string base = tillerbay::KlineDiskCache::instance().basePath();
        const std::string tail = "/data/kline";
        if (base.size() >= tail.size() && base.compare(base.size() - tail.size(), tail.size(), tail) == 0) {
            previous_ = base.substr(0, base.size() - tail.size());
        }
        tillerbay::KlineDiskCache::instance().setRoot(root);
    }
    ~ScopedKlineRoot() {
        if (!previous_.empty()) tillerbay::KlineDiskCache::instance().setRoot(previous_);
    }
    ScopedKlineRoot(const ScopedKlineRoot&) = delete;
    ScopedKlineRoot& operator=(const ScopedKlineRoot&) = delete;

private:
    std::string previous_;
};
