/*
 * Finds the passphrase by trying sources in a fixed order: the environment, then the key file,
 * then a fresh random one written to disk. Each step that succeeds or fails returns at once, so a
 * key file that exists but cannot be used never leads to a new key being made.
 */
#include "db/database_passphrase.h"

#include "platform/os/files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Blanks inside the text stay: "  ab c\n" gives begin 2 and end 5, so four characters, "ab c".
std::string trimmed(const std::string& text) {
    const char* space = " \t\r\n";
    std::size_t begin = text.find_first_not_of(space);
    if (begin == std::string::npos) return {};
    std::size_t end = text.find_last_not_of(space);
    return text.substr(begin, end - begin + 1);
}

}  // namespace

std::string confFolderForDatabase(const std::string& databasePath) {
    // For a relative "db/x.db" the root comes out empty and the result is plain "conf".
    fs::path db = fs::path(databasePath).parent_path();  // <root>/db
    fs::path root = db.parent_path();
    return (root.empty() ? fs::path("conf") : root / "conf").string();
}

std::string generatePassphrase() {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    // sizeof counts the terminating null, 63 in all, so the indexes run from 0 to 61.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kAlphabet) - 2);
    std::string passphrase;
    for (int i = 0; i < kGeneratedPassphraseLength; ++i) passphrase += kAlphabet[pick(device)];
    return passphrase;
}

PassphraseResult databasePassphrase(const std::string& confFolder, bool mayCreate) {
    PassphraseResult result;
    // Taken as it stands; only the file's content is trimmed.
    if (const char* fromEnv = std::getenv(kDatabasePassphraseEnv); fromEnv && *fromEnv) {
        result.ok = true;
        result.passphrase = fromEnv;
        return result;
    }

    const fs::path keyFile = fs::path(confFolder) / kDatabaseKeyFileName;
    std::error_code ec;
    if (fs::exists(keyFile, ec)) {
        std::ifstream in(keyFile, std::ios::binary);
        std::ostringstream content;
        if (in) content << in.rdbuf();
        if (!in) {
            result.error = "cannot read the database key file " + keyFile.string();
            return result;
        }
        result.passphrase = trimmed(content.str());
        if (result.passphrase.empty()) {
            result.error = "the database key file " + keyFile.string() + " holds no passphrase";
            return result;
        }
        result.ok = true;
        return result;
    }
    // exists() returns false both for a missing file and for a failed lookup. Only the error code
    // tells them apart, and without this test an unreachable key would count as absent.
    if (ec) {
        result.error = "cannot look for the database key file " + keyFile.string() + ": " + ec.message();
        return result;
    }

    if (!mayCreate) {
        result.error = "the database key file " + keyFile.string() + " is missing (the database exists; set " +
                       kDatabasePassphraseEnv + " or restore the key file)";
        return result;
    }
    fs::create_directories(confFolder, ec);
    std::string passphrase = generatePassphrase();
    std::string error;
    // The new passphrase is handed out only once it is on disk, so no database gets encrypted with
    // a key that was not kept.
    if (!platform::os::replaceFileContents(keyFile.string(), passphrase + "\n", platform::os::FileAccess::OwnerOnly,
                                           &error)) {
        result.error = "cannot create the database key file " + keyFile.string() + ": " + error;
        return result;
    }
    result.ok = true;
    result.created = true;
    result.passphrase = std::move(passphrase);
    return result;
}
