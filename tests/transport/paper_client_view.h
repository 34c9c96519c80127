#pragma once
// What a client of the paper account's back end receives through the stream decoder: the account
// event codes, the order and trade records and the number of funds events, for the end-to-end tests
// that drive the account over a channel.

#include <cstring>
#include <mutex>
#include <vector>

#include "backend/worker/worker_events.h"
#include "shared/records/qk_trade_records.h"
#include "transport/stream_decoder.h"

namespace transport_test {

struct PaperClientView : StreamDecodeTarget {
  std::mutex mutex;
  std::vector<int> accountCodes;
  std::vector<QKOrderUpdate> orders;
  std::vector<QKTradeData> trades;
  int funds = 0;

  void onEventRecord(int32_t type, int32_t code, const unsigned char* record, int size) override {
    std::lock_guard<std::mutex> lock(mutex);
    if (type == 2 && size == static_cast<int>(sizeof(QKOrderUpdate))) {
      QKOrderUpdate o;
      std::memcpy(&o, record, sizeof o);
      orders.push_back(o);
    } else if (type == 3 && size == static_cast<int>(sizeof(QKTradeData))) {
      QKTradeData t;
      std::memcpy(&t, record, sizeof t);
      trades.push_back(t);
    } else if (type == 4 && code == 320) {
      ++funds;
    } else if (type == 4) {
      accountCodes.push_back(code);
    }
  }
  void onSignal300() override {}
  void onAccountListChanged() override {}
  void onContractListRecord(const ContractListRecord&) override {}
  template <class F>
  auto read(F f) {
    std::lock_guard<std::mutex> lock(mutex);
    return f();
  }
};

}  // namespace transport_test
