#pragma once
// Chart-model tests: a test pane that keeps its state section in memory and records what the model
// posts, bars written into a scratch K-line disk cache, contracts in the front end's tables, and
// formulas handed out by name from a small library instead of the back end.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/model/chart_model_owner.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/contract_fixture.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "db/zr_formula.h"
#include "platform/os/os_test_dir.h"

namespace chart_model_test {

using chart::model::ZRContractStatistics;
using tillerbay::ZRContract;
using tillerbay::ZROHLCDataSerial;

class TestPane : public chart::model::ChartModelOwner {
 public:
  Json::Value readStateSection(const char* member) override { return state[member]; }
  bool writeStateSection(const char* member, const Json::Value& value) override {
    state[member] = value;
    ++writes;
    return true;
  }
  bool postToPane(uint32_t message, uintptr_t) override {
    posted.push_back(message);
    return true;
  }
  int32_t postToDomPanes(uint32_t message) override {
    domPosts.push_back(message);
    return 1;
  }
  void refreshAfterNewData() override { ++refreshes; }
  void requestDeferredWork() override { ++deferredRequests; }
  int32_t busyCount() const override { return busy; }

  int count(uint32_t message) const {
    int n = 0;
    for (uint32_t m : posted) n += m == message ? 1 : 0;
    return n;
  }

  Json::Value state{Json::objectValue};
  std::vector<uint32_t> posted, domPosts;
  int writes = 0, refreshes = 0, busy = 0, deferredRequests = 0;
};

// Formulas by name for the chart state and the indicator lists: {name -> {text, parameters, primary}}.
struct LibraryFormula {
  std::string text, parameters;
  int primary = 1;
};
std::map<std::string, LibraryFormula>& formulaLibrary();
std::unique_ptr<ZRFormula> libraryFormula(const char* userId, const char* name);
std::unique_ptr<ZRFormula> makeFormula(const char* name);

// 2024-05-06 (a Monday) at hh:mm China time, plus `day` days.
inline int32_t cst(int h, int m, int day = 0) {
  return static_cast<int32_t>(makeTimeAtZone(2024, 5, 6 + day, h, m, 0, 28800));
}

// Minute bars from 09:01 on, one per minute, closes given.
std::unique_ptr<ZROHLCDataSerial> minuteBars(const std::vector<double>& closes, int32_t period = 6, int32_t first = 0,
                                             int32_t step = 60);

// What a chart line shows, in a form two runs can be compared by: texts, draw code, style words and
// every point of its series; and the same for every line of a results list.
std::string describeLine(const ZRFormulaOutput& line);
std::vector<std::string> describeResults(const chart::model::IndicatorResults& results);

class ChartModelTest : public tillerbay::testing::ContractTablesTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A future of exchange kind 1 known to the tables.
  std::unique_ptr<ZRContract> future(const char* code, double multiplier = 10, double tick = 1);
  // Writes bars into the disk cache's file serving the period.
  void writeBars(const ZRContract& contract, int32_t period, const ZROHLCDataSerial& series);
  // A model on the test pane showing the contract with its bars loaded and calculated.
  std::unique_ptr<ZRContractStatistics> modelShowing(const ZRContract& contract, int32_t period = 6);

  OsTestDir dir;
  TestPane pane;
};

}  // namespace chart_model_test
