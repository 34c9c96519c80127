/*
 * Stands in for an auto-trade manager when none is installed, so a worker can call its manager
 * without testing for null. Commands fail at once with the same text and leave the auto-trades
 * untouched; the int operations put it in the error string, the text operations return it.
 */
#include "shared/autotrade_model/zr_auto_trade_tools.h"

#include "shared/autotrade_model/auto_trade_bar_series.h"
#include "shared/autotrade_model/zr_auto_trade.h"

namespace tillerbay {

// The series arrives by value, so it is destroyed when the call ends; that needs the complete
// AutoTradeBarSeries type, included above.
void NullAutoTradeTools::initAutotradeSeries(ZRAutoTrade&, std::unique_ptr<AutoTradeBarSeries>) {}

// Replaces whatever the error string held; -1 is the non-zero result that marks a refusal.
int NullAutoTradeTools::switchAutotradeStatus(const char*, const char*, const char*, std::int64_t, int,
                                              std::string& error) {
    error = kAutoTradeManagerMissing;
    return -1;
}

int NullAutoTradeTools::updateAutotradeSwitch(const char*, const char*, std::int64_t, int, std::string& error) {
    error = kAutoTradeManagerMissing;
    return -1;
}

int NullAutoTradeTools::updateAutotradeDebug(const char*, const char*, const char*, std::int64_t, int,
                                             std::string& error) {
    error = kAutoTradeManagerMissing;
    return -1;
}

std::string NullAutoTradeTools::handleAutotradeDelete(const char*, const char*, const char*, std::int64_t) {
    return kAutoTradeManagerMissing;
}

std::string NullAutoTradeTools::handleAutotradeOpenPosition(std::int64_t, int, const ContractTradeInfo*) {
    return kAutoTradeManagerMissing;
}

std::string NullAutoTradeTools::handleAutotradeClosePosition(std::int64_t, int, const ContractTradeInfo*) {
    return kAutoTradeManagerMissing;
}

// Null is the agreed answer for an auto-trade that cannot be made, so callers must test the
// result.
std::unique_ptr<ZRAutoTrade> NullAutoTradeTools::createSpreadTierAutoTrade(const SpreadTierSetup&) { return nullptr; }

std::string NullAutoTradeTools::applySpreadTierOptions(const unsigned char*) { return kAutoTradeManagerMissing; }

}  // namespace tillerbay
