#pragma once
// System-wide display names: account kinds, auto-trade types, and the spread combination codes of
// stock options. Used by every layer from the broker up, so they live at the bottom of the back end.

#include <cstdint>
#include <string>

// "CTP", "OpenCTP", "SimNow", "SOPT", "PaperCTP", "Other4", "Other5", "Binance" for 0..7 (low 8 bits
// of the value count); "Unknown" for any other.
const char* exchangeTypeName(int exchangeType) noexcept;
// Name of an auto-trade type code (GBK for the Chinese names); empty for codes without a name.
std::string autotradeTypeName(int32_t typeCode);
// True when the text is exactly one of "CNSJC", "CXSJC", "PNSJC", "PXSJC".
bool isSpreadCombStrategy(const char* code) noexcept;
// Display name of an exchange id in GBK: SHFE 上期所, DCE 大商所, CZCE 郑商所, CFFEX 中金所, INE 能源中心,
// GFEX 广期所; empty for any other id (and for null).
const char* exchangeChineseName(const char* exchangeId) noexcept;
