/*
 * Runs a formula over the bar series once per new bar and turns its ENTERLONG, EXITLONG,
 * ENTERSHORT and EXITSHORT lines into open and close flags for actOnBarSignals. Evaluation waits
 * while the base class still holds a current or queued signal. The formula is made lazily from the
 * name, content and parameter fields, so loading or saving new text takes effect at the next
 * evaluation. Those fields hold GBK text, converted to and from UTF-8 at the database and in log
 * lines, and the SQL runs under the database's access lock.
 */
#include "autotrade/indicator_auto_trade.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include <sqlite3.h>

#include "autotrade/auto_trade_base.h"
#include "core/china_time.h"
#include "core/period_name.h"
#include "db/cached_statement.h"
#include "db/data_access_util.h"
#include "db/program_database.h"
#include "shared/autotrade_model/auto_trade_bar_series.h"
#include "shared/autotrade_model/zr_auto_trade_data.h"
#include "shared/records/contract_trade_info.h"

namespace tillerbay {

namespace {

bool finite(double v) { return std::isfinite(v); }

std::string chinaTimeText(std::int64_t t) { return formatDateTime(static_cast<std::int32_t>(t)); }

// Copies up to the first zero byte, and always terminates dst; src needs no terminator within
// length. With capacity 128 and length 128, at most 127 bytes are copied and dst[127] can still
// take the zero. The capacity must be at least 1.
void copyField(char* dst, std::size_t capacity, const unsigned char* src, std::size_t length) {
    std::size_t n = 0;
    while (n < length && n + 1 < capacity && src[n] != 0) ++n;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

}  // namespace

// The body runs before any member is destroyed, so the formula goes while the other fields still
// exist.
ZRAutoTradeImmediateOrderIndicator::~ZRAutoTradeImmediateOrderIndicator() { formula.reset(); }

std::string ZRAutoTradeImmediateOrderIndicator::displayName() const {
    char text[512];
    std::snprintf(text, sizeof text, "%s-%s-%s-%s", contractName, periodName(periodType), "\xB9\xAB\xCA\xBD",
                  indicatorName);
    return text;
}

// The base is initialised first, whether or not debugging is on; the rest only logs. A missing
// series counts as 0 bars, and the guards on n keep the bar reads in range.
void ZRAutoTradeImmediateOrderIndicator::onInit(CTPAccountWorker* host, ContractTradeInfo* info) {
    ZRAutoTradeImmediateOrderBase::onInit(host, info);
    if (!isDebug) return;
    const int n = series ? series->barCount() : 0;
    char line[512];
    std::snprintf(line, sizeof line,
                  "ZRAutoTradeImmediateOrderIndicator::onInit  id[%d] [%s] %s, period[%s], long[%d] short[%d] "
                  "close1:%g  close2:%g",
                  sequence, chinaTimeText(n > 0 ? series->barTime(n - 1) : 0).c_str(), contract, periodName(periodType),
                  info ? info->ydLongLots + info->tdLongLots : 0, info ? info->ydShortLots + info->tdShortLots : 0,
                  n > 1 ? series->barClose(n - 2) : 0.0, n > 0 ? series->barClose(n - 1) : 0.0);
    writeAutoTradeLog(*this, line);
}

// Returns flags that are all false when the formula cannot be made or run. When others is given,
// lines with no signal name are appended to it as text for the debug log.
ZRAutoTradeImmediateOrderIndicator::Signals ZRAutoTradeImmediateOrderIndicator::evaluateFormulaSignals(
    AutoTradeBarSeries& bars, std::string* others) {
    Signals flags;
    const bool edited = std::strcmp(compiledContent, indicatorContent) != 0 ||
                        std::strcmp(compiledParamContent, indicatorParamContent) != 0;
    // Made anew for a new text or a newly installed formula language, and only then: a formula that
    // could not be made stays unmade until one of them changes. Its error is reported once for each.
    const std::uint64_t language = autoTradeFormulaMakerGeneration();
    if (edited || language != formulaLanguage) {
        formula = makeAutoTradeFormula(indicatorName, indicatorContent, indicatorParamContent);
        formulaLanguage = language;
        // The texts are remembered even when no formula was made, which is what stops a new
        // attempt at each evaluation.
        std::snprintf(compiledContent, sizeof compiledContent, "%s", indicatorContent);
        std::snprintf(compiledParamContent, sizeof compiledParamContent, "%s", indicatorParamContent);
        formulaErrorLogged = false;
    }
    char line[1024];
    std::string error;
    if (!formula || !formula->run(bars, error)) {
        if (!formula) error = "no formula language";
        // One flag covers both run errors and empty signal lines, so after the first report the
        // formula stays quiet until it is made again.
        if (!formulaErrorLogged) {
            formulaErrorLogged = true;
            std::snprintf(line, sizeof line, "算法[%lld] 公式[%s] 解析/求值异常: %s —— 全部信号失效, 请检查公式",
                          static_cast<long long>(id), dbutil::toUtf8(indicatorName).c_str(), dbutil::toUtf8(error).c_str());
            autoTradeLog(*this, line);
        }
        if (formula) formula->unbind();
        return flags;
    }
    for (int i = 0; i < formula->lineCount(); ++i) {
        if (formula->lineKind(i) != 1) continue;
        const std::string name = formula->lineName(i);
        bool* flag = name == "ENTERLONG" ? &flags.enterLong
                     : name == "EXITLONG" ? &flags.exitLong
                     : name == "ENTERSHORT" ? &flags.enterShort
                     : name == "EXITSHORT" ? &flags.exitShort
                                           : nullptr;
        // The value used is the last but one, leaving out the newest bar: with 5 values, index 3
        // is read. With fewer than 2 values v is NaN, and the finite test below turns that into no
        // signal.
        const std::int32_t count = formula->valueCount(i);
        const double v = count >= 2 ? formula->value(i, count - 2) : std::nan("");
        if (flag != nullptr) {
            if (count <= 0 && !formulaErrorLogged) {
                formulaErrorLogged = true;
                std::snprintf(line, sizeof line,
                              "算法[%lld] 公式[%s] 信号符号[%s]求值为空 —— 引擎不支持的函数或参数错误, 该信号永不触发, 请检查公式",
                              static_cast<long long>(id), dbutil::toUtf8(indicatorName).c_str(), name.c_str());
                autoTradeLog(*this, line);
            }
            *flag = finite(v) && v != 0.0;
        } else if (others != nullptr) {
            char piece[160];
            std::snprintf(piece, sizeof piece, ", %s[%.2f]", name.c_str(), v);
            *others += piece;
        }
    }
    // Values are read before this call; the failure path above unbinds as well, so no run leaves
    // the formula bound to bars.
    formula->unbind();
    return flags;
}

void ZRAutoTradeImmediateOrderIndicator::evaluateSignals() {
    // newBarFlag is left set here, so the bar is not lost: a later call evaluates it once the
    // current signal and the queue are gone.
    if (currentSignal || !signalQueue.ringEmpty()) {
        if (newBarFlag) {
            char line[256];
            std::snprintf(line, sizeof line, "新K线信号评估被在途单挡住(队列%u, 当前单%s), 本轮跳过(同K后续tick会重试)",
                          signalQueue.ringCount(), currentSignal ? "有" : "无");
            autoTradeLog(*this, line);
        }
        return;
    }
    if (series == nullptr || !newBarFlag) return;
    const int n = series->barCount();
    // Needs two finite closes before the newest bar. With n = 3 these are bars 0 and 1; with less,
    // the flag stays set and a later call tries again.
    if (n <= 2 || !finite(series->barClose(n - 3)) || !finite(series->barClose(n - 2))) return;
    // Cleared before the formula runs, so each new bar is evaluated once, even if the formula
    // fails.
    newBarFlag = false;
    std::string others;
    const Signals flags = evaluateFormulaSignals(*series, isDebug ? &others : nullptr);
    if (isDebug) {
        char line[1024];
        std::snprintf(line, sizeof line, "x[%s] 开多[%d] 平多[%d] 开空[%d] 平空[%d]  CLOSE:%g %s",
                      chinaTimeText(series->barTime(n - 2)).c_str(), flags.enterLong, flags.exitLong, flags.enterShort,
                      flags.exitShort, series->barClose(n - 2), others.c_str());
        autoTradeLog(*this, line);
    }
    actOnBarSignals(flags.enterLong, flags.exitLong, flags.enterShort, flags.exitShort);
}

// The texts are copied without a terminator and stop one byte short of their fields, so the record
// must be zeroed before this call.
void ZRAutoTradeImmediateOrderIndicator::fillKindDetail(ZRAutoTradeData& out) const {
    // Offsets in the kind part (record offset 5760): primary flag 36, name 40 (128), text 176 (8192).
    std::memcpy(out.kindPart + 36, &isPrimary, 4);
    std::memcpy(out.kindPart + 40, indicatorName, strnlen(indicatorName, 127));
    std::memcpy(out.kindPart + 176, indicatorContent, strnlen(indicatorContent, 8191));
    std::memcpy(out.indicatorParams, indicatorParamContent, strnlen(indicatorParamContent, 1023));
}

// Without a database, a prepared statement or a matching row, the fields keep their present
// values.
void ZRAutoTradeImmediateOrderIndicator::loadParams(ProgramDatabase* database) {
    if (database == nullptr) return;
    std::lock_guard<DataAccessLock> lock(database->dataAccessLock);
    CachedStatement st(*database,
                       "SELECT indicator_name, indicator_content, is_primary, indicator_param_content "
                       "FROM future_autotrade_indicator WHERE user_id = ? AND account_id = ? AND autotrade_id = ?");
    if (!st) return;
    st.bind(1, userId).bind(2, accountId).bind(3, static_cast<std::int64_t>(id));
    if (st.step() != SQLITE_ROW) return;
    dbutil::copyGbk(indicatorName, dbutil::fromUtf8(st.text(0)).c_str());
    dbutil::copyGbk(indicatorContent, dbutil::fromUtf8(st.text(1)).c_str());
    isPrimary = st.int32(2);
    dbutil::copyGbk(indicatorParamContent, dbutil::fromUtf8(st.text(3)).c_str());
}

// The record's offsets are not those fillKindDetail writes: here the name is at 49, the primary
// flag at 180, the parameters at 224 and the content at 1256. The fields change before the
// database is written, so a failed write still leaves the new formula in use.
void ZRAutoTradeImmediateOrderIndicator::saveParams(const unsigned char* record, std::size_t length) {
    if (record == nullptr) return;
    copyField(indicatorName, sizeof indicatorName, record + 49, 128);
    std::int32_t primary = 0;
    // Copied bytewise because a byte pointer promises no alignment for a 32-bit read.
    std::memcpy(&primary, record + 180, 4);
    isPrimary = primary;
    copyField(indicatorParamContent, sizeof indicatorParamContent, record + 224, 1024);
    copyField(indicatorContent, sizeof indicatorContent, record + 1256, std::min<std::size_t>(length, 8192));
    ProgramDatabase& database = programDatabase();
    std::lock_guard<DataAccessLock> lock(database.dataAccessLock);
    // REPLACE writes a whole new row over an existing one, so a column left out of the list would
    // fall back to its default.
    CachedStatement st(database,
                       "REPLACE INTO future_autotrade_indicator (autotrade_id, user_id, account_id, contract, "
                       "contract_name, indicator_name, indicator_content, is_primary, last_updated_date, "
                       "indicator_param_content) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!st.okOrReport("saveIndicatorParams", accountId)) return;
    // The id is bound first here, but third in the load and delete statements.
    st.bind(1, static_cast<std::int64_t>(id))
        .bind(2, userId)
        .bind(3, accountId)
        .bind(4, contract)
        .bind(5, dbutil::toUtf8(contractName))
        .bind(6, dbutil::toUtf8(indicatorName))
        .bind(7, dbutil::toUtf8(indicatorContent))
        .bind(8, isPrimary)
        .bind(9, static_cast<std::int64_t>(std::time(nullptr)))
        .bind(10, dbutil::toUtf8(indicatorParamContent));
    st.execOrReport("saveIndicatorParams", accountId);
}

// A null database means the program's own one, where loadParams would do nothing. Only the stored
// row goes; the fields and the formula in memory stay.
void ZRAutoTradeImmediateOrderIndicator::deleteParams(ProgramDatabase* database) {
    ProgramDatabase& db = database != nullptr ? *database : programDatabase();
    std::lock_guard<DataAccessLock> lock(db.dataAccessLock);
    CachedStatement st(db, "DELETE FROM future_autotrade_indicator WHERE user_id = ? AND account_id = ? AND autotrade_id = ?");
    if (!st.okOrReport("deleteIndicatorParams", accountId)) return;
    st.bind(1, userId).bind(2, accountId).bind(3, static_cast<std::int64_t>(id));
    st.execOrReport("deleteIndicatorParams", accountId);
}

}  // namespace tillerbay
