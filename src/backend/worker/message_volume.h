#pragma once
// Message volume of one account: per contract the orders, cancels and fills the account produced on
// the trading day, the exchange's limits on them, the 80 % warning, the refusal of new orders once a
// limit is reached, and the records' trip to and from ctp_message_volume (restored after a restart on
// the same trading day, written when changed, written once more and cleared when the day rolls over,
// 60 days of history kept).
//
// Limits: a row "default" of the account's limit table sets all contracts; without it a contract gets
// info limit 3800 and FAK-cancel limit 380, and a CFFEX contract the stricter info limit 1000, cancel
// limit 450 and FAK-cancel limit 380, which it keeps when the table is applied again. A contract row
// of the table overrides both.
//
// Run-loop thread only; the database writes run on the writer's thread with copies of the records.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backend/worker/fixed_key_pool.h"
#include "db/message_volume_data.h"

struct QKOrderData;

inline constexpr uint32_t kMessageVolumeCapacity = 4096;
inline constexpr int32_t kDefaultInfoLimit = 3800;
inline constexpr int32_t kDefaultFakCancelLimit = 380;
inline constexpr int32_t kCffexInfoLimit = 1000;
inline constexpr int32_t kCffexCancelLimit = 450;

struct WorkerMessageVolume {
  int32_t order_count;
  int32_t cancel_open_count;
  int32_t cancel_close_count;
  int32_t cancel_fak_count;
  int32_t filled_order_count;
  int32_t query_count;
  int32_t info_limit;
  int32_t order_limit;
  int32_t cancel_limit;
  int32_t filled_limit;
  int32_t fak_cancel_limit;
  uint8_t changed;
  uint8_t dirty;
  uint8_t warned;
  uint8_t cffex;  // created with the CFFEX defaults
  char contract[32];
  unsigned char reserved[48];
};
static_assert(sizeof(WorkerMessageVolume) == 128);

#pragma pack(push, 1)
// Event 230.
struct QKContractMessageVolumeUpdate {
  char accountId[33];
  char contract[32];
  unsigned char pad65[3];
  int32_t orderCount;
  int32_t cancels;
  int32_t filledCount;
  int32_t fakCancelCount;
  int32_t total;
  int32_t infoLimit;
  int32_t fakCancelLimit;
  unsigned char pad96[8];
  int32_t limitReached;
  unsigned char pad108[20];
};
// One row of command 902.
struct QKMessageVolumeRow {
  char contract[32];
  int32_t orderCount, cancels, filledCount, fakCancelCount, total, limitReached;
};
#pragma pack(pop)
static_assert(sizeof(QKContractMessageVolumeUpdate) == 128);
static_assert(sizeof(QKMessageVolumeRow) == 56);

// What the counting needs to know of the order's leg order and batch.
struct MessageCountFlags {
  uint8_t* countedOrder;   // the leg order's three counted flags
  uint8_t* countedFill;
  uint8_t* countedCancel;
  bool opens;      // the leg order opens a position
  bool immediate;  // its batch sends immediate (fill-and-kill) orders (batch type 1)
};

// The limit a record has reached ("报单", "撤单", "成交", "FAK撤", "信息量"), its value and limit; null when
// none.
const char* reachedLimit(const WorkerMessageVolume& r, int32_t* value, int32_t* limit) noexcept;

class MessageVolumeBook {
 public:
  struct Sinks {
    std::function<void(const WorkerMessageVolume&)> emit;              // event 230
    std::function<void(const char* utf8Text)> warn;                   // the 80 % warning (operation log)
    std::function<void(const char* utf8Line)> trace;                  // trace lines
    std::function<void(const char* day, const WorkerMessageVolume&)> write;  // queue one row's write
  };

  MessageVolumeBook();
  void setSinks(Sinks sinks) { sinks_ = std::move(sinks); }

  // The record of a contract, created with its limits; null for an empty code or a full pool.
  // `exchangeCode` is the contract's exchange code (3 for CFFEX).
  WorkerMessageVolume* record(const char* contract, int exchangeCode);
  WorkerMessageVolume* find(const char* contract) const { return pool_.find(contract); }

  // Counts one order report of a leg order of the worker.
  void countOrder(const QKOrderData& order, int exchangeCode, const MessageCountFlags& flags);
  // The check before a send: true with the refusal text when a limit of the contract is reached.
  bool checkLimits(const char* contract, int exchangeCode, std::string* text);
  // Applies the account's limit rows (step "applying the limit table").
  void applyLimits(const std::vector<ContractLimitSetting>& rows, const std::function<int(const char*)>& exchangeOf);
  // Restores a trading day's stored counts.
  int restore(const std::vector<MessageVolumeRecord>& rows, const std::function<int(const char*)>& exchangeOf);
  // The stage's work on a known day: writes dirty records (every record at a rollover) and clears them
  // on a rollover; true when the day rolled over.
  bool flush(const char* tradingDay);

  const std::string& tradingDay() const noexcept { return day_; }
  void setTradingDay(const char* day) { day_ = day ? day : ""; }
  // Records with any of the five counters non-zero, as command 902 rows.
  std::vector<QKMessageVolumeRow> activeRows() const;
  void emitActive();
  uint32_t size() const noexcept { return pool_.size(); }
  bool defaultRowLoaded() const noexcept { return defaultLoaded_; }

 private:
  void setDefaults(WorkerMessageVolume& r) const;
  static int sumOfFive(const WorkerMessageVolume& r) noexcept {
    return r.order_count + r.cancel_open_count + r.cancel_close_count + r.cancel_fak_count + r.filled_order_count;
  }

  FixedKeyPool<WorkerMessageVolume> pool_;
  Sinks sinks_;
  std::string day_;
  ContractLimitSetting defaultRow_{};
  bool defaultLoaded_ = false;
};
