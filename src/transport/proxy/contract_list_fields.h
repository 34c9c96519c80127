#pragma once
// The contract fields of a contract-list record (event 210 and the bulk frames), as they lie in the
// record from its offset 40, and the commission, product-name and product records (events 220, 240,
// 250).

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct ContractListFields {  // record offset 40
  int32_t kind;              // 40
  uint8_t exchangeCode;      // 44
  char contract[31];         // 45
  char name[64];             // 76
  char product[64];          // 140
  char productName[64];      // 204
  char exchange[9];          // 268
  char exchangeName[64];     // 277
  char pad341[3];
  double multiplier;         // 344
  double minTick;            // 352
  double longMarginRatio;    // 360
  double shortMarginRatio;   // 368
  int32_t dayOpen, dayClose, nightOpen, nightClose;  // 376
  int32_t isOption;          // 392
  char underlying[64];       // 396
  char underlyingName[128];  // 460
  int32_t deliveryMonth;     // 588
  int32_t callOrPut;         // 592
  char pad596[4];
  double strike;             // 600
  double underlyingMultiple; // 608
  int64_t openDate;          // 616: 64-bit on the wire
  int64_t expireDate;        // 624
  int32_t isPlaceholder;     // 632
  char pad636[4];
  double commission[6];      // 640
  char frontendText[64];     // 688
  int32_t frontendValue;     // 752
  int32_t maxLimitOrderVolume;  // 756
  char optionSeries[8];      // 760
};
static_assert(sizeof(ContractListFields) == 728);
static_assert(offsetof(ContractListFields, multiplier) == 304 && offsetof(ContractListFields, underlying) == 356);
static_assert(offsetof(ContractListFields, strike) == 560 && offsetof(ContractListFields, commission) == 600);
static_assert(offsetof(ContractListFields, optionSeries) == 720);

struct CommissionRateRecord {  // event 220
  int32_t exchangeType;
  char accountId[33];
  char contract[35];
  double rates[6];
  char reserved120[8];
};
static_assert(sizeof(CommissionRateRecord) == 128 && offsetof(CommissionRateRecord, rates) == 72);

struct ProductNameRecord {  // event 240
  char key[33];
  char code[16];
  char name[64];
  uint8_t first;
  uint8_t last;
  char reserved115[13];
};
static_assert(sizeof(ProductNameRecord) == 128 && offsetof(ProductNameRecord, first) == 113);

struct ProductRecord {  // event 250
  int32_t exchangeType;
  char productId[33];
  char text37[33];
  char text70[16];
  char text86[33];
  char pad119;
  int64_t values[3];
  int32_t ints[4];
  uint8_t first;
  uint8_t last;
  char reserved162[30];
};
static_assert(sizeof(ProductRecord) == 192 && offsetof(ProductRecord, values) == 120 && offsetof(ProductRecord, first) == 160);
#pragma pack(pop)

struct ProductNameEntry {
  char code[16];
  char name[33];
};

struct FrontendProductData {
  char productId[33];
  char text37[33];
  char text70[16];
  char text86[33];
  int64_t values[3];
  int32_t ints[4];
};
