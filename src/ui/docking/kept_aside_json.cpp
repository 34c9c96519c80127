/*
 * Loads a versioned JSON file and reports which of four states it is in. A file that exists but
 * cannot be used is renamed out of the way before the caller hears of it, so a later save under
 * the old name cannot overwrite it. Reading and renaming are separate steps, so that a caller can
 * also set aside a file that parsed well.
 */
#include "ui/docking/kept_aside_json.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>

#include <json/reader.h>

#include "core/trace_print.h"

namespace ui::docking {

namespace fs = std::filesystem;

namespace {

VersionedFile readDocument(const fs::path& path, int version, Json::Value& out) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return VersionedFile::Missing;
    std::ifstream in(path, std::ios::binary);
    if (!in) return VersionedFile::Unreadable;
    std::stringstream text;
    text << in.rdbuf();
    Json::CharReaderBuilder b;
    b["allowComments"] = true;
    std::string errors;
    const std::string s = text.str();
    std::unique_ptr<Json::CharReader> reader(b.newCharReader());
    if (!reader->parse(s.data(), s.data() + s.size(), &out, &errors) || !out.isObject()) return VersionedFile::Unreadable;
    // A missing "version" reads as null and is Unreadable too. With 3 known, 4 gives Newer and 2
    // gives Unreadable.
    if (!out["version"].isInt()) return VersionedFile::Unreadable;
    if (out["version"].asInt() > version) return VersionedFile::Newer;
    if (out["version"].asInt() != version) return VersionedFile::Unreadable;
    return VersionedFile::Usable;
}

}  // namespace

void keepJsonFileAside(const fs::path& path, const char* suffix) {
    fs::path target = path;
    target += suffix;
    std::error_code ec;
    // With the plain name and ".1" taken, the loop stops at ".2".
    for (int n = 1; fs::exists(target, ec) && n < 1000; ++n) {
        target = path;
        target += std::string(suffix) + "." + std::to_string(n);
    }
    fs::rename(path, target, ec);
    if (ec) TracePrint("[WINDOW-STATE] file could not be kept aside: %s\n", path.string().c_str());
    else TracePrint("[WINDOW-STATE] file kept aside as %s\n", target.string().c_str());
}

VersionedFile loadVersionedJsonFile(const fs::path& path, int version, Json::Value& out) {
    // The stream is closed when this returns, before the rename; Windows can refuse to rename an
    // open file.
    const VersionedFile state = readDocument(path, version, out);
    if (state == VersionedFile::Unreadable) keepJsonFileAside(path, ".unreadable");
    if (state == VersionedFile::Newer) keepJsonFileAside(path, ".newer");
    return state;
}

}  // namespace ui::docking
