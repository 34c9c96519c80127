/*
 * Counts trading days, meaning weekdays that are not in a table of market closures, and turns the
 * counts into year fractions for option pricing. The table is loaded on first use or by an
 * explicit load, and each successful load replaces the current one through an atomic pointer, so
 * lookups take no lock once a table exists. Dates are yyyymmdd integers at the interface and day
 * numbers inside the loops.
 */
#include "options/pricing/trading_days.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "app/kestrune_app.h"
#include "core/trace_print.h"
#include "paperctp/paper_dates.h"

namespace options {

namespace {

using HolidayTable = std::vector<std::int32_t>;

// Every table ever published stays alive, so a reader holding a pointer to an older one is safe.
std::mutex g_tablesMutex;
std::vector<std::unique_ptr<const HolidayTable>> g_tables;  // guarded by g_tablesMutex
std::atomic<const HolidayTable*> g_current{nullptr};
std::once_flag g_defaultLoad;
std::atomic<std::uint64_t> g_pastTableCount{0};

void publish(HolidayTable table) {
    std::lock_guard<std::mutex> lock(g_tablesMutex);
    // Each table has its own allocation, so its address stays fixed when the vector grows. The
    // pointer is stored under the lock, which keeps the current table the last one added.
    g_tables.push_back(std::make_unique<const HolidayTable>(std::move(table)));
    g_current.store(g_tables.back().get(), std::memory_order_release);
}

const HolidayTable& currentTable() {
    const HolidayTable* table = g_current.load(std::memory_order_acquire);
    if (table != nullptr) {
        return *table;
    }
    // Before the program root is known nothing is loaded (and nothing latched): every weekday counts.
    static const HolidayTable kNone;
    if (appRootDir().empty()) {
        return kNone;
    }
    // Runs once; the inner check keeps a table that an explicit load published in the meantime.
    // Both outcomes of the load publish something, so the pointer is not null afterwards. The
    // loader must not call currentTable(), since re-entering the same once_flag would deadlock.
    std::call_once(g_defaultLoad, [] {
        if (g_current.load(std::memory_order_acquire) != nullptr) {
            return;
        }
        std::string error;
        if (!loadMarketHolidaysFile(defaultMarketHolidaysPath(), &error)) {
            TracePrint("[HOLIDAYS] %s; every weekday counts as a trading day\n", error.c_str());
            publish({});
        }
    });
    return *g_current.load(std::memory_order_acquire);
}

bool validYmd(std::int32_t ymd) {
    const int month = ymd / 100 % 100;
    const int day = ymd % 100;
    if (ymd < 19700101 || month < 1 || month > 12 || day < 1) {
        return false;
    }
    // The round trip through a day number rejects days the month does not have, such as 20230230,
    // because a real calendar date comes back instead.
    return paperCTP::dayNumberToYmd(paperCTP::ymdToDayNumber(ymd)) == ymd;
}

int weekdayOfDay(std::int64_t day) {
    // Sunday is 0 and Saturday 6; day 0, 1 January 1970, gives 4, a Thursday. The second modulo
    // keeps days before 1970 in range.
    return static_cast<int>(((day + 4) % 7 + 7) % 7);
}

bool isPowerOfTwo(std::uint64_t n) { return n != 0 && (n & (n - 1)) == 0; }

}  // namespace

std::string defaultMarketHolidaysPath() {
    return appRootDir() + "/data/market_holidays.txt";
}

// Reads one date per line, skipping blank lines and # comments. One bad line rejects the whole
// file and leaves the current table in place, since publishing comes last.
bool loadMarketHolidaysFile(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error != nullptr) {
            *error = "closures file " + path + " does not open";
        }
        return false;
    }
    HolidayTable table;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        const std::string text = line.substr(first);
        const bool digits = text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) {
                                return c >= '0' && c <= '9';
                            });
        // Eight checked digits always fit the integer, so stoi cannot throw here.
        const std::int32_t ymd = digits ? std::stoi(text) : 0;
        const char* fault = nullptr;
        if (!digits || !validYmd(ymd)) {
            fault = "is not a yyyymmdd date";
        } else if (!table.empty() && ymd <= table.back()) {
            fault = "is not after the date before it";
        }
        if (fault != nullptr) {
            if (error != nullptr) {
                *error = path + ":" + std::to_string(lineNumber) + ": \"" + text + "\" " + fault;
            }
            return false;
        }
        table.push_back(ymd);
    }
    publish(std::move(table));
    return true;
}

// The view stays readable after a later load, but goes on showing the older table.
std::span<const std::int32_t> marketHolidays() {
    const HolidayTable& table = currentTable();
    return {table.data(), table.size()};
}

bool isMarketHoliday(std::int32_t ymd) {
    const HolidayTable& table = currentTable();
    return std::binary_search(table.begin(), table.end(), ymd);
}

// The start date is excluded and the end date included: Friday to the next Monday counts one day
// if Monday is open. An end on or before the start gives 0. One table reference serves the whole
// loop, so a reload cannot mix two tables in one count.
double tradingYearFraction(std::int32_t fromYmd, std::int32_t toYmd) {
    const HolidayTable& table = currentTable();
    // The table is taken to cover its last year in full: a final entry of 20251001 gives 20251231.
    const std::int32_t lastCovered = table.empty() ? 0 : table.back() / 10000 * 10000 + 1231;
    const std::int64_t last = paperCTP::ymdToDayNumber(toYmd);
    std::int64_t count = 0;
    std::int32_t pastTable = 0;
    for (std::int64_t d = paperCTP::ymdToDayNumber(fromYmd) + 1; d <= last; ++d) {
        const int weekday = weekdayOfDay(d);
        if (weekday == 0 || weekday == 6) {
            continue;
        }
        const std::int32_t y = paperCTP::dayNumberToYmd(d);
        const auto it = std::lower_bound(table.begin(), table.end(), y);
        if (it == table.end() || *it > y) {
            ++count;
            if (y > lastCovered && pastTable == 0) {
                pastTable = y;
            }
        }
    }
    // Logged on the 1st, 2nd, 4th, 8th such call and so on, so repeated pricing does not flood the
    // trace. The counter orders no other data, so relaxed access is enough.
    if (pastTable != 0 && isPowerOfTwo(g_pastTableCount.fetch_add(1, std::memory_order_relaxed) + 1)) {
        TracePrint("[HOLIDAYS] %d lies past the closures table (last year %d): weekdays counted as trading days\n",
                   pastTable, lastCovered / 10000);
    }
    return static_cast<double>(count) / kTradingDaysPerYear;
}

std::int32_t ymdOfTime(std::int64_t t) {
    // Adds eight hours to a time in seconds before dividing into days, so the date changes at
    // 16:00 UTC: t = 57600 already gives day 1.
    return paperCTP::dayNumberToYmd((t + 28800) / 86400);
}

double yearFractionToExpiry(std::int64_t fromTime, std::int64_t toTime) {
    const double f = tradingYearFraction(ymdOfTime(fromTime), ymdOfTime(toTime));
    constexpr double kHalfDay = 1.0 / (2.0 * kTradingDaysPerYear);
    // With no trading day left, half a day remains until the expiry time itself passes, which
    // keeps T above zero for an option that is still alive.
    if (f > kHalfDay) {
        return f;
    }
    return fromTime < toTime ? kHalfDay : 0.0;
}

std::int32_t previousTradingDay(std::int32_t ymd, int maxDaysBack) {
    const std::int64_t today = paperCTP::ymdToDayNumber(ymd);
    for (int back = 1; back <= maxDaysBack; ++back) {
        const std::int64_t d = today - back;
        const int weekday = weekdayOfDay(d);
        if (weekday == 0 || weekday == 6) {
            continue;
        }
        const std::int32_t y = paperCTP::dayNumberToYmd(d);
        if (!isMarketHoliday(y)) {
            return y;
        }
    }
    // With no trading day within the limit the input date itself comes back, so a result equal to
    // ymd means none was found.
    return ymd;
}

}  // namespace options
