/*
 * Creates the folder on construction and removes it on destruction, with helpers that write and
 * read files by a path relative to it.
 */
#pragma once
// A private temporary folder per test (removed afterwards), named after the running test.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TestDir {
 public:
  TestDir() {
    // GoogleTest returns null here when no test is running, so a TestDir cannot be a global
    // object.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    static std::atomic<int> serial{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The serial keeps two folders of one test apart, and the clock stamp those of separate runs.
    path_ = std::filesystem::temp_directory_path() /
            ("ks_backend_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(stamp) +
             "_" + std::to_string(serial++));
    std::filesystem::create_directories(path_);
  }
  ~TestDir() {
    std::error_code ec;
    // The error_code overload reports a file system failure instead of throwing out of the
    // destructor.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

  void write(const std::string& relative, const std::string& text) const {
    const auto p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(path_ / relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 private:
  std::filesystem::path path_;
};
