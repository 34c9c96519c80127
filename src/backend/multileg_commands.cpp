/*
 * Translates between the fixed wire record and the in-memory combination, one function for each
 * direction. Loading fills in the three key fields, lets the database complete the object and then
 * packs it. Storing unpacks the payload, settles the id, writes to the database and returns that
 * id. Both build the wire record on the heap and report failures through the response.
 */
#include "backend/multileg_commands.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "backend/node_command_support.h"
#include "contract/zr_contract.h"
#include "db/id_manager.h"
#include "db/multileg_combination_data.h"

namespace {

using tillerbay::ZRContract;
using tillerbay::ZRContractLeg;

// A wire text (possibly unterminated) into a descriptor field, cut to the field.
template <std::size_t N, std::size_t M>
void fromWire(char (&field)[N], const char (&wire)[M]) {
  copyFixedText(field, commandText(wire).c_str());
}

// Decides whether a client's id is kept. "1042" passes; an empty text, "-5" or "12a" does not, and
// the combination then gets a new id.
bool isDecimalId(const char* text) {
  if (text[0] == '\0') return false;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  return true;
}

}  // namespace

void replyMultilegCombination(QKResponse& r, ProgramDatabase& pdb, const std::string& userId,
                              const std::string& accountId, const std::string& guid) {
  ZRContract combo("", tillerbay::kContractFuture);
  // Starts from an empty leg list, so the reply holds just the legs that the load adds.
  combo.clearLegs();
  copyFixedText(combo.userId, userId.c_str());
  copyFixedText(combo.accountId, accountId.c_str());
  copyFixedText(combo.GUID, guid.c_str());
  if (!loadMultilegCombination(pdb, combo)) {
    setResponse(r, r.requestId, kResultComboNotFound, "多腿组合不存在");
    return;
  }
  auto wire = std::make_unique<MultilegContractWire>();
  // Zeroing first clears the reserved fields and unused leg slots, since the whole record is sent
  // whatever the leg count.
  std::memset(wire.get(), 0, sizeof(MultilegContractWire));
  wire->contractClass = combo.multilegContractClass;
  copyFixedText(wire->GUID, combo.GUID);
  copyFixedText(wire->userId, combo.userId);
  copyFixedText(wire->accountId, combo.accountId);
  copyFixedText(wire->longName, combo.longName);
  copyFixedText(wire->underlying, combo.underlying);
  copyFixedText(wire->underlyingName, combo.underlyingName);
  copyFixedText(wire->exchange, combo.exchange);
  copyFixedText(wire->exchangeName, combo.exchangeName);
  int written = 0;
  for (const auto& leg : combo.legList) {
    if (written >= kMultilegWireLegs) break;
    // Null legs are skipped without using a slot, so legs A, null, B land in slots 0 and 1 and the
    // count sent is 2.
    if (!leg) continue;
    copyMultilegLegToWire(*leg, wire->legs[written]);
    ++written;
  }
  wire->legCount = written;
  std::memcpy(r.body, wire.get(), sizeof(MultilegContractWire));
  r.bodyLength = sizeof(MultilegContractWire);
}

void storeMultilegCombination(QKResponse& r, ProgramDatabase& pdb, const QKCommand& c) {
  auto wire = std::make_unique<MultilegContractWire>();
  if (!copyCommandPayload(c, wire.get(), sizeof(MultilegContractWire))) {
    setResponse(r, r.requestId, kResultInvalidArgument, "");
    return;
  }
  ZRContract combo("", tillerbay::kContractFuture);
  combo.clearLegs();
  fromWire(combo.GUID, wire->GUID);
  fromWire(combo.userId, wire->userId);
  fromWire(combo.accountId, wire->accountId);
  fromWire(combo.longName, wire->longName);
  fromWire(combo.underlying, wire->underlying);
  fromWire(combo.underlyingName, wire->underlyingName);
  fromWire(combo.exchange, wire->exchange);
  fromWire(combo.exchangeName, wire->exchangeName);
  combo.multilegContractClass = wire->contractClass;
  // The count comes from the client: 6 is cut to the 4 legs the record can hold, while zero or a
  // negative number adds none.
  const int legs = wire->legCount < kMultilegWireLegs ? wire->legCount : kMultilegWireLegs;
  for (int i = 0; i < legs; ++i) {
    auto leg = std::make_unique<ZRContractLeg>();
    copyMultilegLegFromWire(*leg, wire->legs[i]);
    combo.addLeg(std::move(leg));
  }
  // The id is settled before the write, because the row stored and the reply must carry the same
  // one. Sending back the id from an earlier reply therefore addresses the same combination again.
  if (!isDecimalId(combo.GUID)) {
    // The increment also asks the ID sequences for a flush.
    const long long id = IDManager::instance().nextMultilegCombId();
    std::snprintf(combo.GUID, sizeof combo.GUID, "%lld", id);
  }
  if (replaceMultilegContract(pdb, combo) != 0) {
    // The database layer has logged why; the client must not take the id as stored.
    setResponse(r, r.requestId, -1, "多腿组合保存失败");
    return;
  }
  copyFixedText(reinterpret_cast<char*>(r.body), sizeof r.body, combo.GUID);
  r.bodyLength = 0;  // the command server sends the text up to its NUL
}
