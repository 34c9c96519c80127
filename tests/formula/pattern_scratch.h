#pragma once
// A fresh folder per test for the pattern files, under the test program's scratch folder.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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
