#pragma once
// A trader adapter for the query-thread tests: every query is recorded with its send time; scripted
// send results and answers (records, an empty answer, a broker error or silence) are given per kind.

#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "broker/qk_trader_api.h"

class QueryFakeTrader : public QKTraderApi {
 public:
  enum class Answer { Records, Error, Silence };
  struct Sent {
    std::string method;
    std::string argument;
    int requestId;
    std::chrono::steady_clock::time_point at;
  };

  std::mutex mutex;
  std::vector<Sent> sent;                          // guarded by mutex
  std::map<std::string, std::deque<int>> results;  // send results per method, 0 when empty
  std::map<std::string, std::deque<Answer>> answers;
  std::map<std::string, int> errorIds;             // error id of an Error answer
  // Answers a sent query with records; called under no lock on the query thread.
  std::function<void(const std::string& method, const std::string& argument, int requestId)> reply;
  int counter = 1;

  int NextRequestId() override { return counter++; }

  int send(const char* method, const char* argument, int requestId) {
    int result = 0;
    Answer answer = Answer::Records;
    {
      std::lock_guard<std::mutex> lock(mutex);
      sent.push_back({method, argument ? argument : "", requestId, std::chrono::steady_clock::now()});
      auto& r = results[method];
      if (!r.empty()) {
        result = r.front();
        r.pop_front();
      }
      auto& a = answers[method];
      if (result == 0 && !a.empty()) {
        answer = a.front();
        a.pop_front();
      }
    }
    if (result != 0) return result;
    if (answer == Answer::Error && onQueryFailed) onQueryFailed(requestId, errorIds[method], "\xb4\xed\xce\xf3");
    if (answer == Answer::Records && reply) reply(method, argument ? argument : "", requestId);
    return 0;
  }
  std::vector<Sent> sentOf(const std::string& method) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Sent> out;
    for (const Sent& s : sent)
      if (s.method == method) out.push_back(s);
    return out;
  }

  int QueryInstruments(const char* a, int id) override { return send("instrument", a, id); }
  int QueryTradingAccount(int id) override { return send("funds", "", id); }
  int QueryPositions(const char* a, int id) override { return send("positions", a, id); }
  int QueryCommissionRate(const char* a, int id) override { return send("commission", a, id); }
  int QueryOptionCommissionRate(const char* a, int id) override { return send("optionCommission", a, id); }
  int QueryOrders(const char* a, int id) override { return send("orders", a, id); }
  int QueryTrades(const char* a, int id) override { return send("trades", a, id); }
  int QueryProducts(const char* a, int id) override { return send("products", a, id); }
  int QuerySettlementInfo(const char* a, int id) override { return send("settlement", a, id); }
  int QueryCombPositions(int id) override { return send("comb", "", id); }
  int QueryMarginRate(const char* a, int id) override { return send("margin", a, id); }
  int QueryOptionTradeCost(const char* a, double, double, int id) override { return send("optionCost", a, id); }
  bool CreateApi(const char*) override { return true; }
  void Release() override {}
  void Connect(const char*) override {}
  int SetCredentials(const char*, const char*, const char*) override { return 0; }
  int Authenticate(const char*, const char*, const char*, const char*) override { return 0; }
  int ConfirmSettlement() override { return 0; }
  int InsertOrder(const QKOrderRequest&) override { return 0; }
  int CancelOrder(const char*, const char*, const char*) override { return 0; }
  int InsertCombAction(const QKCombActionInput&) override { return 0; }
  int UpdateUserPassword(const char*, const char*, int) override { return 0; }
  int LastPasswordErrorId() override { return 0; }
  const char* LastPasswordErrorMsg() override { return ""; }
  bool WaitConnected(int) override { return true; }
  bool WaitAuthenticated(int) override { return true; }
  bool WaitLoggedIn(int) override { return true; }
  bool WaitSettlementConfirmed(int) override { return true; }
  bool WaitInstrumentsLoaded(int) override { return true; }
};

// Short windows so that the suite stays fast; the rules (one send per window, three attempts) hold.
// The waits for answers are long: a test that expects an answer gets it however slow the machine
// (a sanitizer build on a loaded machine included).
inline AccountQueryTiming fastQueryTiming() {
  AccountQueryTiming t;
  t.sendWindow = std::chrono::milliseconds(60);
  t.windowPoll = std::chrono::milliseconds(5);
  t.backoff = std::chrono::milliseconds(15);
  t.syncWait = std::chrono::seconds(20);
  t.asyncDeadline = std::chrono::seconds(20);
  t.settlementDeadline = std::chrono::seconds(20);
  t.idleWait = std::chrono::milliseconds(10);
  return t;
}

// For the tests of a query that is never answered: it expires after a short wait.
inline AccountQueryTiming expiringQueryTiming() {
  AccountQueryTiming t = fastQueryTiming();
  t.syncWait = std::chrono::milliseconds(150);
  t.asyncDeadline = std::chrono::milliseconds(150);
  t.settlementDeadline = std::chrono::milliseconds(250);
  return t;
}
