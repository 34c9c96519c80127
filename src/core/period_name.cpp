#include "core/period_name.h"

#include <array>

namespace {

using PeriodTable = std::array<const char*, 21>;

PeriodTable buildPeriodTable() {
    return {"TICK", "1秒",  "5秒",  "10秒", "15秒", "30秒", "1分钟", "3分钟", "5分钟", "10分钟", "15分钟",
            "30分钟", "小时", "2小时", "3小时", "4小时", "日线", "周线", "月线", "",     "年线"};
}

const char* lookup(const PeriodTable& table, int code) {
    if (code < 0 || code >= static_cast<int>(table.size())) return "";
    return table[static_cast<std::size_t>(code)];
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
