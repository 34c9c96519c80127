#pragma once
// The formula engine's own checks that incremental evaluation equals a full one bit for bit: a
// formula run over a synthetic 300-bar series at once against the same formula run bar by bar
// (appending), or bar by bar with each new bar first retouched three times like ticks; and the
// trend-line break study's full calculation against its incremental one. Each check answers an
// empty text when the two agree, else the first difference ("MA5[61] 1.5 != 2.5").
//
// `ReplayHook`, when set, is called on the replay's bar series just before each replay run or
// update, so that a test can break the replay on purpose.

#include "chart/engine/series/zr_ohlc_data_serial.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zrformula {

using ReplayHook = std::function<void(tillerbay::ZROHLCDataSerial& bars)>;

inline constexpr int32_t kSelfTestBars = 300;

// The test bar series "TEST": period 6, 300 bars of a sine wave around 100.
std::unique_ptr<tillerbay::ZROHLCDataSerial> selfTestBars();

std::string fullVsIncrementalCheck(const char* name, const char* text, int32_t start, const ReplayHook& hook = {});
std::string tickAppendCheck(const char* name, const char* text, int32_t start, const ReplayHook& hook = {});
std::string lineBreakCheck(int32_t length, int32_t start, const ReplayHook& hook = {});

}  // namespace zrformula
