#pragma once
// Multi-leg combinations over the node commands: 600 loads a stored combination into its wire
// record, 602 stores one given as a wire record. Both run inside the login-database handler, which
// turns exceptions of the database layer into replies.

#include <cstddef>
#include <cstdint>
#include <string>

#include "shared/records/wire_records.h"
#include "backend/multileg_leg_wire.h"

class ProgramDatabase;

inline constexpr int kMultilegWireLegs = 4;

// The combination's wire form: the reply body of 600 and the payload of 602. Texts are
// zero-terminated; the zero fields are sent as zero and ignored when read.
struct MultilegContractWire {
  int32_t zero0;
  int32_t contractClass;     // 4: the combination's class
  int32_t legCount;          // 8: legs that follow, at most 4
  unsigned char zero12[4];
  char GUID[33];             // 16: combination id
  char userId[33];           // 49: owning maker user
  char accountId[33];        // 82
  char longName[128];        // 115: combination name
  char underlying[33];       // 243
  char underlyingName[128];  // 276
  char exchange[33];         // 404
  char exchangeName[128];    // 437
  unsigned char zero565[11];
  unsigned char legs[kMultilegWireLegs][kMultilegLegWireSize];  // 576
  unsigned char zero1472[64];
};
static_assert(sizeof(MultilegContractWire) == 1536);
static_assert(offsetof(MultilegContractWire, GUID) == 16 && offsetof(MultilegContractWire, userId) == 49);
static_assert(offsetof(MultilegContractWire, accountId) == 82 && offsetof(MultilegContractWire, longName) == 115);
static_assert(offsetof(MultilegContractWire, underlying) == 243 &&
              offsetof(MultilegContractWire, underlyingName) == 276);
static_assert(offsetof(MultilegContractWire, exchange) == 404 && offsetof(MultilegContractWire, exchangeName) == 437);
static_assert(offsetof(MultilegContractWire, legs) == 576 && offsetof(MultilegContractWire, zero1472) == 1472);

// 600: the combination of the user, account and id; 1001 "多腿组合不存在" when none is stored.
void replyMultilegCombination(QKResponse& response, ProgramDatabase& pdb, const std::string& userId,
                              const std::string& accountId, const std::string& guid);
// 602: stores the payload's combination (under a newly drawn id unless its GUID is all digits) and
// replies with the id as text; 1009 without text for no payload.
void storeMultilegCombination(QKResponse& response, ProgramDatabase& pdb, const QKCommand& command);
