#include "app/ui_scale.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "core/trace_print.h"

namespace {

std::atomic<float> g_systemScale{1.0f};
std::atomic<std::thread::id> g_uiThread{};
std::atomic<int32_t> g_fontClassIndex{8};
std::atomic<int32_t> g_uiFontSize{13};
UiScaleWindowSystem g_system;  // written at start-up before other threads draw

thread_local UiScaleWindowPair t_pair;

UiScaleWindow messageWindow() noexcept { return g_system.currentMessageWindow ? g_system.currentMessageWindow() : nullptr; }

int32_t roundHalfUp(float v) noexcept { return static_cast<int32_t>(std::trunc(v + 0.5f)); }

}  // namespace

void installUiScaleWindowSystem(const UiScaleWindowSystem& system) noexcept { g_system = system; }

void installUiFontSlotTextHeight(int32_t (*fontSlotTextHeight)(int32_t slot)) noexcept {
  g_system.fontSlotTextHeight = fontSlotTextHeight;
}

float uiScaleOfDpi(uint32_t dpi) noexcept { return std::min(4.0f, std::max(1.0f, static_cast<float>(dpi) / 96.0f)); }

float systemUiScale() noexcept { return g_systemScale.load(std::memory_order_relaxed); }
int32_t uiFontSize() noexcept { return g_uiFontSize.load(std::memory_order_relaxed); }
void setUiFontSize(int32_t size) noexcept { g_uiFontSize.store(size, std::memory_order_relaxed); }
int32_t uiFontClassIndex() noexcept { return g_fontClassIndex.load(std::memory_order_relaxed); }
void setUiFontClassIndex(int32_t index) noexcept { g_fontClassIndex.store(index, std::memory_order_relaxed); }

void initSystemUiScale() {
  const uint32_t dpi = g_system.systemDpi ? g_system.systemDpi() : 96;
  g_systemScale.store(uiScaleOfDpi(dpi));
  g_uiThread.store(std::this_thread::get_id());
  TracePrint("[UIScale] system dpi=%u -> system scale=%.3f\n", dpi, static_cast<double>(systemUiScale()));
}

float currentUiScale() noexcept {
  if (std::this_thread::get_id() != g_uiThread.load(std::memory_order_relaxed)) return systemUiScale();
  const UiScaleWindow m = messageWindow();
  UiScaleWindow window = (t_pair.overrideWindow != nullptr && t_pair.messageWindow == m) ? t_pair.overrideWindow : m;
  if (window == nullptr || g_system.rootWindowDpi == nullptr) return systemUiScale();
  const uint32_t dpi = g_system.rootWindowDpi(window);
  return dpi == 0 ? systemUiScale() : uiScaleOfDpi(dpi);
}

int32_t calcUiRowHeight() noexcept {
  const float s = currentUiScale();
  const int32_t index = uiFontClassIndex();
  int32_t text = 0;
  if (index == 8)
    text = roundHalfUp(static_cast<float>(uiFontSize()) * s);
  else if (index >= 0 && index <= 7 && g_system.fontSlotTextHeight)
    text = g_system.fontSlotTextHeight(index);
  return 4 * text + 2 * roundHalfUp(8.0f * s);
}

void restoreUiScaleWindow(const UiScaleWindowPair& saved) noexcept { t_pair = saved; }

UiScaleScope::UiScaleScope(UiScaleWindow window) noexcept : saved_(t_pair) {
  if (window == nullptr) return;
  t_pair.overrideWindow = window;
  t_pair.messageWindow =
      std::this_thread::get_id() == g_uiThread.load(std::memory_order_relaxed) ? messageWindow() : nullptr;
}

UiScaleScope::~UiScaleScope() { restoreUiScaleWindow(saved_); }
