#pragma once
// Texts of the series' debug dumps.

#include <cstdint>
#include <string>

namespace tillerbay {

// A key as "%Y-%m-%d %H:%M:%S" ("%Y-%m-%d" with dateOnly) in the computer's own time zone, as the
// debug dumps show it.
std::string localSeriesTime(std::int32_t key, bool dateOnly);

}  // namespace tillerbay
