/*
 * Builds the fixed-layout position record from a broker answer by clearing it and copying field by
 * field.
 */
#include "backend/position_update.h"

#include <cstring>

#include "shared/records/wire_records.h"
#include "shared/records/qk_trade_records.h"

QKPositionUpdate positionUpdateFromBroker(const QKPositionData& p) noexcept {
  QKPositionUpdate u;
  std::memset(&u, 0, sizeof u);
  // The extra zeroed byte ends a code that fills its whole field.
  char code[sizeof p.InstrumentID + 1] = {};
  std::memcpy(code, p.InstrumentID, sizeof p.InstrumentID);
  copyFixedText(u.contract, code);
  char exchange[sizeof p.ExchangeID + 1] = {};
  std::memcpy(exchange, p.ExchangeID, sizeof p.ExchangeID);
  copyFixedText(u.exchange, exchange);
  // Any nonzero direction becomes 1, so the record holds only 0 or 1.
  u.direction = p.direction == 0 ? 0 : 1;
  u.position = p.position;
  u.yesterdayPart = p.yesterdayPosition;
  u.dayStartYdPosition = p.YdPosition;
  u.todayPosition = p.TodayPosition;
  u.openCost = p.OpenCost;
  u.positionCost = p.PositionCost;
  return u;
}
