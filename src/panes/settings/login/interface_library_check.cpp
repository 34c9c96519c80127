/*
 * Checks that the broker interface libraries are on disk, downloads absent ones from the
 * configured host and records those still missing. programInterfaceLibraryCheck gathers the root,
 * host and expected digests, which ensureInterfaceLibraries uses to work through a fixed table of
 * libraries. Its result goes to finishInterfaceLibraryCheck, which traces it and stores it in a
 * list guarded by a mutex.
 */
#include "panes/settings/login/interface_library_check.h"

#include <algorithm>
#include <mutex>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "app/app_settings.h"
#include "app/file_downloader.h"
#include "app/json_files.h"
#include "app/kestrune_app.h"
#include "app/web_service_context.h"
#include "broker/interface_libraries.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "platform/os/file_digest.h"

namespace {

std::mutex g_missingMutex;
std::vector<std::string> g_missing;

struct LibraryRow {
  const char* relativePath;
  const char* progressFormat;  // UTF-8: the file name, then the percentage
};

// Has rows for kinds 0, 1 and 3. Each format must take a string and then an integer, because
// fetchLibrary passes the file name and percentage in that order.
std::vector<LibraryRow> libraryRows() {
  return {
      {mdInterfacePath(0), "下载上期技术CTP API %s %d%%"},
      {traderInterfacePath(0), "下载上期技术CTP API %s %d%%"},
      {mdInterfacePath(1), "下载OPENCTP API %s %d%%"},
      {traderInterfacePath(1), "下载OPENCTP %s %d%%"},
      {mdInterfacePath(3), "下载上期技术 API %s %d%%"},
      {traderInterfacePath(3), "下载上期技术 API %s %d%%"},
  };
}

// Downloads one library beside its place and moves it there only when its digest is the shipped one.
bool fetchLibrary(const InterfaceLibraryCheck& check, const LibraryRow& row,
                  const std::function<void(const std::string&)>& status) {
  namespace fs = std::filesystem;
  const auto digest = check.digests.find(row.relativePath);
  if (digest == check.digests.end() || digest->second.empty()) return false;  // nothing could be kept
  const fs::path target = check.root / row.relativePath;
  // Downloading under another name keeps a partial file from appearing at the target path, where
  // the next existence check would accept it. The same folder also lets a plain rename finish the
  // job.
  const fs::path fetched = target.string() + ".fetched";
  const std::string fileName = target.filename().string();
  if (serviceAddressMissing(check.baseUrl, "接口库下载")) return false;
  const std::string url = check.baseUrl + "/download/" + row.relativePath + "?t=" + std::to_string(check.t);
  const int code = downloadToFile(fetched.string(), url, [&](int percent) {
    if (!status) return;
    char line[256];
    std::snprintf(line, sizeof line, row.progressFormat, fileName.c_str(), percent);
    // The callback gets text in the ANSI code page. For a file a.dll at 40 percent, a row's line
    // ends in "a.dll 40%".
    status(utf8ToAcpString(line));
  });
  std::error_code ec;
  if (code != kDownloadOk) {
    fs::remove(fetched, ec);
    return false;
  }
  // The comparison is exact, so a digest in the configuration must use the same letter case as
  // sha256FileHex returns.
  if (platform::os::sha256FileHex(fetched.string()) != digest->second) {
    fs::remove(fetched, ec);
    return false;
  }
  fs::rename(fetched, target, ec);
  if (ec) fs::remove(fetched, ec);
  return fs::exists(target, ec);
}

}  // namespace

std::map<std::string, std::string> readInterfaceLibraryDigests(const std::filesystem::path& file) {
  std::map<std::string, std::string> out;
  const Json::Value doc = readJsonFile(file);
  // The type is checked before indexing, as JsonCpp does not allow a lookup by name on an array or
  // plain value.
  const Json::Value& table = doc.isObject() ? doc["sha256"] : Json::Value::nullSingleton();
  if (!table.isObject()) return out;
  for (const std::string& key : table.getMemberNames())
    if (table[key].isString()) out[key] = table[key].asString();
  return out;
}

std::vector<std::string> ensureInterfaceLibraries(const InterfaceLibraryCheck& check,
                                                  const std::function<void(const std::string&)>& status) {
  namespace fs = std::filesystem;
  std::vector<std::string> missing;
  std::error_code ec;
  for (const LibraryRow& row : libraryRows()) {
    const fs::path target = check.root / row.relativePath;
    // The download is written into this folder, so it has to exist first. An error here is not
    // reported separately; the library ends up in the missing list if its fetch fails.
    fs::create_directories(target.parent_path(), ec);
    if (fs::exists(target, ec)) continue;
    if (!fetchLibrary(check, row, status)) missing.emplace_back(row.relativePath);
  }
  return missing;
}

// Lists each kind once, in ascending order, even when both its libraries are missing. Kind 2
// appears only if one of its paths equals a missing path.
std::vector<int> kindsWithoutLibraries(const std::vector<std::string>& missing) {
  std::vector<int> kinds;
  for (int kind = 0; kind <= 3; ++kind) {
    const bool lacks = std::any_of(missing.begin(), missing.end(), [&](const std::string& path) {
      return path == traderInterfacePath(kind) || path == mdInterfacePath(kind);
    });
    if (lacks) kinds.push_back(kind);
  }
  return kinds;
}

void rememberMissingInterfaceLibraries(std::vector<std::string> missing) {
  std::lock_guard<std::mutex> lock(g_missingMutex);
  g_missing = std::move(missing);
}

std::vector<std::string> missingInterfaceLibraries() {
  std::lock_guard<std::mutex> lock(g_missingMutex);
  // Returns a copy made under the lock, so the caller can read it while another thread replaces
  // the list.
  return g_missing;
}

InterfaceLibraryCheck programInterfaceLibraryCheck() {
  const std::string rootText = appRootDir();
  InterfaceLibraryCheck check;
  check.root = rootText.empty() ? std::filesystem::current_path() : std::filesystem::path(rootText);
  // Trailing slashes are cut from this value because fetchLibrary adds "/download/" itself; a
  // value of slashes alone becomes empty.
  check.baseUrl = appSettings().interfaceDownloadHost;
  while (!check.baseUrl.empty() && check.baseUrl.back() == '/') check.baseUrl.pop_back();
  check.digests = readInterfaceLibraryDigests(check.root / "conf" / "interface_libraries.json");
  check.t = static_cast<int64_t>(std::time(nullptr));
  return check;
}

void finishInterfaceLibraryCheck(std::vector<std::string> missing) {
  // Traced before the list is moved away in the next step.
  for (const std::string& path : missing) TracePrintUtf8("[InterfaceLibraries] 缺少接口库 %s, 该类账户不会启动\n", path.c_str());
  rememberMissingInterfaceLibraries(std::move(missing));
}
