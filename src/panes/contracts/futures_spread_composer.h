#pragma once
// FuturesSpreadComposer: the right-hand part of the contract selection pane's "期货套利" tab. It
// holds up to four futures legs picked from the pane's futures table, each with a direction and a
// ratio, names the spread and builds a multi-leg futures contract from them; every change of two or
// more legs stores and opens that spread again under the GUID it was first built with, a single leg
// is opened as a plain contract. The composer is no window: the pane gives it its rectangle, the
// pointer and the clicks, and fills the selected slot from its table. UI thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gfx/dc.h"
#include "platform/ui/types.h"

namespace tillerbay {
class ZRContract;
}

namespace panes::contracts {

class FuturesSpreadComposer {
 public:
  using POINT = platform::ui::POINT;
  using RECT = platform::ui::RECT;

  // What the composer asks of the pane that hosts it.
  class Host {
   public:
    virtual ~Host() = default;
    virtual platform::ui::HWND composerWindow() const = 0;
    // Links a contract (lent for the call) to the pane's chart, DOM and multi-leg panes.
    virtual void openComposedContract(const tillerbay::ZRContract* contract) = 0;
    // Stores the spread (lent for the call) and opens it; a failure is shown by the pane.
    virtual void storeAndOpenComposedSpread(tillerbay::ZRContract* spread) = 0;
    // Drops the pane's tick subscriptions and subscribes what the page shows again.
    virtual void refreshComposerSubscriptions() = 0;
    // The last price of a contract: the proxy's latest tick, else the pane's snapshot; false when none.
    virtual bool composerLastPrice(const tillerbay::ZRContract& contract, double& price) const = 0;
    // The number picker at a screen point (1 to 100); `picked` gets the number.
    virtual void pickComposerRatio(POINT screen, std::function<void(int)> picked) = 0;
    // The exchange kind of the pane's account (the time left is counted in UTC for kind 7).
    virtual int composerExchangeType() const = 0;
  };

  static constexpr int kSlots = 4;
  static constexpr std::size_t kNameLimit = 511;
  static constexpr std::size_t kLongNameLimit = 127;

  struct Slot {
    std::unique_ptr<tillerbay::ZRContract> contract;  // null: empty
    int direction = 1;
    int ratio = 1;
  };

  explicit FuturesSpreadComposer(Host* host = nullptr);
  ~FuturesSpreadComposer();
  FuturesSpreadComposer(const FuturesSpreadComposer&) = delete;
  FuturesSpreadComposer& operator=(const FuturesSpreadComposer&) = delete;

  // Releases the legs and forgets the remembered spread and the selection.
  void clear();
  // A copy of the clicked table contract (lent) into the selected slot; false, nothing changed,
  // without a selection.
  bool fillSelectedSlot(const tillerbay::ZRContract& contract);
  void onLegsChanged();
  // The spread sent under `sentGuid` was stored under `storedGuid`: the remembered spread takes it.
  void onSpreadStored(const char* sentGuid, const char* storedGuid);
  // "a-bx1+cx2" of the filled slots (names, else codes; ratios only with two legs or more).
  std::string composeName() const;
  // The spread of the filled slots (the caller owns it), or null without one.
  std::unique_ptr<tillerbay::ZRContract> buildContract() const;
  void paint(platform::gfx::DC& dc);
  void onLButtonUp(POINT point);

  static void drawArrowGlyph(platform::gfx::DC& dc, const RECT& box, bool up, int size, platform::gfx::COLORREF colour);

  int usedRows() const;
  int filledSlots() const;
  const Slot& slot(int i) const { return slots_[static_cast<std::size_t>(i)]; }
  int selected() const { return selected_; }
  const std::string& rememberedGuid() const { return guid_; }
  const std::string& nameText() const { return name_; }

  Host* host = nullptr;
  // The wall clock in seconds (the time left is counted from its hour).
  std::function<int64_t()> clock;
  RECT rect{};
  POINT pointer{-1, -1};

  // Hit rectangles of the last paint (empty when not shown).
  struct RowHits {
    RECT row{}, direction{}, ratio{}, open{}, remove{}, up{}, down{};
  };
  RECT buildIcon{};
  std::array<RowHits, kSlots> hits{};

 private:
  void swapSlots(int a, int b);

  std::array<Slot, kSlots> slots_{};
  int selected_ = -1;
  std::string guid_;
  std::string name_;
};

}  // namespace panes::contracts
