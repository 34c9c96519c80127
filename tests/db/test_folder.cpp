/*
 * Creates a uniquely named folder for the running test, opens the program database in its db
 * subfolder and deletes the folder with the object. A crash child adopts the path it was given and
 * neither creates nor removes anything.
 */
#include "test_folder.h"

#include "db/database_open.h"
#include "killed_child.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>

DbTestFolder::DbTestFolder() {
    if (auto parentFolder = crashChildFolder()) {
        root_ = *parentFolder;
        owned_ = false;
        return;
    }
    const char* scratch = std::getenv("KESTRUNE_TEST_TMP");
    // A variable that is set but empty counts as unset.
    std::filesystem::path base = scratch && *scratch ? std::filesystem::path(scratch)
                                                     : std::filesystem::temp_directory_path() / "kestrune_db_tests";
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "db";
    // Parameterised gtest names contain '/', which would otherwise split the name into nested
    // folders.
    for (char& c : name)
        if (c == '/') c = '_';
    std::random_device device;
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    root_ = base / (name + "_" + std::to_string(stamp) + "_" + std::to_string(device()));
    std::filesystem::create_directories(root_ / "db");
}

DbTestFolder::~DbTestFolder() {
    if (!owned_) return;
    // With the error_code overload a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string DbTestFolder::databasePath() const { return (root_ / "db" / "tamsilk.db").string(); }

void openTestDatabase(ProgramDatabase& pdb, const DbTestFolder& folder) {
    openBackendDatabase(pdb, folder.databasePath(), kTestPassphrase);
}
