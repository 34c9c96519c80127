#pragma once
// Keys and orderings of the paper CTP's in-memory tables.

#include <string>
#include <string_view>
#include <vector>

#include "platform/ctp/ThostFtdcUserApiStruct.h"

namespace paperCTP {

// instrument id, "_", the side character, "_", the third character. The trading core passes the
// side of the position ('0' long, '1' short) and its position date ('1' today, '2' history), so that
// the today and history records of SHFE and INE stay apart.
std::string makePositionKey(std::string_view instrumentId, char side, char third);
// FrontID and SessionID in decimal joined by "_": the session key of the order table.
std::string makeSessionKey(int frontId, int sessionId);
// Strict order of position details: OpenDate, then TradeID, both as unsigned byte texts.
bool positionDetailOpenOrder(const CThostFtdcInvestorPositionDetailField& a,
                             const CThostFtdcInvestorPositionDetailField& b);
inline bool positionDetailBefore(const CThostFtdcInvestorPositionDetailField& a,
                                 const CThostFtdcInvestorPositionDetailField& b) {
  return positionDetailOpenOrder(a, b);
}
// Splits a combination id "SP a&b" into its legs; an id without a blank is its own single leg.
void splitCombinationLegs(std::string_view instrumentId, std::vector<std::string>& legs);

// Copies a text into a fixed member, cut to fit and always terminated.
template <std::size_t N>
void copyText(char (&member)[N], std::string_view text) {
  const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  for (std::size_t i = 0; i < n; ++i) member[i] = text[i];
  for (std::size_t i = n; i < N; ++i) member[i] = 0;
}
template <std::size_t N>
std::string_view textOf(const char (&member)[N]) {
  std::size_t n = 0;
  while (n < N && member[n]) ++n;
  return std::string_view(member, n);
}

}  // namespace paperCTP
