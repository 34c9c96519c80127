#pragma once
// The texts of a strategy's overlay card: the status name, the stop mode, the bounded text buffer
// the card's lines are built in, and the card's lines and sizes (measureStrategyCard).
//
// A strategy's settings as the card reads them: the stop-loss switch is the rule set's isA0, the
// run state its isQ1, and the proxy strategy the one action_strategy_id names.

#include <cstddef>
#include <cstdint>
#include <string>

struct FutureStrategy;
struct StrategyOverlayState;
namespace tillerbay {
class D3DWindowContext;
}

namespace chart::model {

// A text buffer of fixed capacity: appendFormat writes at most capacity - 1 bytes in all and stays
// NUL-terminated; a full buffer takes nothing more.
struct FormatBuffer {
  char* text = nullptr;
  std::size_t capacity = 0;
  std::size_t length = 0;
};
// The buffer's length afterwards.
std::size_t appendFormat(FormatBuffer& buffer, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// UTF-8 texts.
const char* strategyStatusName(int32_t status);
std::string stopModeText(const FutureStrategy& strategy);

bool strategyStopLossOn(const FutureStrategy& s);
bool strategyRunning(const FutureStrategy& s);

// The card's text (UTF-8, lines split at "\n"). proxy is the strategy the card speaks for, or null.
std::string strategyCardText(const FutureStrategy& strategy, const FutureStrategy* proxy,
                             const StrategyOverlayState& state);

// Builds the card's lines and sets cardWidth, cardHeight, lineHeight, tagWidth and tagHeight. The
// proxy strategy is read from the strategy map without locking it again: call inside the map's
// guarded access (proxy given by the caller, null for none).
void measureStrategyCard(const FutureStrategy& strategy, const FutureStrategy* proxy, StrategyOverlayState& state,
                         tillerbay::D3DWindowContext* window);

// round(k x scale) with the current UI scale; the UI font's row height; the button size (0.6 x it).
int32_t scaledPixels(float k);
int32_t cardFontHeight();
int32_t cardButtonSize();

}  // namespace chart::model
