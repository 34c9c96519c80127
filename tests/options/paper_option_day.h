#pragma once
// The option day of the paper CTP's end-to-end runs: a contract list of rb with two expiries and nine
// strikes of calls and puts on each, their prices from one smile, and the data service (day bars and
// market snapshots) a local HTTPS server gives them from; two options are served only through their
// day-bar files.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/http_client.h"
#include "app/https_test_server.h"
#include "app/md_http_client.h"
#include "backend/backend_bootstrap.h"
#include "contract/frontend_contract_tables.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "options/pricing/black_scholes.h"
#include "options/pricing/trading_days.h"

namespace option_day {

using options::BlackScholesModel;
using options::yearFractionToExpiry;
using tillerbay::ZRContract;

inline constexpr double kRate = 0.02;
inline const std::int64_t kNow = makeTimeAtZone(2026, 3, 2, 10, 0, 0, kChinaZoneOffset);  // a Monday
inline const std::int64_t kBarTimes[] = {makeTimeAtZone(2026, 2, 26, 15, 0, 0, kChinaZoneOffset),
                                         makeTimeAtZone(2026, 2, 27, 15, 0, 0, kChinaZoneOffset)};
inline const std::int64_t kFallbackBar = makeTimeAtZone(2026, 3, 2, 9, 30, 0, kChinaZoneOffset);

struct Expiry {
    const char* underlying;
    std::int64_t expiry;  // as listed in the replay day's contract list
    double S;
};
inline const Expiry kExpiries[] = {{"rb2604", makeTimeAtZone(2026, 4, 24, 15, 0, 0, kChinaZoneOffset), 3500},
                                   {"rb2605", makeTimeAtZone(2026, 5, 25, 15, 0, 0, kChinaZoneOffset), 3520}};
// Served only through their day-bar files.
inline const char* const kFallbackCodes[] = {"rb2604C3900", "rb2604P3100"};

inline double smileVol(double K, double S) {
    const double m = std::log(K / S);
    return 0.22 - 0.15 * m + 0.9 * m * m;
}

inline double bsPrice(int cp, double S, double K, double T, double vol) {
    BlackScholesModel m{};
    m.S = S;
    m.K = K;
    m.r = m.q = kRate;
    m.sigma = vol;
    m.T = T;
    return m.price(cp, S, K, T, kRate, vol);
}

inline double bsVol(int cp, double S, double K, double T, double price) {
    BlackScholesModel m{};
    m.S = S;
    m.K = K;
    m.r = m.q = kRate;
    m.T = T;
    m.refreshD();
    return m.impliedVolatility(cp, price, 1e-6);
}

inline double bsDelta(int cp, double S, double K, double T, double vol) {
    BlackScholesModel m{};
    m.S = S;
    m.K = K;
    m.r = m.q = kRate;
    m.sigma = vol;
    m.T = T;
    m.refreshD();
    return m.delta(cp);
}

inline std::string optionCode(const char* underlying, int cp, int strike) {
    return std::string(underlying) + (cp == 1 ? "C" : "P") + std::to_string(strike);
}

template <typename T>
inline void put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

inline std::string queryValue(const std::string& target, const std::string& key) {
    const std::size_t at = target.find(key + "=");
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size() + 1;
    return target.substr(from, target.find('&', from) - from);
}

inline std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(',', from);
        out.push_back(text.substr(from, at - from));
        if (at == std::string::npos) return out;
        from = at + 1;
    }
}

// What the test's data service serves, and what it served.
struct Service {
    std::mutex mutex;
    std::map<std::string, std::vector<std::pair<std::int64_t, float>>> dayBars;  // code -> bars as served
    std::map<std::string, double> lastPrices;  // code -> snapshot last price
    std::map<std::string, std::int32_t> expiries;  // option code -> expiry from the contract table
    std::map<std::string, double> strikes;
    std::atomic<bool> emptyReplies{false};
    std::atomic<int> snapshotRequests{0};

    // Prices every option of the contract list from the smile at the day bars' times and now; the
    // fallback options get their day-bar files under the root instead of a snapshot.
    void price(const std::filesystem::path& root) {
        for (const Expiry& e : kExpiries) {
            for (int strike = 3100; strike <= 3900; strike += 100) {
                for (int cp : {1, -1}) {
                    const std::string c = optionCode(e.underlying, cp, strike);
                    const tillerbay::ContractInfoRef info = tillerbay::findContractTradeInfo(c.c_str(), 3, 4);
                    ASSERT_NE(info, nullptr) << c;
                    expiries[c] = info->expireDate;
                    strikes[c] = strike;
                    const double nowT = yearFractionToExpiry(kNow, info->expireDate);
                    lastPrices[c] = bsPrice(cp, e.S, strike, nowT, smileVol(strike, e.S));
                    for (std::int64_t t : kBarTimes) {
                        const double T = yearFractionToExpiry(t, info->expireDate);
                        dayBars[c].emplace_back(t, static_cast<float>(bsPrice(cp, e.S, strike, T, smileVol(strike, e.S))));
                    }
                }
            }
            for (std::int64_t t : kBarTimes) dayBars[e.underlying].emplace_back(t, static_cast<float>(e.S));
            lastPrices[e.underlying] = e.S;
        }
        for (const char* c : kFallbackCodes) {
            const std::string lower = [&] { std::string s = c; for (char& ch : s) ch = static_cast<char>(std::tolower(ch)); return s; }();
            const std::filesystem::path file = root / "data/kline/china_future_option" / lower / ("ds_" + lower + "_day.data");
            std::filesystem::create_directories(file.parent_path());
            std::ofstream out(file, std::ios::binary);
            const char header[8] = {};
            out.write(header, 8);
            char record[24] = {};
            const std::int32_t t = static_cast<std::int32_t>(kFallbackBar);
            const float close = static_cast<float>(lastPrices[c]);
            std::memcpy(record, &t, 4);
            std::memcpy(record + 16, &close, 4);
            out.write(record, 24);
            lastPrices[c] = close;  // what the chain will see
        }
    }

    // The data service's two routes on the server, which the HTTP helpers then trust and use.
    void serve(test_http::HttpsTestServer& server) {
        setHttpCaFile(server.caFile());
        setWebServiceHosts({"https://api.invalid", "", server.base()});
        server.route("/api/v1/kline", [this](const test_http::Request& r) {
            std::lock_guard<std::mutex> lock(mutex);
            const auto it = dayBars.find(queryValue(r.target, "contract"));
            std::string f;
            put<std::uint32_t>(f, kMarketFrameTag);
            put<std::int32_t>(f, it == dayBars.end() ? 0 : static_cast<std::int32_t>(it->second.size()));
            if (it != dayBars.end()) {
                for (const auto& [t, close] : it->second) {
                    put<std::int64_t>(f, t);
                    for (int k = 0; k < 4; ++k) put<float>(f, close);
                    put<std::int32_t>(f, 1);
                }
            }
            return test_http::Reply::text(200, f, "application/octet-stream");
        });
        server.route("/api/v1/hqmarket", [this](const test_http::Request& r) {
            ++snapshotRequests;
            std::vector<std::string> codes = split(r.method == "GET" ? queryValue(r.target, "contract") : r.body);
            std::string f;
            put<std::uint32_t>(f, kMarketFrameTag);
            std::vector<std::string> served;
            if (!emptyReplies) {
                for (const std::string& c : codes) {
                    if (std::find(std::begin(kFallbackCodes), std::end(kFallbackCodes), c) == std::end(kFallbackCodes) &&
                        lastPrices.count(c) != 0) {
                        served.push_back(c);
                    }
                }
            }
            put<std::int32_t>(f, static_cast<std::int32_t>(served.size()));
            for (const std::string& c : served) {
                put<std::int32_t>(f, 288);
                tillerbay::MarketSnapshotRecord s{};
                std::snprintf(s.code, sizeof s.code, "%s", c.c_str());
                const std::int32_t date = 20260302;
                std::memcpy(reinterpret_cast<char*>(&s) + 32, &date, 4);
                s.timeOfDay = 9 * 3600 + 59 * 60;
                s.lastPrice = lastPrices.at(c);
                f.append(reinterpret_cast<const char*>(&s), sizeof s);
            }
            return test_http::Reply::text(200, f, "application/octet-stream");
        });
    }
};

// The replay day's contract list under the root: rb2410, the futures of two months and nine strikes
// of options on each.
inline void writeOptionDayContracts(const std::filesystem::path& root) {
    std::ofstream csv(root / "data" / "instrument_list_0.csv", std::ios::binary | std::ios::trunc);
    csv << "contract,product,underlying,callOrPut,strike,expireDate,multiplier,exchange,minTick,longMarginRatio,"
           "shortMarginRatio\n";
    csv << "rb2410,rb,rb2410,0,0,2145801600,10,SHFE,1,0.1,0.1\n";
    for (const Expiry& e : kExpiries) {
        csv << e.underlying << ",rb," << e.underlying << ",0,0," << e.expiry << ",10,SHFE,1,0.1,0.1\n";
        for (int strike = 3100; strike <= 3900; strike += 100) {
            for (int cp : {1, -1}) {
                csv << optionCode(e.underlying, cp, strike) << ",rb_o," << e.underlying << "," << cp << "," << strike
                    << "," << e.expiry << ",10,SHFE,1,0.1,0.1\n";
            }
        }
    }
}

// The underlyings of the paper kind's options in the contract table, one per expiry by code. (The
// product query answers the simulated CTP's kind through the ETF series; the option series index
// lists them so.)
inline void listOptionUnderlyings(std::vector<std::unique_ptr<ZRContract>>& underlyings) {
    tillerbay::forEachContractTradeInfo([&](ExchangeType type, const ContractTradeInfo* info) {
        if (static_cast<int>(type) != 4 || info->callOrPut == 0 || info->isPlaceholder) return;
        for (const auto& u : underlyings) {
            if (std::strcmp(u->contract, info->underlying) == 0) return;
        }
        auto u = std::make_unique<ZRContract>(info->underlying, tillerbay::kContractFuture);
        u->exchange_type = 4;
        std::snprintf(u->contractMonth, sizeof u->contractMonth, "%.32s", info->underlying);
        underlyings.push_back(std::move(u));
    });
    std::sort(underlyings.begin(), underlyings.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a->contract, b->contract) < 0; });
}

}  // namespace option_day
