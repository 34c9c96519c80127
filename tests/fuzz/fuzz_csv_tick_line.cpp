// libFuzzer target: the CSV tick-line and time readers, under the built-in layout and under a user
// profile of each time format. Whatever the line, a parsed tick has its instrument and a valid time.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "paperctp/csv_profile.h"

using namespace paperCTP;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);  // NULs end the C text early
  static const CsvMapping builtIn = builtInCsvProfile().mapping;
  CThostFtdcDepthMarketDataField tick;
  if (parseCsvTickLine(line.c_str(), tick, 20240610, builtIn)) {
    if (tick.InstrumentID[0] == '\0' || std::strlen(tick.UpdateTime) != 8) std::abort();
  }
  for (int format = 0; format <= 4; ++format) {
    CsvMapping user{};
    for (int& c : user.columns) c = -1;
    for (int i = 0; i < kCsvRequiredFields; ++i) user.columns[i] = i;
    user.delimiter = size > 0 && data[0] == '\t' ? '\t' : ',';
    user.time_format = static_cast<uint8_t>(format);
    if (parseCsvTickLine(line.c_str(), tick, 20240610, user) && std::strlen(tick.UpdateTime) != 8) std::abort();
    char time[9];
    int ms = -1;
    if (parseCsvTime(line.c_str(), format, time, &ms) && (std::strlen(time) != 8 || ms > 999)) std::abort();
  }
  long long n = 0;
  parseCsvInteger(line.c_str(), n);
  return 0;
}
