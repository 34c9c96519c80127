#pragma once
// The command, response and event records that pass between the front end, the command router, the
// account workers and the stream channel. Their layouts are exact byte for byte (little-endian) and
// declared once here so that router, workers, transport and tests cannot drift apart.
//
// Every record is zero-filled before it is written; text fields hold a NUL-terminated 8-bit string
// and writers copy at most the field size minus one characters.

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One request to the back end; 8752 bytes in memory, the first 524 bytes and the used payload travel.
struct QKCommand {
  int32_t header;            // 0: always 24
  uint16_t code;             // 4
  uint16_t pad0;             // 6
  int32_t requestId;         // 8
  char accountId[33];        // 12
  char contract[33];         // 45
  char exchange[16];         // 78
  char idText[64];           // 94: decimal id or reply token
  char idText2[64];          // 158: decimal auto-trade id or reply token
  char reserved0[64];        // 222
  char orderRef[32];         // 286
  char pad1[2];              // 318
  int32_t direction;         // 320: first integer argument of non-order commands
  int32_t offsetFlag;        // 324
  int32_t orderKind;         // 328
  int32_t reserved1;         // 332
  double price;              // 336
  int32_t volume;            // 344: last integer argument of non-order commands
  char reserved2[32];        // 348
  char name[64];             // 380: name or user text argument
  char idempotencyKey[40];   // 444
  char userId[36];           // 484
  int32_t payloadLength;     // 520: 0 or negative: payload is a NUL-terminated text
  unsigned char payload[8192];  // 524
  char pad2[4];              // 8716
  uint64_t sessionId;        // 8720: in memory only, set by the command server
  uint8_t inProcessOrigin;   // 8728: in memory only; kCommandFromWorker when another worker of this process posted it
  char pad3[23];             // 8729
};
static_assert(sizeof(QKCommand) == 8752);
static_assert(std::is_trivially_copyable_v<QKCommand>);
static_assert(offsetof(QKCommand, code) == 4 && offsetof(QKCommand, requestId) == 8);
static_assert(offsetof(QKCommand, accountId) == 12 && offsetof(QKCommand, contract) == 45);
static_assert(offsetof(QKCommand, idText) == 94 && offsetof(QKCommand, idText2) == 158);
static_assert(offsetof(QKCommand, orderRef) == 286 && offsetof(QKCommand, direction) == 320);
static_assert(offsetof(QKCommand, price) == 336 && offsetof(QKCommand, volume) == 344);
static_assert(offsetof(QKCommand, name) == 380 && offsetof(QKCommand, idempotencyKey) == 444);
static_assert(offsetof(QKCommand, userId) == 484 && offsetof(QKCommand, payloadLength) == 520);
static_assert(offsetof(QKCommand, payload) == 524 && offsetof(QKCommand, sessionId) == 8720);

inline constexpr int kCommandWireHeaderSize = 524;
// QKCommand::inProcessOrigin of a command that one account worker posted into another's ring.
inline constexpr uint8_t kCommandFromWorker = 1;
// The codes that only account workers of this process send each other (copy trading: 465 shadow
// create, 466 fill drive, 467 master closed, 468 shadow made or refused); they have no response.
inline constexpr bool isWorkerPeerCommand(uint16_t code) noexcept { return code >= 465 && code <= 468; }
inline constexpr int kCommandPayloadCapacity = 8192;

// The answer to one command; 8076 bytes in memory, the first 140 bytes and the used body travel.
struct QKResponse {
  int32_t requestId;         // 0
  int32_t result;            // 4: CommandResultCode, 0 success
  char message[128];         // 8: UTF-8, at most 127 bytes
  int32_t bodyLength;        // 136: 0, negative or > 7936: body is a NUL-terminated text
  unsigned char body[7936];  // 140
};
static_assert(sizeof(QKResponse) == 8076);
static_assert(std::is_trivially_copyable_v<QKResponse>);
static_assert(offsetof(QKResponse, bodyLength) == 136 && offsetof(QKResponse, body) == 140);

inline constexpr int kResponseBodyCapacity = 7936;

// One event pushed by the back end; 84-byte header and 8192-byte payload.
struct StreamEvent {
  int32_t header;            // 0: always 24
  int32_t type;              // 4: 1 ticks, 2 orders, 3 trades, 4 coded event
  int32_t code;              // 8: event code of a type 4 event
  char key[64];              // 12: routing key, at most 63 characters
  int32_t recordCount;       // 76
  int32_t payloadLength;     // 80
  unsigned char payload[8192];  // 84
};
static_assert(sizeof(StreamEvent) == 8276);
static_assert(std::is_trivially_copyable_v<StreamEvent>);
static_assert(offsetof(StreamEvent, key) == 12 && offsetof(StreamEvent, payload) == 84);

inline constexpr int kStreamEventHeaderSize = 84;
inline constexpr int kStreamEventPayloadCapacity = 8192;
// Coded event: the local replay has played its last day out. Record (64 bytes): the number of days
// (int32), the last replayed trading day and its sample day (int32 yyyymmdd each), zeros.
inline constexpr int32_t kReplayEndedEvent = 160;

// Result codes of QKResponse.
enum CommandResultCode : int32_t {
  kResultOk = 0,
  kResultComboNotFound = 1001,
  kResultStrategyNotFound = 1002,
  kResultComboHasPosition = 1003,
  kResultComboMustDisable = 1004,
  kResultComboJustDisabled = 1005,
  kResultStrategyHasPosition = 1006,
  kResultStrategyBusy = 1007,
  kResultStrategyLimit = 1008,
  kResultInvalidArgument = 1009,
  kResultSendFailed = 1010,
  kResultContractNotFound = 2001,
  kResultNotLoggedIn = 2002,
  kResultNotConnected = 2003,
  kResultTimedOut = 2004,
  kResultNotSupported = 2005,
  kResultLoggingIn = 2006,
  kResultInFlight = 2007,
  kResultBusy = 2008,
  kResultExecFailed = 2009,
};

// Fills the request id, result and message of a response (message cut to at most 127 bytes at a
// UTF-8 character boundary, terminated).
void setResponse(QKResponse& response, int32_t requestId, int32_t result, const char* message) noexcept;
// Copies text into a fixed field of capacity bytes (at most capacity-1 characters, terminated).
void copyFixedText(char* field, std::size_t capacity, const char* text) noexcept;
template <std::size_t N>
inline void copyFixedText(char (&field)[N], const char* text) noexcept { copyFixedText(field, N, text); }
// The same for UTF-8 text: the copy ends before a character that would not fit whole, and a text
// that already ends in part of a character loses that part.
void copyUtf8Text(char* field, std::size_t capacity, const char* text) noexcept;
template <std::size_t N>
inline void copyUtf8Text(char (&field)[N], const char* text) noexcept { copyUtf8Text(field, N, text); }
// The length of the longest prefix of text[0..n) that ends at a UTF-8 character boundary.
std::size_t utf8BoundaryLength(const char* text, std::size_t n) noexcept;
