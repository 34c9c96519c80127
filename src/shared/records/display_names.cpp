/*
 * Turns account kinds, strategy type codes and exchange ids into display text by fixed lookups
 * with no shared mutable state. Chinese names are spelled as GBK byte escapes, so they do not
 * depend on the source file's encoding. The char pointers refer to static storage and must not be
 * freed.
 */
#include "shared/records/display_names.h"

#include <cstring>

const char* exchangeTypeName(int exchangeType) noexcept {
  static const char* const kNames[8] = {"CTP", "OpenCTP", "SimNow", "SOPT", "PaperCTP", "Other4", "Other5", "Binance"};
  // Only the low byte counts: 259 becomes 3 and gives SOPT, while -1 becomes 255 and gives
  // Unknown.
  const unsigned v = static_cast<unsigned>(exchangeType) & 0xffu;
  return v < 8 ? kNames[v] : "Unknown";
}

std::string autotradeTypeName(int32_t typeCode) {
  switch (typeCode) {
    case 1: return "\xB9\xAB\xCA\xBD\xBD\xBB\xD2\xD7";  // 公式交易
    case 2: return "\xD7\xF6\xCA\xD0";                  // 做市
    case 4: return "kama";
    case 5: return "CheapOption";
    case 6: return "PatternChannel";
    case 10: return "EMAA";
    case 16: return "ClusteringTrendAI";
    case 35: return "PHISMOOTH";
    case 36: return "TickKamaEma";
    case 37: return "\xBC\xDB\xB2\xEE\xD7\xF6\xCA\xD0";  // 价差做市
    default: return std::string();
  }
}

bool isSpreadCombStrategy(const char* code) noexcept {
  // Checked first because strcmp may not be given null.
  if (code == nullptr || *code == '\0') return false;
  for (const char* c : {"CNSJC", "CXSJC", "PNSJC", "PXSJC"})
    if (std::strcmp(code, c) == 0) return true;
  return false;
}

const char* exchangeChineseName(const char* exchangeId) noexcept {
  if (exchangeId == nullptr) return "";
  static const struct {
    const char* id;
    const char* name;
  } kNames[] = {
      {"SHFE", "\xC9\xCF\xC6\xDA\xCB\xF9"},           // 上期所
      {"DCE", "\xB4\xF3\xC9\xCC\xCB\xF9"},            // 大商所
      {"CZCE", "\xD6\xA3\xC9\xCC\xCB\xF9"},           // 郑商所
      {"CFFEX", "\xD6\xD0\xBD\xF0\xCB\xF9"},          // 中金所
      {"INE", "\xC4\xDC\xD4\xB4\xD6\xD0\xD0\xC4"},    // 能源中心
      {"GFEX", "\xB9\xE3\xC6\xDA\xCB\xF9"},           // 广期所
  };
  // Case-sensitive whole match, so shfe finds nothing.
  for (const auto& e : kNames)
    if (std::strcmp(exchangeId, e.id) == 0) return e.name;
  return "";
}
