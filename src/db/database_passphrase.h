#pragma once
// The page-codec passphrase of the program database, an installation setting kept out of the code.
//
// Taken from the environment variable KESTRUNE_DB_PASSPHRASE when it is set and not empty, else
// read from <conf folder>/db.key. When that file does not exist yet (the first start), it is
// created with 8 random ASCII letters and digits, readable by the owner only (0600). An existing
// key file is never rewritten; one that cannot be read or holds no passphrase is an error.

#include <string>

inline constexpr const char* kDatabasePassphraseEnv = "KESTRUNE_DB_PASSPHRASE";
inline constexpr const char* kDatabaseKeyFileName = "db.key";
inline constexpr int kGeneratedPassphraseLength = 8;

struct PassphraseResult {
    bool ok = false;
    std::string passphrase;
    std::string error;  // why there is none, when !ok
    bool created = false;  // the key file was made by this call
};

// The key file's folder for a database at <root>/db/tamsilk.db is <root>/conf.
std::string confFolderForDatabase(const std::string& databasePath);

// `mayCreate` false: a missing key file is an error (an existing database needs its own key).
PassphraseResult databasePassphrase(const std::string& confFolder, bool mayCreate = true);

// 8 random letters and digits.
std::string generatePassphrase();
