// The spread composer's legs: filling, reordering, deleting and editing them, its name, the spread
// contract built from them, and the clicks on its rows and its build icon.

#include "panes/contracts/futures_spread_composer.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "contract/frontend_contract_tables.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "core/guid.h"
#include "platform/ui/geometry.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "shared/records/contract_trade_info.h"
#include "strategy/gbk_text.h"

namespace panes::contracts {

namespace pui = platform::ui;
using tillerbay::ZRContract;

namespace {

// An empty rectangle takes no click, so parts the last paint left zeroed, such as the build icon
// with one leg, can be tested without a check of their own.
bool hit(const pui::RECT& r, pui::POINT p) { return r.right > r.left && r.bottom > r.top && pui::PtInRect(r, p); }

// Text longer than the field is cut to size - 1 bytes and still terminated; a null source leaves
// an empty string.
void copyText(char* to, std::size_t size, const char* from) { std::snprintf(to, size, "%s", from != nullptr ? from : ""); }

}  // namespace

FuturesSpreadComposer::FuturesSpreadComposer(Host* h) : host(h), clock(nowSeconds) {}

FuturesSpreadComposer::~FuturesSpreadComposer() = default;

// Assigning a fresh Slot destroys the leg and puts direction and ratio back to 1. The host is not
// told here: subscriptions and drawing stay as they are until something else refreshes them.
void FuturesSpreadComposer::clear() {
  for (Slot& s : slots_) s = Slot{};
  guid_.clear();
  selected_ = -1;
}

// Counts rows up to the last filled one, gaps included: with slots 0 and 2 filled this gives 3,
// while filledSlots gives 2.
int FuturesSpreadComposer::usedRows() const {
  for (int i = kSlots - 1; i >= 0; --i)
    if (slots_[static_cast<std::size_t>(i)].contract) return i + 1;
  return 0;
}

int FuturesSpreadComposer::filledSlots() const {
  int n = 0;
  for (const Slot& s : slots_) n += s.contract ? 1 : 0;
  return n;
}

// Replacing a leg keeps the row's direction and ratio; only an empty slot starts at 1 and 1. The
// selection stays, so a further table click replaces the same leg.
bool FuturesSpreadComposer::fillSelectedSlot(const ZRContract& contract) {
  if (selected_ < 0 || selected_ >= kSlots) return false;
  Slot& s = slots_[static_cast<std::size_t>(selected_)];
  if (!s.contract) {
    s.direction = 1;
    s.ratio = 1;
  }
  // The clone is made before reset destroys the old leg, so even the slot's own contract may be
  // passed in.
  s.contract.reset(contract.clone());
  onLegsChanged();
  return true;
}

// Common last step of each edit to the legs. The selection is corrected first, then subscriptions
// and drawing are renewed, and only then is the result opened. With no leg left nothing is opened.
void FuturesSpreadComposer::onLegsChanged() {
  if (host == nullptr) return;
  // The selection may stand at most one row below the last filled one. With rows 0 to 2 filled and
  // row 3 selected, deleting row 2 leaves usedRows at 2, and 3 > 2 drops the selection.
  if (selected_ >= 0 && (selected_ > 3 || selected_ > usedRows())) selected_ = -1;
  host->refreshComposerSubscriptions();
  if (host->composerWindow() != nullptr) pui::InvalidateRect(host->composerWindow(), nullptr, false);
  const int filled = filledSlots();
  if (filled == 1) {
    for (const Slot& s : slots_)
      if (s.contract) {
        // The host is lent a copy, which outlives the call even if the slot changes meanwhile.
        const std::unique_ptr<ZRContract> copy(s.contract->clone());
        host->openComposedContract(copy.get());
      }
  } else if (filled >= 2) {
    std::unique_ptr<ZRContract> spread = buildContract();
    // Must be remembered before the spread is handed over, since onSpreadStored accepts an answer
    // only when the sent GUID equals guid_.
    if (spread->GUID[0] != '\0') guid_ = spread->GUID;
    host->storeAndOpenComposedSpread(spread.get());
  }
}

// An answer for a spread that is no longer the remembered one, for example after clear(), is
// ignored. Otherwise the next edit is stored under the new id.
void FuturesSpreadComposer::onSpreadStored(const char* sentGuid, const char* storedGuid) {
  if (sentGuid == nullptr || storedGuid == nullptr || storedGuid[0] == '\0' || guid_ != sentGuid) return;
  guid_ = std::string(storedGuid).substr(0, 32);
}

// A leading plus is left out, a leading minus is kept. Short a with ratio 1 and long b with ratio
// 2 give "-ax1+bx2"; short a alone gives "-a".
std::string FuturesSpreadComposer::composeName() const {
  const bool several = filledSlots() > 1;
  std::string name;
  bool first = true;
  for (const Slot& s : slots_) {
    if (!s.contract) continue;
    if (first)
      name += s.direction != 1 ? "-" : "";
    else
      name += s.direction == 1 ? "+" : "-";
    first = false;
    name += s.contract->contractName[0] != '\0' ? s.contract->contractName : s.contract->contract;
    if (several) name += "x" + std::to_string(s.ratio);
  }
  return std::string(gbkPrefix(name, kNameLimit));
}

// The head fields come from the first filled slot, the legs from all filled ones. A GUID made here
// lives only in the returned contract until onLegsChanged copies it to guid_; reusing guid_ makes
// an edited spread replace its stored self.
std::unique_ptr<ZRContract> FuturesSpreadComposer::buildContract() const {
  const Slot* first = nullptr;
  for (const Slot& s : slots_)
    if (s.contract && first == nullptr) first = &s;
  if (first == nullptr) return nullptr;
  const ZRContract& f = *first->contract;
  auto c = std::make_unique<ZRContract>(f.contract, tillerbay::kContractFuture);
  c->exchange_type = f.exchange_type;
  copyText(c->userId, sizeof c->userId, f.userId);
  copyText(c->accountId, sizeof c->accountId, f.accountId);
  if (!guid_.empty())
    copyText(c->GUID, sizeof c->GUID, guid_.c_str());
  else
    newGuidHex(c->GUID);
  c->isMultiLeg = filledSlots() > 1;
  copyText(c->contract, sizeof c->contract, f.contract);
  copyText(c->contractName, sizeof c->contractName, f.contractName);
  copyText(c->underlying, sizeof c->underlying, f.contract);
  copyText(c->underlyingName, sizeof c->underlyingName, f.contractName);
  copyText(c->product, sizeof c->product, f.product);
  copyText(c->productName, sizeof c->productName, f.productName);
  copyText(c->longName, sizeof c->longName, std::string(gbkPrefix(composeName(), kLongNameLimit)).c_str());
  c->clearLegs();  // a new contract lists itself as its leg
  // Counts filled slots only, so gaps close: legs in slots 0 and 2 get sequence 0 and 1.
  int sequence = 0;
  for (const Slot& s : slots_) {
    if (!s.contract) continue;
    auto leg = std::make_unique<tillerbay::ZRContractLeg>();
    leg->sequence = sequence;
    leg->contractType = tillerbay::kContractFuture;
    copyText(leg->contract, sizeof leg->contract, s.contract->contract);
    copyText(leg->contractName, sizeof leg->contractName, s.contract->contractName);
    leg->minTick = s.contract->minTick;
    leg->multiplier = s.contract->multiplier;
    leg->contractInfo = tillerbay::findContractTradeInfo(s.contract->contract, tillerbay::kContractFuture,
                                                         static_cast<int>(s.contract->exchange_type));
    // The trade record overrides the type, tick and multiplier set above; without a record the
    // slot's own values stand. The first leg's record also gives the spread its tick.
    if (const ContractTradeInfo* info = leg->contractInfo.get()) {
      leg->contractType = info->kind;
      leg->minTick = info->minTick;
      leg->multiplier = info->multiplier;
      if (sequence == 0) c->minTick = info->minTick;
    }
    leg->direction = s.direction;
    leg->num = s.ratio;
    c->addLeg(std::move(leg));
    ++sequence;
  }
  return c;
}

// The selection follows the moved leg: with row 2 selected, swapping 2 and 1 selects row 1.
void FuturesSpreadComposer::swapSlots(int a, int b) {
  std::swap(slots_[static_cast<std::size_t>(a)], slots_[static_cast<std::size_t>(b)]);
  if (selected_ == a)
    selected_ = b;
  else if (selected_ == b)
    selected_ = a;
}

// The icons and cells lie inside their row, so they are tested before it; otherwise a click on
// delete would only select the row.
void FuturesSpreadComposer::onLButtonUp(POINT point) {
  if (host == nullptr) return;
  pointer = point;
  if (hit(buildIcon, point)) {
    std::unique_ptr<ZRContract> spread = buildContract();
    if (spread) host->storeAndOpenComposedSpread(spread.get());
    return;
  }
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = slots_[static_cast<std::size_t>(i)];
    const RowHits& h = hits[static_cast<std::size_t>(i)];
    if (s.contract && hit(h.open, point)) {
      const std::unique_ptr<ZRContract> copy(s.contract->clone());
      host->openComposedContract(copy.get());
      return;
    }
    if (s.contract && hit(h.remove, point)) {
      s = Slot{};
      // Forgotten only with the last leg, so the next spread gets a new GUID. A spread cut down to
      // one leg keeps its GUID for when a second is added.
      if (filledSlots() == 0) guid_.clear();
      onLegsChanged();
      return;
    }
    // No test for a contract is needed: paint records arrows for filled rows only.
    if (i > 0 && hit(h.up, point)) {
      swapSlots(i, i - 1);
      onLegsChanged();
      return;
    }
    if (i < kSlots - 1 && hit(h.down, point)) {
      swapSlots(i, i + 1);
      onLegsChanged();
      return;
    }
    if (s.contract && hit(h.direction, point)) {
      s.direction = s.direction == 1 ? -1 : 1;
      onLegsChanged();
      return;
    }
    if (s.contract && hit(h.ratio, point)) {
      POINT corner{h.ratio.left, h.ratio.bottom};
      if (host->composerWindow() != nullptr) pui::ClientToScreen(host->composerWindow(), &corner);
      // The picker may answer after the row was swapped, emptied or refilled. This pointer is only
      // compared, never followed, and a mismatch drops the number. Picking the current ratio is
      // dropped too, which saves a needless store.
      const ZRContract* held = s.contract.get();
      host->pickComposerRatio(corner, [this, i, held](int value) {
        Slot& now = slots_[static_cast<std::size_t>(i)];
        if (value <= 0 || host == nullptr || host->composerWindow() == nullptr ||
            !pui::IsWindow(host->composerWindow()) || now.contract.get() != held || value == now.ratio)
          return;
        now.ratio = value;
        onLegsChanged();
      });
      return;
    }
    if (hit(h.row, point)) {
      // Only filled rows, gaps and the first row after them can be selected: with usedRows at 2,
      // rows 0 to 2 pass and row 3 is refused.
      if (i + 1 > usedRows() + 1) return;
      selected_ = selected_ == i ? -1 : i;
      if (host->composerWindow() != nullptr) pui::InvalidateRect(host->composerWindow(), nullptr, false);
      return;
    }
  }
}

}  // namespace panes::contracts
