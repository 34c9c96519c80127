#include "core/strategy_trigger_line.h"

#include "core/price_tick.h"

#include <cstdio>
#include <cstring>

namespace {

// Label texts in the system code page (GBK bytes).
constexpr const char* kLabelMessage = "\xb7\xa2\xcf\xfb\xcf\xa2";         // 发消息
constexpr const char* kLabelBuy = "\xb4\xa5\xc2\xf2%d\xca\xd6";           // 触买%d手
constexpr const char* kLabelSell = "\xb4\xa5\xc2\xf4%d\xca\xd6";          // 触卖%d手
constexpr const char* kLabelRestBuy = "\xb9\xd2\xc2\xf2%d\xca\xd6";       // 挂买%d手
constexpr const char* kLabelRestSell = "\xb9\xd2\xc2\xf4%d\xca\xd6";      // 挂卖%d手
constexpr const char* kAgentStrategyLine = "\n\xb4\xfa\xc0\xed\xb2\xdf\xc2\xd4: %s"; // \n代理策略: %s
constexpr const char* kAgentLegLine = "\n\xcd\xc8: %s";                   // \n腿: %s
constexpr const char* kTimerLine = "\n\xb6\xa8\xca\xb1: %s";              // \n定时: %s

const char* statusSuffix(int32_t status) noexcept {
    switch (status) {
    case kTriggerStatusTriggered: return "-\xd2\xd1\xb4\xa5\xb7\xa2";                      // -已触发
    case kTriggerStatusFilled: return "-\xd2\xd1\xb3\xc9\xbd\xbb";                         // -已成交
    case kTriggerStatusInsertFailed: return "-\xb2\xe5\xc8\xeb\xb6\xa9\xb5\xa5\xca\xa7\xb0\xdc"; // -插入订单失败
    case kTriggerStatusCancelled: return "-\xd2\xd1\xb3\xb7\xb5\xa5";                      // -已撤单
    case kTriggerStatusClosed: return "-\xd2\xd1\xb9\xd8\xb1\xd5";                         // -已关闭
    case kTriggerStatusSuspended: return "-\xb9\xd2\xc6\xf0";                              // -挂起
    case kTriggerStatusStopLossTriggered: return "-\xd6\xb9\xcb\xf0\xd2\xd1\xb4\xa5\xb7\xa2"; // -止损已触发
    default: return "";
    }
}

// Appends formatted text to a fixed buffer; output that does not fit is cut and stays terminated.
class BufferAppender {
public:
    BufferAppender(char* buffer, size_t size) noexcept : buffer_(buffer), size_(size) { buffer_[0] = '\0'; }

    template <typename... Args>
    void append(const char* format, Args... args) noexcept {
        if (used_ + 1 >= size_) {
            return;
        }
        int written = std::snprintf(buffer_ + used_, size_ - used_, format, args...);
        if (written > 0) {
            used_ += static_cast<size_t>(written);
            if (used_ >= size_) {
                used_ = size_ - 1;
            }
        }
    }

private:
    char* buffer_;
    size_t size_;
    size_t used_ = 0;
};

} // namespace

const char* StrategyTriggerLine::formatLabel(int32_t volume) const noexcept {
    thread_local char buffer[64];
    if (volume == 0) {
        volume = trigged_position;
    }
    const char* format = nullptr;
    switch (trigged_action) {
    case kTriggerActionMessage:
        std::snprintf(buffer, sizeof buffer, "%s", kLabelMessage);
        return buffer;
    case kTriggerActionBuy: format = kLabelBuy; break;
    case kTriggerActionSell: format = kLabelSell; break;
    case kTriggerActionRestBuy: format = kLabelRestBuy; break;
    case kTriggerActionRestSell: format = kLabelRestSell; break;
    default: buffer[0] = '\0'; return buffer;
    }
    std::snprintf(buffer, sizeof buffer, format, volume);
    return buffer;
}

const char* StrategyTriggerLine::labelWithStatus(int32_t volume) const noexcept {
    thread_local char buffer[512];
    BufferAppender out(buffer, sizeof buffer);
    out.append("(%d", displayIndex);
    out.append("%s", statusSuffix(status));
    out.append(") ");
    out.append("%s", formatLabel(volume));
    if (action_strategy_id != 0) {
        out.append(kAgentStrategyLine, action_strategy_name);
    }
    if (action_strategy_leg_id != 0) {
        out.append(kAgentLegLine, action_strategy_leg_name);
    }
    if (is_on_time == 1) {
        // The timer is a time of day written as hours x 100 + minutes.
        char timer[32];
        std::snprintf(timer, sizeof timer, "%02d:%02d", on_time_long / 100, on_time_long % 100);
        out.append(kTimerLine, timer);
    }
    return buffer;
}

StrategyTriggerLine* newStrategyTriggerLine(const StrategyTriggerLine* source) {
    auto* line = new StrategyTriggerLine();
    if (source != nullptr) {
        std::memcpy(static_cast<void*>(line), source, sizeof(StrategyTriggerLine));
    }
    return line;
}

const StrategyTriggerLine* findTriggerOrderAtPrice(std::span<const StrategyTriggerLine* const> lines,
                                                   double minTick, double price, int side) noexcept {
    for (const StrategyTriggerLine* line : lines) {
        if (line == nullptr || line->status != kTriggerStatusActive) {
            continue;
        }
        const bool sideMatches = (side == 1 && line->trigged_action == kTriggerActionBuy) ||
                                 (side == -1 && line->trigged_action == kTriggerActionSell);
        if (!sideMatches) {
            continue;
        }
        const double level = price_tick::roundToTick(line->y1, minTick);
        if (price_tick::sameTickLevel(level, price, minTick)) {
            return line;
        }
    }
    return nullptr;
}
