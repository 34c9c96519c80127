/*
 * Looks up display names by period code in tables converted from UTF-8 on first use. The tables
 * are static and never change afterwards, so a returned pointer stays valid while the program
 * runs.
 */
#include "core/period_name.h"

#include "core/code_page.h"

#include <array>
#include <string>

namespace {

// In the system code page, as every other text in memory.
using PeriodTable = std::array<std::string, 21>;

PeriodTable buildPeriodTable() {
    static const char* const kUtf8Names[21] = {
        "TICK",   "1秒",  "5秒",   "10秒",  "15秒",  "30秒", "1分钟", "3分钟", "5分钟", "10分钟", "15分钟",
        "30分钟", "小时", "2小时", "3小时", "4小时", "日线", "周线",  "月线",  "",      "年线"};
    PeriodTable table;
    // Owned strings are needed here: 21 names would overrun the 16 buffers that utf8ToAcp reuses.
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = utf8ToAcpString(kUtf8Names[i]);
    return table;
}

const char* lookup(const PeriodTable& table, int code) {
    if (code < 0 || code >= static_cast<int>(table.size())) return "";
    return table[static_cast<std::size_t>(code)].c_str();
}

}  // namespace

const char* periodName(int code) {
    static const PeriodTable table = buildPeriodTable();
    return lookup(table, code);
}

const char* periodLabel(int code) {
    static const PeriodTable table = buildPeriodTable();
    return lookup(table, code);
}
