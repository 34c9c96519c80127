#pragma once
// A sample market in a working folder as the set-up's generator lays it out for the local
// market-data service: data/paperctp/sample.json naming the earlier trading days and the repository's
// replay day (ticks_20240610.csv, which the fixture copies), and one-minute bars of those earlier days
// in data/paperctp/history_m1/<code>.csv.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

namespace program_wiring_test {

// `minutes` bars a day from 09:00 on the trading day 2024-06-07 (and the `days` - 1 weekdays before
// it) for each code; bar i opens at base + i % 7, closes 2 higher, trades 10 + i lots.
inline void writeSampleHistory(const std::filesystem::path& root, std::initializer_list<const char*> codes,
                               int minutes = 120, int days = 1, double base = 3490) {
  const std::filesystem::path folder = root / "data" / "paperctp";
  std::filesystem::create_directories(folder / "history_m1");
  static const int kDays[] = {20240603, 20240604, 20240605, 20240606, 20240607};
  const int first = 5 - (days < 1 ? 1 : days > 5 ? 5 : days);
  std::string list;
  for (int d = first; d < 5; ++d) list += (d > first ? "," : "") + std::to_string(kDays[d]);
  std::ofstream(folder / "sample.json")
      << R"({"seed":1,"history_days":[)" << list
      << R"(],"tick_days":[{"day":20240610,"file":"ticks_20240610.csv"}],"night_products":[]})";
  for (const char* code : codes) {
    std::ofstream out(folder / "history_m1" / (std::string(code) + ".csv"));
    for (int d = first; d < 5; ++d)
      for (int i = 0; i < minutes; ++i) {
        const int minute = 9 * 60 + i;
        const double open = base + i % 7, close = open + 2;
        char line[128];
        std::snprintf(line, sizeof line, "%d,%02d:%02d,%.0f,%.0f,%.0f,%.0f,%d,100000\n", kDays[d], minute / 60,
                      minute % 60, open, close + 1, open - 1, close, 10 + i);
        out << line;
      }
  }
}

}  // namespace program_wiring_test
