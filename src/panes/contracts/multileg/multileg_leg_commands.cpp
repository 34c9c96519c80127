// The multi-leg property pane's leg edits: direction, lots, price basis, removal and the leg's trade
// lock, one leg at a time, sent to the back end (611, 617, 619, 612, 458) and confirmed by storing the combination (602) or by
// the back end's leg answer. Waits for the back end run in front-end jobs; their answers change the
// working copy on the UI thread only while the pane's PaneRef still resolves, so of two quick edits
// only the newer answer is applied.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "app/app_settings.h"
#include "app/command_result_notice.h"
#include "app/frontend_tasks.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "core/code_page.h"
#include "panes/contracts/multileg/leg_edit_state.h"
#include "panes/contracts/contract_picker.h"
#include "panes/contracts/multileg/multileg_property_pane.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "shared/records/ctp_account.h"
#include "shared/strategy_model/future_strategy.h"
#include "strategy/multi_leg_contracts.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/strategy_command_record.h"
#include "transport/proxy/ui_thread_poster.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/popups/num_select_popup.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/docking/alert_sound.h"

namespace panes::contracts::multileg_pane {

namespace pui = platform::ui;

namespace {

// Edits single legs of the working copy contract_ and brings it into line with the back end's
// answers. Direction, basis and removal change the copy at once, while a lots or contract change
// waits for applySetLegResult to rebuild the legs from the answer. Until then picked lots are held
// as a difference in simConfigIncrements, with legEditPending marking the leg, and otherLegEdited
// decides whether a further edit is refused. storeCombination sends a clone, and
// applyStoredCombination replaces both contract_ and original_ with the stored result. dataMutex
// is held while the copy is replaced.
constexpr int kRemoveLegItem = 4200, kPickContractItem = 4201;
constexpr int kResolveWaitSeconds = 120;

bool soundsOn() { return appSettings().playSoundWhenTrade != 0; }
void refusalSound() {
  if (soundsOn()) ui::docking::playNotifySound(2);
}

}  // namespace

// --- the editing state ---

multileg::LegEditState CDockingMultiLegPropertyWnd::legEditState() const {
  // Copies the pane's per-leg arrays into one value for the multileg helpers. It is a snapshot, so
  // it has to be taken again after an array changes.
  multileg::LegEditState state;
  for (int i = 0; i < kLegSlots; ++i) {
    state.pendingLots[i] = simConfigIncrements[i];
    state.edited[i] = legEditPending[i];
    state.lotsHover[i] = legHoverFlags[i].units;
  }
  return state;
}

bool CDockingMultiLegPropertyWnd::otherLegEdited(int leg) const { return legEditState().refuses(leg); }

bool CDockingMultiLegPropertyWnd::isLegUnchanged(int i) const {
  // With no working copy or no stored original there is nothing to compare, and the leg counts as
  // unchanged.
  if (!contract_ || !original_) return true;
  return multileg::isLegUnchanged(*contract_, *original_, legEditState(), i);
}

// Returns 0 both for a leg without a position and for a leg the strategy does not have; present
// tells the two apart.
int CDockingMultiLegPropertyWnd::strategyLegPosition(int leg, bool* present) const {
  if (present != nullptr) *present = false;
  const std::shared_ptr<FutureStrategy> s = liveStrategy();
  if (!s || leg < 0 || leg >= s->leg_count || leg >= kLegSlots) return 0;
  if (present != nullptr) *present = true;
  return s->legs[leg].accumulate_quantity;
}

bool CDockingMultiLegPropertyWnd::legHasPosition(int leg) const { return strategy_ && strategyLegPosition(leg) != 0; }

// Runs the action at once for a leg without a position. Otherwise it runs later, from the dialog's
// callback, so a caller cannot rely on the edit having happened on return.
void CDockingMultiLegPropertyWnd::confirmLegEdit(int leg, const char* whatUtf8, std::function<void()> action) {
  if (!legHasPosition(leg)) {
    action();
    return;
  }
  char text[256];
  // Legs are counted from 0 in the code and from 1 in the text. The converted strings are
  // temporaries that last until snprintf returns, so their c_str pointers are valid here.
  std::snprintf(text, sizeof text, utf8ToAcpString("第 %d 腿有持仓, 仍要修改%s吗?\n(策略有在途订单时后端会拒绝)").c_str(),
                leg + 1, utf8ToAcpString(whatUtf8).c_str());
  const ui::docking::PaneRef ref = getPaneRef();
  ui::controls::CPopupConfirmWnd::show(utf8ToAcpString("修改确认").c_str(), text, 2,
                                       [ref, action = std::move(action)](int32_t result) {
                                         // Only result 2 confirms, and the pane is looked up again
                                         // because it may have closed while the dialog was open.
                                         if (result == 2 && ref.resolve() != nullptr) action();
                                       });
}

// --- direction and storing ---

void CDockingMultiLegPropertyWnd::toggleLegDirection(int leg) {
  if (!contract_ || leg < 0 || leg >= static_cast<int>(contract_->legList.size()) || otherLegEdited(leg)) return;
  {
    const std::lock_guard<std::recursive_mutex> lock(dataMutex);
    tillerbay::ZRContractLeg* l = contract_->legList[leg].get();
    if (l == nullptr) return;
    l->direction = multileg::flippedDirection(l->direction);
    // Compared after the flip, so the mark reflects the new direction against the stored one.
    if (leg < kLegSlots) legEditPending[leg] = !isLegUnchanged(leg);
  }
  if (const std::shared_ptr<FutureStrategy> s = liveStrategy()) {
    // The flip is made in a copy that serves only as the command's content; the shared strategy
    // object is not altered here.
    FutureStrategy copy = *s;
    if (leg < copy.leg_count) copy.legs[leg].direction = multileg::flippedDirection(copy.legs[leg].direction);
    if (QKClientProxy* proxy = clientProxy())
      proxy->sendStrategyMultilegUpdateLeg(contract_.get(), &copy, leg, [](int32_t, const char*, const char*) {});
  }
  storeCombination(leg);
  repaint();
}

void CDockingMultiLegPropertyWnd::storeCombination(int leg) {
  QKClientProxy* proxy = clientProxy();
  if (!contract_ || proxy == nullptr) return;
  // The revision moves on before the reference is taken: references from earlier requests stop
  // resolving, while the one taken next belongs to this request. In the other order this store's
  // own answer would be dropped.
  bumpStateRevision();
  const ui::docking::PaneRef ref = getPaneRef();
  // The job works on its own clone, so it never reads contract_ while the UI thread edits it.
  std::shared_ptr<ZRContract> copy(contract_->clone());
  // Counted before posting and taken back below if the job was not accepted, as no answer would
  // then arrive to lower it.
  ++storesPending_;
  const auto post = qk_frontend_tasks::post(this, [ref, copy, leg] {
    QKClientProxy* p = clientProxy();
    const QKClientProxy::WaitResult stored = p != nullptr ? p->saveMultilegContract(copy.get()) : QKClientProxy::WaitResult{-1, ""};
    // Only a combination that was stored is resolved. This happens in the job, so the wait does
    // not hold up the UI thread.
    if (stored.code == 0) copy->resolve(kResolveWaitSeconds);
    postUiFunction([ref, copy, leg, stored] {
      // The cast yields null both for a reference that no longer resolves and for a pane of
      // another type, so one test covers both.
      auto* pane = dynamic_cast<CDockingMultiLegPropertyWnd*>(ref.resolve());
      if (pane != nullptr) pane->applyStoredCombination(stored.code, stored.message, copy, leg);
    });
  });
  if (post != qk_frontend_tasks::PostResult::Posted) --storesPending_;
}

void CDockingMultiLegPropertyWnd::applyStoredCombination(int64_t code, const std::string& message,
                                                         const std::shared_ptr<ZRContract>& stored, int leg) {
  if (storesPending_ > 0) --storesPending_;
  // The request to share bases is used up even if this store failed; otherwise a later, unrelated
  // store would send them to the charts.
  const bool shareBases = std::exchange(shareBasesWhenStored_, false);
  // A failed store is only reported: the working copy, the pending lots and the edit marks stay as
  // they are.
  if (code != 0) {
    notifyCommandResult(static_cast<int32_t>(code), message.c_str());
    return;
  }
  {
    const std::lock_guard<std::recursive_mutex> lock(dataMutex);
    contract_.reset(stored->clone());
    // boundContract is a plain pointer to the object contract_ owns, so it must be set again
    // whenever that object is replaced.
    boundContract = contract_.get();
    // A separate clone, so that later edits of contract_ do not also change what they are compared
    // with.
    original_.reset(contract_->clone());
    // The stored result now includes the edit, so the leg's pending change is cleared. A leg
    // outside the slots clears nothing.
    if (leg >= 0 && leg < kLegSlots) {
      simConfigIncrements[leg] = 0;
      legEditPending[leg] = false;
    }
    recalculateCurves(contract_.get(), liveStrategy());
    refreshLegPrices();
  }
  ++storesApplied_;
  refreshStrategy();
  // Comes after the replacement, so the charts receive the combination as stored.
  if (shareBases) shareLegBasesWithCharts();
  if (soundsOn()) ui::docking::playNotifySound(1);
  repaint();
}

// --- lots ---

void CDockingMultiLegPropertyWnd::showLegLotsPicker(int leg, pui::POINT screen) {
  if (!contract_ || leg < 0 || leg >= static_cast<int>(contract_->legList.size()) || leg >= kLegSlots) return;
  if (otherLegEdited(leg)) {
    refusalSound();
    return;
  }
  const ui::docking::PaneRef ref = getPaneRef();
  // The picker answers later, so its callback finds the pane through the reference instead of
  // capturing this.
  ui::controls::CPopupNumSelectWnd::show(screen, [ref, leg](int n) {
    if (auto* pane = dynamic_cast<CDockingMultiLegPropertyWnd*>(ref.resolve())) pane->pickLegLots(leg, n);
  }, 100);
}

void CDockingMultiLegPropertyWnd::pickLegLots(int leg, int lots) {
  if (!contract_ || leg < 0 || leg >= static_cast<int>(contract_->legList.size()) || leg >= kLegSlots) return;
  // The count sent is the working copy's lots plus the pending change, so the pick counts from the
  // working copy: the strategy's copy lags behind an answered edit until the refresh brings it back,
  // and counting from it sent another count than the one picked.
  const int reference = contract_->legList[leg]->num;
  // An earlier pick is dropped first, or the new difference would be added to it. With 3 lots in
  // the working copy and 2 pending, picking 4 gives d = 1 and sends 3 + 0 + 1 = 4; without the
  // reset it would send 6.
  simConfigIncrements[leg] = 0;
  const int d = lots - reference;
  // Picking the present count gives d = 0 and takes the increase branch, which still sends it.
  if (d < 0) {
    decreaseLegLots(leg, -d);
  } else {
    increaseLegLots(leg, d);
  }
}

void CDockingMultiLegPropertyWnd::increaseLegLots(int leg, int n) {
  if (otherLegEdited(leg)) {
    refusalSound();
    return;
  }
  // Only the pending difference grows; the leg's own num stays until the answer is applied.
  simConfigIncrements[leg] += n;
  // Must follow the change above, because isLegUnchanged reads the pending lots through
  // legEditState.
  legEditPending[leg] = !isLegUnchanged(leg);
  sendLegLots(leg);
  recalculateCurves(contract_.get(), liveStrategy());
  repaint();
}

void CDockingMultiLegPropertyWnd::decreaseLegLots(int leg, int n) {
  if (otherLegEdited(leg)) {
    refusalSound();
    return;
  }
  // The count that would result: 5 lots in the working copy, 1 pending and n = 2 give 4.
  const int lots = contract_->legList[leg]->num + simConfigIncrements[leg] - n;
  bool present = false;
  const int position = strategyLegPosition(leg, &present);
  // The lower limit depends on the number of legs and on whether the strategy holds a position in
  // this one. Below it the method only repaints: the pending lots stay as they were and nothing is
  // sent.
  const int floor = multileg::lotsFloor(static_cast<int>(contract_->legList.size()), present && position != 0);
  if (lots < floor) {
    repaint();
    return;
  }
  simConfigIncrements[leg] -= n;
  legEditPending[leg] = !isLegUnchanged(leg);
  sendLegLots(leg);
  recalculateCurves(contract_.get(), liveStrategy());
  repaint();
}

void CDockingMultiLegPropertyWnd::sendLegLots(int leg) {
  QKClientProxy* proxy = clientProxy();
  // The back end is given the resulting count, not the difference, and it is worked out at the
  // moment of sending.
  const int lots = contract_->legList[leg]->num + simConfigIncrements[leg];
  if (proxy == nullptr || lots < 0) return;
  // One lots request runs at a time, and the queue remembers a leg rather than a count. Picking 2,
  // 3 and 4 quickly for the same leg sends 2, and after its answer 4: the pick of 3 is overwritten
  // in the pending lots before it is ever sent.
  if (lotsRequests_->inFlight) {
    lotsRequests_->queuedLeg = leg;  // the newest pick goes out once the answer in flight is in
    return;
  }
  lotsRequests_->inFlight = true;
  bumpStateRevision();
  const ui::docking::PaneRef ref = getPaneRef();
  // The callback reaches the pane through this shared record and not through the reference alone.
  // The answer must clear inFlight even when the reference has gone stale, or every later pick
  // would stay queued. A destroyed record or a null pane ends the callback.
  const std::weak_ptr<LotsRequests> requests = lotsRequests_;
  const std::shared_ptr<FutureStrategy> s = liveStrategy();
  proxy->setMultilegLegNum(
      contract_.get(), s.get(), leg, lots,
      [ref, requests, leg](int32_t code, const char* message, const QKClientProxy::QKMultilegSetLegResult& result) {
        const std::shared_ptr<LotsRequests> r = requests.lock();
        if (!r || r->pane == nullptr) return;
        // The last argument says whether the reference still leads to this pane, that is, whether
        // the answer may be applied.
        r->pane->onLegLotsAnswer(code, message, result, leg, ref.resolve() == r->pane);
      });
}

void CDockingMultiLegPropertyWnd::onLegLotsAnswer(int32_t code, const char* message,
                                                  const QKClientProxy::QKMultilegSetLegResult& result, int leg,
                                                  bool current) {
  // Cleared before the queued leg is sent, because sendLegLots would otherwise see a request in
  // flight and queue it again.
  lotsRequests_->inFlight = false;
  const int queued = lotsRequests_->queuedLeg;
  lotsRequests_->queuedLeg = -1;
  if (queued >= 0 && contract_ && queued < static_cast<int>(contract_->legList.size())) {
    // A newer pick waited for this answer: it is what the user asked for last, so this answer is not applied.
    ++lotsAnswersSuperseded_;
    sendLegLots(queued);
    return;
  }
  if (!current) return;  // a later request, a rebinding or closing made it meaningless
  notifyCommandResult(code, message);
  if (code == 0) applySetLegResult(result, leg);
}

void CDockingMultiLegPropertyWnd::restoreLegLots() {
  for (int k = 0; k < kLegSlots; ++k) {
    // Works on the first leg whose lots cell is hovered and then stops. Its pending lots are
    // dropped without sending a command.
    if (!legHoverFlags[k].units) continue;
    if (otherLegEdited(k)) return;
    simConfigIncrements[k] = 0;
    recalculateCurves(contract_.get(), liveStrategy());
    repaint();
    return;
  }
}

// Takes over the back end's version of the combination: the client's strategy record first, if one
// is bound, then the working copy with all its legs. The leg argument names the one whose pending
// edit this answer settles.
void CDockingMultiLegPropertyWnd::applySetLegResult(const QKClientProxy::QKMultilegSetLegResult& raw, int leg) {
  MultilegAnswer answer;
  // Copied bytewise into a typed record, so the raw buffer needs no particular alignment.
  std::memcpy(&answer, raw.data(), sizeof answer);
  // The name is used as a C string below, so its last byte is forced to zero.
  answer.name[sizeof answer.name - 1] = '\0';
  if (strategy_) {
    withClientStrategy(strategy_->id, [&](FutureStrategy& s, ClientStrategyAnnex&) {
      s.multileg_contract_id = answer.id;
      s.multileg_contract_class = answer.contractClass;
      s.is_multi_leg = answer.multiLeg != 0 ? 1 : 0;
      // An empty name in the answer keeps the present one; the same holds for longName below.
      if (answer.name[0] != '\0') std::snprintf(s.strategy_name, sizeof s.strategy_name, "%s", answer.name);
    });
  }
  {
    const std::lock_guard<std::recursive_mutex> lock(dataMutex);
    if (!contract_) return;
    contract_->isMultiLeg = answer.multiLeg != 0;
    // The id is kept as decimal text: 1234 becomes "1234".
    std::snprintf(contract_->GUID, sizeof contract_->GUID, "%lld", static_cast<long long>(answer.id));
    contract_->multilegContractClass = answer.contractClass;
    if (answer.name[0] != '\0') std::snprintf(contract_->longName, sizeof contract_->longName, "%s", answer.name);
    contract_->clearLegs();
    // Bounded by the slots as well as by the answer's own count, so a larger legCount cannot read
    // past them.
    for (int i = 0; i < answer.legCount && i < kLegSlots; ++i) {
      const MultilegAnswerLeg& a = answer.legs[i];
      // Empty entries are skipped and the list closes up, so a leg's index can be lower than its
      // place in the answer.
      if (a.contract[0] == '\0') continue;
      auto l = std::make_unique<tillerbay::ZRContractLeg>();
      l->sequence = a.sequence;
      l->contractType = a.contractType;
      // The precision stops the read after 32 characters even if the field has no terminator; the
      // name below is limited in the same way.
      std::snprintf(l->contract, sizeof l->contract, "%.32s", a.contract);
      std::snprintf(l->contractName, sizeof l->contractName, "%.127s", a.contractName);
      l->direction = a.direction;
      l->num = a.num;
      l->cp = a.cp;
      l->priceMode = a.priceMode;
      l->strike = a.strike;
      l->multiplier = a.multiplier;
      l->minTick = a.minTick;
      // Looked up by the code and type just copied, so it must come after them.
      l->contractInfo = tillerbay::findContractTradeInfo(l->contract, l->contractType, static_cast<int>(contract_->exchange_type));
      contract_->addLeg(std::move(l));
    }
    // The answer becomes the new point of comparison, so its legs start out unchanged.
    original_.reset(contract_->clone());
    if (leg >= 0 && leg < kLegSlots) {
      simConfigIncrements[leg] = 0;
      legEditPending[leg] = false;
    }
  }
  ++legResultsApplied_;
  // Posted, not called, so the recalculation runs from the message loop after this answer has been
  // dealt with.
  if (hwnd() != nullptr) pui::PostMessage(hwnd(), kRecomputeMessage, 0, 0);
  refreshLegPrices();  // a reading of the tick table: no job needed
  refreshStrategy();
  repaint();
}

// --- price basis ---

void CDockingMultiLegPropertyWnd::showPriceModeMenu(int leg) {
  if (!contract_ || leg < 0 || leg >= static_cast<int>(contract_->legList.size()) || otherLegEdited(leg)) return;
  // The basis of a leg in which the bound strategy holds a position cannot be changed; the refusal
  // is only heard.
  if (strategy_ && strategyLegPosition(leg) != 0) {
    refusalSound();
    return;
  }
  // A text's position is the priceMode value it stands for: 0 close, 1 first bid, 2 first ask.
  const char* texts[] = {"收盘价", "买1价", "卖1价"};
  std::vector<ui::controls::CPopupMenuWndItem> items;
  for (int mode = 0; mode < 3; ++mode)
    items.emplace_back(mode, utf8ToAcpString(texts[mode]).c_str(), contract_->legList[leg]->priceMode == mode);
  // The list may hold more legs than there are row rectangles, so the index is capped at the last
  // slot. The corner is then converted, since the menu is placed in screen coordinates.
  const RECT cell = multileg::legColumnRect(widths, legRowRects[std::min(leg, kLegSlots - 1)], multileg::kPriceBasisColumn);
  pui::POINT at{cell.left, cell.bottom};
  pui::ClientToScreen(hwnd(), &at);
  const ui::docking::PaneRef ref = getPaneRef();
  ui::controls::CPopupMenuWnd::show(at, items, [ref, leg](int mode, char*) {
    if (auto* pane = dynamic_cast<CDockingMultiLegPropertyWnd*>(ref.resolve())) pane->applyLegPriceMode(leg, mode);
  });
}

void CDockingMultiLegPropertyWnd::applyLegPriceMode(int leg, int mode) {
  if (mode < 0 || mode > 2) return;
  const std::lock_guard<std::recursive_mutex> lock(dataMutex);
  // The menu answers later, so the leg is checked again against the list as it is now.
  if (!contract_ || leg < 0 || leg >= static_cast<int>(contract_->legList.size())) return;
  contract_->legList[leg]->priceMode = mode;
  QKClientProxy* proxy = clientProxy();
  // With a live strategy the basis travels in a changed copy of it. Without one the combination
  // itself is updated, and the answer decides what follows: success shares the bases with the
  // charts, a refusal goes to onLegBasisRefused.
  if (const std::shared_ptr<FutureStrategy> s = liveStrategy()) {
    FutureStrategy copy = *s;
    if (leg < copy.leg_count) copy.legs[leg].price_mode = mode;
    if (proxy != nullptr)
      proxy->sendStrategyMultilegUpdateLeg(contract_.get(), &copy, leg, [](int32_t, const char*, const char*) {});
  } else if (proxy != nullptr) {
    const ui::docking::PaneRef ref = getPaneRef();
    proxy->setMultilegLegPriceMode(contract_.get(), leg, mode,
                                   [ref, leg](int32_t code, const char* message, const QKClientProxy::QKMultilegSetLegResult&) {
                                     auto* pane = dynamic_cast<CDockingMultiLegPropertyWnd*>(ref.resolve());
                                     if (pane == nullptr) return;
                                     if (code == 0) pane->shareLegBasesWithCharts();
                                     else pane->onLegBasisRefused(leg, code, message);
                                   });
  }
  repaint();
}

void CDockingMultiLegPropertyWnd::onLegBasisRefused(int leg, int32_t code, const char* message) {
  // A combination no strategy of the account trades yet is not loaded in the account's engine: the
  // stored combination takes the basis instead, and the charts once it is stored (a failed store says
  // why). Without an account there is nowhere to store it: the refusal is said.
  if (!contract_ || contract_->accountId[0] == '\0') return notifyCommandResult(code, message);
  // Set before the store, because applyStoredCombination reads it when the answer arrives. The
  // working copy already has the new basis from applyLegPriceMode, so the stored clone includes
  // it.
  shareBasesWhenStored_ = true;
  storeCombination(leg);
}

void CDockingMultiLegPropertyWnd::shareLegBasesWithCharts() {
  // The linked charts keep a copy of the combination: a strategy they make takes its legs' bases.
  if (!contract_ || strategy_ || hwnd() == nullptr) return;
  const ui::docking::PaneLinkContext context(this, contract_.get(), nullptr);
  ui::docking::broadcastPaneLink(hwnd(), context, ui::docking::kLinkCharts);
}

// --- the leg menu and removal ---

void CDockingMultiLegPropertyWnd::showLegContractMenu(int leg) {
  // An index equal to the number of legs is allowed and means a new leg; it goes straight to the
  // picker below.
  if (!contract_ || leg < 0 || leg > static_cast<int>(contract_->legList.size())) return;
  bool present = false;
  const int position = strategyLegPosition(leg, &present);
  // Refused while another edit stands in the way, when the bound strategy is no longer live, or
  // when the leg holds a position.
  if (otherLegEdited(leg) || (strategy_ && (!liveStrategy() || (present && position != 0)))) {
    refusalSound();
    return;
  }
  hoverColumn_ = -1;
  // The picker's callback does not carry the leg; onLegContractPicked reads it from here.
  pickerLeg_ = leg;
  if (leg == static_cast<int>(contract_->legList.size())) {
    openLegContractPicker();
    return;
  }
  std::vector<ui::controls::CPopupMenuWndItem> items;
  items.emplace_back(kPickContractItem, utf8ToAcpString("选择合约").c_str(), false);
  // Removal is offered only if a leg would remain, and removeLeg checks this again.
  if (contract_->legList.size() >= 2) {
    items.emplace_back(-1, "-", false);
    items.emplace_back(kRemoveLegItem, utf8ToAcpString("删除").c_str(), false);
  }
  const RECT cell = multileg::legColumnRect(widths, legRowRects[std::min(leg, kLegSlots - 1)], 10);
  pui::POINT at{cell.left, cell.bottom};
  pui::ClientToScreen(hwnd(), &at);
  const ui::docking::PaneRef ref = getPaneRef();
  ui::controls::CPopupMenuWnd::show(at, items, [ref, leg](int id, char*) {
    auto* pane = dynamic_cast<CDockingMultiLegPropertyWnd*>(ref.resolve());
    if (pane == nullptr) return;
    if (id == kRemoveLegItem) pane->removeLeg(leg);
    if (id == kPickContractItem) pane->openLegContractPicker();
  });
}

void CDockingMultiLegPropertyWnd::openLegContractPicker() {
  // Answers to earlier requests stop applying once the user starts choosing another contract.
  bumpStateRevision();
  const ui::docking::PaneRef ref = getPaneRef();
  // The bound strategy's account takes precedence over the combination's.
  const std::string account = strategy_ ? std::string(strategy_->account_id) : (contract_ ? std::string(contract_->accountId) : "");
  panes::contracts::openContractPicker(this, account.c_str(), 6, false, [ref](tillerbay::ZRContract* picked, const char* text) {
    // Takes ownership before anything else, so the picked contract is freed even if the pane is
    // gone.
    const std::unique_ptr<tillerbay::ZRContract> owned(picked);
    auto* pane = dynamic_cast<CDockingMultiLegPropertyWnd*>(ref.resolve());
    if (pane != nullptr && owned) pane->onLegContractPicked(*owned, text != nullptr ? text : "");
  });
}

void CDockingMultiLegPropertyWnd::onLegContractPicked(const ZRContract& picked, const std::string& pickerAccount) {
  if (!contract_) return;
  // An exchange type of 0 on either side skips this check.
  if (contract_->exchange_type != 0 && picked.exchange_type != 0 && picked.exchange_type != contract_->exchange_type) {
    notifyCommandResult(-1, "不能跨交易所选择合约: 组合各腿必须属于同一账户的交易所");
    return;
  }
  if (contract_->accountId[0] != '\0') {
    // The contract's own account counts first, then the picker's. If both are empty the pick
    // passes, as it does for a combination without an account.
    const std::string account = picked.accountId[0] != '\0' ? std::string(picked.accountId) : pickerAccount;
    if (!account.empty() && account != contract_->accountId) {
      notifyCommandResult(-1, "不能跨账户选择合约: 组合各腿必须属于同一账户");
      return;
    }
  }
  setLegContract(picked.contract, static_cast<int>(picked.contractType), pickerLeg_);
}

void CDockingMultiLegPropertyWnd::setLegContract(const char* code, int kind, int leg) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || !contract_) return;
  {
    const std::lock_guard<std::recursive_mutex> lock(dataMutex);
    // The old subscriptions go before the request; the answer's callback subscribes again for
    // whatever legs the combination then has.
    dropTickSubscriptions();
  }
  bumpStateRevision();
  const ui::docking::PaneRef ref = getPaneRef();
  const std::shared_ptr<FutureStrategy> s = liveStrategy();
  proxy->setMultilegLeg(contract_.get(), s.get(), leg, code, kind,
                        [ref, leg](int32_t result, const char* message, const QKClientProxy::QKMultilegSetLegResult& answer) {
                          auto* pane = dynamic_cast<CDockingMultiLegPropertyWnd*>(ref.resolve());
                          if (pane == nullptr) return;
                          notifyCommandResult(result, message);
                          if (result == 0) pane->applySetLegResult(answer, leg);
                          pane->measureLegCodes();
                          if (QKClientProxy* p = clientProxy()) {
                            // Done after a refusal too, since the subscriptions were dropped
                            // before the request was sent.
                            p->ticks().subscribeTickForWindow(pane->contract_.get(), pane, 0, true);
                            pane->subscribeLegUnderlyings();
                          }
                          pane->repaint();
                        });
}

void CDockingMultiLegPropertyWnd::toggleLegTradeLock(int leg) {
  QKClientProxy* proxy = clientProxy();
  if (!strategy_ || proxy == nullptr) return;
  const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(strategy_->id);
  if (!s || leg < 0 || leg >= s->leg_count) return;
  const FutureStrategyLeg& l = s->legs[leg];
  // The command names the leg by its id, not its index, and asks for the opposite of the present
  // lock. No local state changes here.
  proxy->sendStrategyUpdateLegTradeLock(contract_.get(), s.get(), l.id, l.is_trade_locked == 0,
                                        [](int32_t code, const char* message, const char*) {
                                          notifyCommandResult(code, message);
                                        });
}

void CDockingMultiLegPropertyWnd::removeLeg(int leg) {
  // At least two legs are required, so one always remains.
  if (!contract_ || leg < 0 || leg >= static_cast<int>(contract_->legList.size()) || contract_->legList.size() < 2) return;
  bool present = false;
  // A leg in which the strategy holds a position is left in place without a message.
  if (strategyLegPosition(leg, &present) != 0 && present) return;
  {
    const std::lock_guard<std::recursive_mutex> lock(dataMutex);
    // Dropped while the list still contains the leg that is about to go.
    dropTickSubscriptions();
    contract_->legList.erase(contract_->legList.begin() + leg);
    // The index is the leg's place before the erase, which is how the strategy's own list still
    // counts it.
    if (strategy_) sendRemoveLeg(leg);
    measureLegCodes();
  }
  storeCombination(leg);
  if (QKClientProxy* proxy = clientProxy()) {
    // Subscribes for the remaining legs at once, without waiting for the store's answer.
    proxy->ticks().subscribeTickForWindow(contract_.get(), this, 0, true);
    subscribeLegUnderlyings();
  }
  repaint();
}

void CDockingMultiLegPropertyWnd::sendRemoveLeg(int leg) {
  QKClientProxy* proxy = clientProxy();
  const std::shared_ptr<FutureStrategy> s = liveStrategy();
  if (proxy == nullptr || !s) return;
  // The account list may not exist yet; that case and an unknown account both end in the not-sent
  // report below.
  const CTPAccount* account = tillerbay::frontendAccountList ? tillerbay::findAccountById(s->account_id) : nullptr;
  auto done = [](int32_t, const char*, const char*) {};
  if (account == nullptr) {
    QKClientProxy::reportCommandNotSent(done);
    return;
  }
  auto record = std::make_unique<StrategyCommandRecord>();
  // Zeroes the whole record, so the fields not set below go out as 0.
  std::memset(record.get(), 0, sizeof *record);
  record->header = 24;
  record->code = 612;
  std::snprintf(record->userId, sizeof record->userId, "%.32s", account->user_id);
  std::snprintf(record->accountId, sizeof record->accountId, "%.32s", account->id);
  record->strategyId = s->id;
  // A combination without a code of its own is named by the strategy's first leg.
  std::snprintf(record->contract, sizeof record->contract, "%.32s",
                contract_->contract[0] != '\0' ? contract_->contract : s->legs[0].contract);
  // Sends the revision this client last saw along with the check flag, so the command is tied to
  // that state of the strategy.
  record->expectedRevision = s->revision;
  record->checkRevision = 1;
  record->intArg1 = leg;
  proxy->sendStrategyCommand(*record, done);
}

}  // namespace panes::contracts::multileg_pane
