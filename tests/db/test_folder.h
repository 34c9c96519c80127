#pragma once
// A unique scratch folder per test (tests of this folder run in parallel), removed afterwards. In a
// crash child (see killed_child.h) it is the parent test's folder, left for the parent to inspect.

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
    bool owned_ = true;
};

class ProgramDatabase;

// Opens (creating and migrating) the folder's program database under a fixed test passphrase.
void openTestDatabase(ProgramDatabase& pdb, const DbTestFolder& folder);
inline constexpr const char* kTestPassphrase = "Test1234";
