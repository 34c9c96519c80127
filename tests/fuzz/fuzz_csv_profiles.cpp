// libFuzzer target: conf/csv_profiles.json as the profile store reads it. Whatever the file, the
// built-in profile comes first, no more than the limit are kept, every name is non-empty and every
// mapped column is in range.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "paperctp/csv_profile.h"

using namespace paperCTP;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("kestrune-fuzz-csv-" + std::to_string(std::random_device{}()));
  // The folder is made once and removed when the run ends.
  static const struct Folder {
    explicit Folder(const std::filesystem::path& p) : path(p) { std::filesystem::create_directories(p / "conf"); }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
  } folder(root);
  std::FILE* f = std::fopen((root / "conf" / "csv_profiles.json").c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  CsvProfileStore store;
  store.load(root.c_str());
  if (store.count() < 1 || store.count() > kCsvMaxProfiles || !store.at(0)->builtIn) std::abort();
  for (int i = 0; i < store.count(); ++i) {
    const CsvProfile* p = store.at(i);
    if (p->name[0] == '\0') std::abort();
    for (int c : p->mapping.columns)
      if (c < -1 || c > kCsvMaxColumn) std::abort();
    if (p->mapping.time_format > 4) std::abort();
  }
  return 0;
}
