#pragma once
// Payloads and answers of the session commands of the client proxy: local replay control and
// progress, CSV profiles and previews, node trade options, the market-data anchor and the login
// session.

#include <array>
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct QKPaperCtpReplayControl {  // 150
  int32_t action;  // 1 start/resume, 2 pause, 3 speed, 4 contract filter, 5 data source
  int32_t value;
  char text1[512];
  char text2[512];
  char dataPath[512];
  char profileName[64];
};
static_assert(sizeof(QKPaperCtpReplayControl) == 1608);

struct QKCsvProfileSaveWire {  // 153
  int32_t operation;  // 0 save, 1 delete
  int32_t zero4;
  unsigned char profile[228];  // the profile, or for a delete only its name
};
static_assert(sizeof(QKCsvProfileSaveWire) == 236);

struct QKCsvPreviewReq {  // 154
  char path[512];
  int32_t lines;  // 5
  int32_t zero516;
};
static_assert(sizeof(QKCsvPreviewReq) == 520);

struct MdAnchorPayload {  // 230, 231
  int32_t header;  // 24
  int32_t exchangeType;
  char accountId[33];
  char brokerId[33];
  char investorId[128];
  uint8_t switchAllowed;  // 202, answers of 231 only
  char pad203[2];
  char servingAccount[64];  // 205, answers of 231 only
  char zero269[3];
};
static_assert(sizeof(MdAnchorPayload) == 272 && offsetof(MdAnchorPayload, switchAllowed) == 202);

struct LoginSessionEntry {
  char accountId[33];
  char brokerId[33];
  char investorId[128];
  char zero194[2];
  int32_t exchangeType;
  int32_t zero200;
};
static_assert(sizeof(LoginSessionEntry) == 204);

struct LoginSessionPayload {  // 232
  int32_t header;
  int32_t count;
  LoginSessionEntry entries[32];
};
static_assert(sizeof(LoginSessionPayload) == 6536);

struct LoginSessionAnswer {
  int32_t header;
  int32_t count;
  struct {
    int32_t exchangeType;
    char accountId[36];
  } entries[8];
};
static_assert(sizeof(LoginSessionAnswer) == 328);
#pragma pack(pop)

using NodeTradeOptions = std::array<int32_t, 11>;  // 44 bytes, the reply of 113 and the payload of 114
using ReplayProgress = std::array<unsigned char, 48>;  // the answer of 151
using CsvProfileList = std::array<unsigned char, 3656>;
using CsvPreview = std::array<unsigned char, 4112>;
using CsvProfile = std::array<unsigned char, 228>;

// One account of a login round.
struct LoginRoundAccount {
  const char* accountId;
  const char* brokerId;
  const char* investorId;
  int32_t exchangeType;
};
