/*
 * Builds the text keys of the position and order tables, orders position details and splits
 * combination ids. The keys are compared as plain text, so whoever stores and whoever looks up
 * must build them through the same function.
 */
#include "paperctp/paper_keys.h"

#include <cstring>
#include <vector>

namespace paperCTP {

std::string makePositionKey(std::string_view instrumentId, char side, char third) {
  std::string key;
  key.reserve(instrumentId.size() + 4);
  key.append(instrumentId);
  key += '_';
  key += side;
  key += '_';
  key += third;
  return key;
}

std::string makeSessionKey(int frontId, int sessionId) {
  return std::to_string(frontId) + "_" + std::to_string(sessionId);
}

namespace {
int compareTexts(const char* a, std::size_t na, const char* b, std::size_t nb) {
  const std::size_t la = strnlen(a, na), lb = strnlen(b, nb);
  // memcmp compares unsigned bytes over the common length; when that part is equal the shorter
  // text comes first. strnlen keeps both reads inside their members.
  const int c = std::memcmp(a, b, la < lb ? la : lb);
  if (c != 0) return c;
  return la < lb ? -1 : (la > lb ? 1 : 0);
}
}  // namespace

bool positionDetailOpenOrder(const CThostFtdcInvestorPositionDetailField& a,
                             const CThostFtdcInvestorPositionDetailField& b) {
  const int d = compareTexts(a.OpenDate, sizeof a.OpenDate, b.OpenDate, sizeof b.OpenDate);
  if (d != 0) return d < 0;
  return compareTexts(a.TradeID, sizeof a.TradeID, b.TradeID, sizeof b.TradeID) < 0;
}

void splitCombinationLegs(std::string_view id, std::vector<std::string>& legs) {
  legs.clear();
  const auto blank = id.find(' ');
  if (id.empty() || blank == std::string_view::npos) {
    legs.emplace_back(id);
    return;
  }
  // The part up to the first blank is dropped and empty pieces are skipped, so "SP a&&b" gives a
  // and b.
  std::string_view rest = id.substr(blank + 1);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view piece = rest.substr(0, amp);
    if (!piece.empty()) legs.emplace_back(piece);
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
}

}  // namespace paperCTP
