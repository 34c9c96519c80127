// CSV replay profiles: the built-in layout, the time and line parsers, and the profile file.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <cstring>
#include <fstream>

#include <json/json.h>

#include "paperctp/csv_profile.h"
#include "paper_test_support.h"

using namespace paperCTP;
using namespace papertest;

namespace {

// Builds the smallest mapping that counts as complete: every field starts at -1, meaning no
// column, then required field i reads column i. That order is InstrumentID, UpdateTime, LastPrice,
// Volume, BidPrice1, AskPrice1, so the short lines in the tests below list their values in it. The
// name is copied without a length check and must fit the profile's name array.
CsvProfile userProfile(const char* name) {
  CsvProfile p{};
  std::strcpy(p.name, name);
  for (int& c : p.mapping.columns) c = -1;
  for (int i = 0; i < kCsvRequiredFields; ++i) p.mapping.columns[i] = i;
  p.mapping.delimiter = ',';
  return p;
}

TEST(CsvTime, FormatsAcceptAndRefuse) {
  // The format number selects the reading: 0 is H:M:S, 1 a packed HHMMSS number, 2 a date and
  // time, 3 epoch seconds and 4 epoch milliseconds. Epoch values come out at UTC+8: 1718000000 is
  // 06:13:20 UTC, hence 14:13:20. A second of 60 is accepted, an hour of 24 is not.
  struct Case {
    const char* text;
    int format;
    bool ok;
    const char* time;
  } cases[] = {
      {"9:30:0", 0, true, "09:30:00"},      {"09:30", 0, false, ""},
      {"93000", 1, true, "09:30:00"},       {"240000", 1, false, ""},
      {"2024-01-02 09:30:00", 2, true, "09:30:00"}, {"23:59:60", 0, true, "23:59:60"},
      {"24:00:00", 0, false, ""},           {"", 0, false, ""},
      {"1718000000", 3, true, "14:13:20"},  {"-5", 3, false, ""},
      // Numbers too long for their conversion are refused, not wrapped.
      {"99999999999999999999", 3, false, ""}, {"12345678901234567890123", 4, false, ""},
      {"99999999999999999999", 1, false, ""},
  };
  for (const auto& c : cases) {
    char out[9];
    EXPECT_EQ(parseCsvTime(c.text, c.format, out, nullptr), c.ok) << c.text;
    // The buffer is uninitialised, so on a refusal this also proves that the parser leaves an
    // empty string behind rather than garbage.
    EXPECT_STREQ(out, c.time) << c.text;
  }
  char out[9];
  // Starts at a value no time can yield, so the 123 below must have been written by the parser.
  int ms = -1;
  ASSERT_TRUE(parseCsvTime("1718000000123", 4, out, &ms));
  EXPECT_EQ(ms, 123);
  EXPECT_STREQ(out, "14:13:20");
}

TEST(CsvLine, BuiltInLayoutAndUserProfiles) {
  const CsvMapping hq = builtInCsvProfile().mapping;
  // Forty columns, counted from 0: the ask prices start at column 13, the bid prices at 23 and the
  // bid volumes at 28.
  std::string line = "0,rb2410,0,20240610,09:00:01,500,3500,25,3500,3501,3499,-1,3500.5,3501,3502,0,0,0,10,11,0,0,"
                     "0,3499,0,0,0,0,8,0,0,0,0,3850,3150,121227,87475.0,3500,121227,3480";
  CThostFtdcDepthMarketDataField t;
  ASSERT_TRUE(parseCsvTickLine(line.c_str(), t, 20260101, hq));
  EXPECT_STREQ(t.InstrumentID, "rb2410");
  // The trading day is the caller's argument; the 20240610 inside the line does not override it.
  EXPECT_STREQ(t.TradingDay, "20260101");
  EXPECT_STREQ(t.UpdateTime, "09:00:01");
  EXPECT_EQ(t.UpdateMillisec, 500);
  EXPECT_EQ(t.AskPrice1, 3501);
  EXPECT_EQ(t.AskPrice2, 3502);
  EXPECT_EQ(t.AskPrice3, DBL_MAX);  // an empty level of the built-in layout
  EXPECT_EQ(t.ClosePrice, DBL_MAX);
  EXPECT_EQ(t.BidPrice1, 3499);
  EXPECT_EQ(t.BidVolume1, 8);
  EXPECT_EQ(t.PreSettlementPrice, 3480);
  EXPECT_FALSE(parseCsvTickLine("0,rb2410,0,20240610", t, 20260101, hq));  // fewer fields than mapped
  // Erases the six characters of rb2410 but keeps both commas, so the column count still fits and
  // only the empty instrument can cause the refusal. The string is changed in place, so this has
  // to be its last use.
  EXPECT_FALSE(parseCsvTickLine(line.replace(2, 6, "").c_str(), t, 20260101, hq));  // no instrument

  CsvMapping user = userProfile("u").mapping;
  user.delimiter = '\t';
  ASSERT_TRUE(parseCsvTickLine("m2409\t09:30:00\t3000\t5\t0\t3001", t, 20240610, user));
  EXPECT_EQ(t.BidPrice1, 0);  // a user profile keeps zeros as read
  EXPECT_EQ(t.LastPrice, 3000);
  EXPECT_FALSE(parseCsvTickLine("m2409\t\t3000\t5\t2999\t3001", t, 20240610, user));  // empty time
}

TEST(CsvProfiles, LoadSaveRemoveKeepTheBuiltInFirst) {
  WorkingFolder folder;
  std::filesystem::create_directories("conf");
  {
    // Of the six entries two survive, which with the built-in makes three: " a " is trimmed to
    // "a", and "no time" stays although incomplete. The second "a", the built-in's name, the bare
    // string and the nameless object are dropped.
    std::ofstream f("conf/csv_profiles.json");
    f << R"json({"keep": 5, "profiles": [
      {"name": " a ", "columns": {"InstrumentID": 0, "UpdateTime": 1, "LastPrice": 2, "Volume": 3,
                                 "BidPrice1": 4, "AskPrice1": 5, "OpenPrice": 128, "HighestPrice": 5.0}},
      {"name": "a", "columns": {}},
      {"name": "内置 hqtxt(40列)"},
      {"name": "no time", "time_format": 7, "delimiter": "", "columns": {"InstrumentID": 0}},
      "not an object",
      {"columns": {}}
    ]})json";
  }
  CsvProfileStore store;
  store.load(folder.path().c_str());
  ASSERT_EQ(store.count(), 3);
  EXPECT_STREQ(store.at(0)->name, kBuiltInProfileName);
  EXPECT_STREQ(store.at(1)->name, "a");
  EXPECT_EQ(store.at(1)->mapping.columns[9], -1);  // 128 is out of range
  EXPECT_EQ(store.at(1)->mapping.columns[10], 5);  // 5.0 counts as 5
  // An unknown time format or an empty delimiter falls back to its default instead of costing the
  // whole profile.
  EXPECT_EQ(store.at(2)->mapping.time_format, 0);
  EXPECT_EQ(store.at(2)->mapping.delimiter, ',');
  EXPECT_EQ(missingRequiredFields(store.at(2)->mapping), "UpdateTime, LastPrice, Volume, BidPrice1, AskPrice1");

  EXPECT_FALSE(store.save_one(userProfile(kBuiltInProfileName)));
  EXPECT_FALSE(store.save_one(userProfile("   ")));
  CsvProfile bad = userProfile("bad");
  bad.mapping.columns[1] = -1;
  // Saving is stricter than loading: a profile without all required columns can be read from the
  // file but not stored.
  EXPECT_FALSE(store.save_one(bad));
  ASSERT_TRUE(store.save_one(userProfile("b")));
  EXPECT_EQ(store.count(), 4);
  EXPECT_FALSE(store.remove(kBuiltInProfileName));
  EXPECT_FALSE(store.remove("nobody"));
  ASSERT_TRUE(store.remove("no time"));
  // Removal closes the gap, so indexes from at() do not stay valid across a remove: "b" moves from
  // 3 to 2.
  EXPECT_STREQ(store.at(2)->name, "b");

  std::ifstream in("conf/csv_profiles.json");
  Json::Value doc;
  in >> doc;
  EXPECT_EQ(doc["version"].asInt(), 1);
  EXPECT_EQ(doc["keep"].asInt(), 5);  // other keys survive the rewrite
  // Only "a" and "b" are written; the built-in takes a place in count() but not in the file.
  ASSERT_EQ(doc["profiles"].size(), 2u);
  EXPECT_EQ(doc["profiles"][1]["name"].asString(), "b");

  for (int i = 0; store.count() < kCsvMaxProfiles; ++i) ASSERT_TRUE(store.save_one(userProfile(("p" + std::to_string(i)).c_str())));
  EXPECT_FALSE(store.save_one(userProfile("one too many")));
  EXPECT_TRUE(store.save_one(userProfile("b")));  // replacing keeps working at the limit
}

// The profile file is replaced whole, never rewritten in place: a reader holding the old file keeps it.
TEST(CsvProfiles, TheFileIsReplacedAtomically) {
  WorkingFolder folder;
  std::filesystem::create_directories("conf");
  CsvProfileStore store;
  store.load(folder.path().c_str());
  ASSERT_TRUE(store.save_one(userProfile("first")));
  // The second name refers to the same file on disk, so writing in place would show up under both.
  // Replacing the file moves only the conf name to the new content, leaving held.json with one
  // profile.
  std::filesystem::create_hard_link("conf/csv_profiles.json", "held.json");
  ASSERT_TRUE(store.save_one(userProfile("second")));
  Json::Value now, held;
  std::ifstream("conf/csv_profiles.json") >> now;
  std::ifstream("held.json") >> held;
  EXPECT_EQ(now["profiles"].size(), 2u);
  EXPECT_EQ(held["profiles"].size(), 1u);
}

// Numbers out of range in a tick line make it a bad line; open interest beyond the 32-bit field is
// held at its bound.
TEST(CsvLine, CountsOutOfRangeAreBadLines) {
  CsvMapping m = userProfile("u").mapping;  // InstrumentID, UpdateTime, LastPrice, Volume, Bid1, Ask1
  CThostFtdcDepthMarketDataField t{};
  EXPECT_TRUE(parseCsvTickLine("rb2410,09:00:00,3500,2147483647,3499,3501", t, 20240610, m));
  EXPECT_EQ(t.Volume, 2147483647);
  EXPECT_FALSE(parseCsvTickLine("rb2410,09:00:00,3500,2147483648,3499,3501", t, 20240610, m));
  EXPECT_FALSE(parseCsvTickLine("rb2410,09:00:00,3500,99999999999999999999,3499,3501", t, 20240610, m));
  long long n = 0;
  // Reading skips leading blanks and stops at the first character that is not a digit; empty text
  // succeeds as 0. A true result therefore does not prove that the field held a clean number.
  EXPECT_TRUE(parseCsvInteger(" -12x", n));
  EXPECT_EQ(n, -12);
  EXPECT_TRUE(parseCsvInteger("", n));
  EXPECT_EQ(n, 0);
  // Converting a double outside the target's range, or a NaN, to an integer is undefined in C++,
  // so these cases need settling before the cast. Fractions are cut off, not rounded.
  EXPECT_EQ(saturatingInt32(3e9), INT32_MAX);
  EXPECT_EQ(saturatingInt32(-3e9), INT32_MIN);
  EXPECT_EQ(saturatingInt32(std::nan("")), 0);
  EXPECT_EQ(saturatingInt32(121227.9), 121227);
}

// Column numbers far out of range and names that start with a NUL are refused when the profile file
// is read.
TEST(CsvProfiles, HugeColumnNumbersAndNulNamesAreRefused) {
  WorkingFolder folder;
  std::filesystem::create_directories("conf");
  {
    std::ofstream f("conf/csv_profiles.json");
    f << R"json({"profiles": [
      {"name": "huge", "columns": {"InstrumentID": 1e300, "UpdateTime": -1e300, "LastPrice": 2}},
      {"name": "\u0000hidden", "columns": {"InstrumentID": 0}}
    ]})json";
  }
  CsvProfileStore store;
  store.load(folder.path().c_str());
  ASSERT_EQ(store.count(), 2);
  EXPECT_STREQ(store.at(1)->name, "huge");
  // Only the unusable column is unmapped; the profile and its valid LastPrice column remain.
  EXPECT_EQ(store.at(1)->mapping.columns[0], -1);
  EXPECT_EQ(store.at(1)->mapping.columns[1], -1);
  EXPECT_EQ(store.at(1)->mapping.columns[2], 2);
}

}  // namespace
