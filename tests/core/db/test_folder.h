#pragma once
// A unique scratch folder per test (tests of this folder run in parallel), removed afterwards.

#include <filesystem>
#include <string>

class DbTestFolder {
public:
    DbTestFolder();
    ~DbTestFolder();
    DbTestFolder(const DbTestFolder&) = delete;
    DbTestFolder& operator=(const DbTestFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // root/db/tamsilk.db, its folder created.
    std::string databasePath() const;
    std::string path(const char* name) const { return (root_ / name).string(); }

private:
    std::filesystem::path root_;
};
