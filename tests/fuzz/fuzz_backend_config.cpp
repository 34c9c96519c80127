// libFuzzer target: conf/backend.json as the back end reads it at start. Whatever the file, the
// configuration stays within its limits: a non-empty node id, at most 32 accounts of non-empty ids,
// the worker count and replay speed in range.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "backend/backend_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("kestrune-fuzz-cfg-" + std::to_string(std::random_device{}()));
  // The folder is made once and removed when the run ends.
  static const struct Folder {
    explicit Folder(const std::filesystem::path& p) : path(p) { std::filesystem::create_directories(p / "conf"); }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
  } folder(root);
  std::FILE* f = std::fopen((root / "conf" / "backend.json").c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  resetBackendConfigForTest();
  loadBackendConfig(root.c_str());
  const BackendConfig& c = backendConfig();
  if (c.nodeId[0] == '\0' || c.accountCount < 0 || c.accountCount > BackendConfig::kMaxAccounts) std::abort();
  for (int i = 0; i < c.accountCount; ++i)
    if (c.accounts[i][0] == '\0') std::abort();
  if (c.workerThreadCount < 0 || c.workerThreadCount > BackendConfig::kMaxWorkerThreads) std::abort();
  if (c.speedX100 < 0 || c.speedX100 > 100000 || !(c.initialBalance > 0)) std::abort();
  if (c.tickStart != -1 && (c.tickStart < 0 || c.tickStart > 235959)) std::abort();
  return 0;
}
