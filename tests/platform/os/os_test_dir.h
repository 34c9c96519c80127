#pragma once
// A scratch folder of one test under KESTRUNE_TEST_TMP (or the temporary folder), removed when the
// test ends. Its name is the test name and a random suffix, so tests may run in parallel.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/uuid.h"

class OsTestDir {
public:
    OsTestDir() {
        const char* base = std::getenv("KESTRUNE_TEST_TMP");
        std::filesystem::path root = base != nullptr ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        platform::os::Uuid id{};
        platform::os::newUuid(id);
        std::string suffix;
        for (int i = 0; i < 6; ++i) suffix += "0123456789abcdef"[id[static_cast<std::size_t>(i)] & 15];
        path_ = root / (std::string(info ? info->name() : "test") + "_" + suffix);
        std::filesystem::create_directories(path_);
    }
    ~OsTestDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

inline std::string readFileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> readFileLines(const std::filesystem::path& p) {
    std::vector<std::string> lines;
    std::ifstream in(p, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
