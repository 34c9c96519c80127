#pragma once
// CMultilegStrategyGenerateView: the body of the contract selection pane's "期权组合" tab. The pane
// hands it an underlying, its month's calls and puts (ascending strike), the next month's underlying
// and chains, the page's exchange kind and a combination kind; the view builds up to four legs around
// the at-the-money strike, makes and names the combination contract, keeps the legs' prices from ticks
// and snapshots, previews the payoff, draws one strike ladder per leg and lets the user move the legs.
// What the user opens (the combination, the underlying, one leg) goes to the pane's callback, after the
// view's lock is released.
//
// UI thread. The recursive mutex guards the generated state; the pane reads the selected combination
// under it. The pane owns the view; the view is no window of its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "options/payoff/payoff_chart.h"
#include "options/payoff/payoff_model.h"
#include "platform/gfx/dc.h"
#include "platform/ui/types.h"

namespace tillerbay {
class ZRContract;
}
namespace ui::controls {
struct CombType;
}

namespace panes::contracts {

class CMultilegStrategyGenerateView;
class SnapshotTickCache;

class IMultilegStrategyGenerateViewCallback {
 public:
  virtual ~IMultilegStrategyGenerateViewCallback() = default;
  // The user chose a contract of the view: its combination (the view keeps it), or a temporary
  // contract of the underlying or of one leg, lent for the call.
  virtual void onCombinationChosen(CMultilegStrategyGenerateView* view, tillerbay::ZRContract* combination) = 0;
  // The view's page changed what it shows: the pane subscribes and fetches it again.
  virtual void onGeneratorPageChanged(CMultilegStrategyGenerateView* /*view*/) {}
};

inline constexpr const char* kNoCombinationText = "暂无可用组合，请检查标的、月份及期权链";  // UTF-8
inline constexpr const char* kUnknownKindName = "未知";                                      // UTF-8

// One leg built from a kind's template.
struct GeneratedLeg {
  int legNumber = 0;                         // 1-based position in the template
  tillerbay::ZRContract* contract = nullptr;  // an element of a chain, or the underlying future; not owned
  int direction = 1;                         // +1 buy, -1 sell
  int ratio = 1;
  double strike = 0;  // 0 for a futures leg, as every field below
  double minStrike = 0, maxStrike = 0;
  int lowerLeg = 0, lowerStep = 0;  // 1-based leg bounding this one from below; 1 one strike above it
  int upperLeg = 0, upperStep = 0;  // from above; -1 one strike below it
  int linkedLeg = 0;                // first other leg of the same rank
  int farMonth = 0;
};

using ContractList = std::vector<std::unique_ptr<tillerbay::ZRContract>>;

class CMultilegStrategyGenerateView {
 public:
  using POINT = platform::ui::POINT;
  using RECT = platform::ui::RECT;

  CMultilegStrategyGenerateView();
  virtual ~CMultilegStrategyGenerateView();
  CMultilegStrategyGenerateView(const CMultilegStrategyGenerateView&) = delete;
  CMultilegStrategyGenerateView& operator=(const CMultilegStrategyGenerateView&) = delete;

  std::recursive_mutex& mutex() { return mutex_; }
  // The combination the view shows, or null; read under mutex().
  virtual tillerbay::ZRContract* selectedCombination();
  // The name the back end proposed for the shown combination (GBK): its long name and the preview's.
  virtual void setDisplayedCombinationName(const char* name);

  // --- what the pane delivers ---
  void setPageExchangeType(int exchangeType);
  // The month's calls and puts (ascending strike) and the next month's underlying and chains.
  void setChains(ContractList nearCalls, ContractList nearPuts, std::unique_ptr<tillerbay::ZRContract> farUnderlying,
                 ContractList farCalls, ContractList farPuts);
  // Another snapshot cache (tests' fetchers).
  void replaceSnapshotCache(std::unique_ptr<SnapshotTickCache> cache);

  // --- generation and prices ---
  void resetGeneration();
  // Drops the generation, the underlying and the chains.
  virtual void clear();
  // Generates the kind around the underlying's at-the-money strike.
  void setUnderlyingAndKind(const tillerbay::ZRContract* underlying, int kindId);
  // Generates again from what the view holds (no snapshot request); true when a combination exists.
  bool regenerate();
  void onTick();
  void requestSnapshots();
  void refreshFromSnapshots();
  // Turns the generated legs into the named combination contract.
  void buildCombination();

  // --- drawing and pointer ---
  virtual void paint(platform::gfx::DC& dc, const RECT& area);
  void onLButtonDown(POINT point);
  void onMouseMove(POINT point, bool leftButtonDown);
  void onLButtonUp(POINT point);
  // `screenPoint` in screen coordinates of the host.
  void onMouseWheel(int delta, POINT screenPoint);

  // The strike k steps from the strike nearest x in a chain (x when the chain is empty or the step
  // leaves it).
  static double stepStrike(const ContractList& chain, double x, int k);
  // The at-the-money index over calls of ascending strike.
  static int atTheMoneyIndex(const ContractList& calls, double underlyingPrice);

  // --- what the view holds (the pane, tests) ---
  const std::vector<GeneratedLeg>& legs() const { return legs_; }
  tillerbay::ZRContract* combination() const { return combination_.get(); }
  const tillerbay::ZRContract* underlying() const { return underlying_.get(); }
  const ContractList& nearCalls() const { return nearCalls_; }
  const ContractList& nearPuts() const { return nearPuts_; }
  const ContractList& farCalls() const { return farCalls_; }
  const ContractList& farPuts() const { return farPuts_; }
  const tillerbay::ZRContract* farUnderlying() const { return farUnderlying_.get(); }
  const tillerbay::ZRContract* underlyingFuture() const { return underlyingFuture_.get(); }
  int kindId() const { return kindId_; }
  const std::string& kindName() const { return kindName_; }  // GBK
  int combinationClass() const { return combinationClass_; }
  int pageExchangeType() const { return pageExchangeType_; }
  double underlyingPrice() const { return underlyingPrice_; }
  double legPrice(int i) const { return i >= 0 && i < 4 ? legPrices_[i] : 0; }
  bool allPricesKnown() const { return allPricesKnown_; }
  bool noUnderlyingPrice() const { return noUnderlyingPrice_; }
  bool strikeChangedByUser() const { return strikeChangedByUser_; }
  void clearNoUnderlyingPrice() { noUnderlyingPrice_ = false; }
  int firstVisible() const { return firstVisible_; }
  int visibleCount() const { return visibleCount_; }
  void setLadderWindow(int first, int count) {
    firstVisible_ = first;
    visibleCount_ = count;
  }
  bool dragging() const { return dragging_; }
  options::OptionPayoffModel& payoffModel() { return payoffModel_; }
  // Layout of the last paint.
  const RECT& combinationIconRect() const { return combinationIcon_; }
  const RECT& underlyingIconRect() const { return underlyingIcon_; }
  const RECT& legsArea() const { return legsArea_; }
  const RECT& ladderHeader() const { return ladderHeader_; }
  RECT legLadderRect(int i) const { return i >= 0 && i < 4 ? legLadders_[i] : RECT{}; }
  RECT legIconRect(int i) const { return i >= 0 && i < 4 ? legIcons_[i] : RECT{}; }
  int ladderLeft() const { return ladderLeft_; }
  // Left edge of the cell of chain index k at the current ladder window.
  int cellLeft(int k) const;
  int cellWidth() const { return cellWidth_; }
  const RECT& chartArea() const { return chartArea_; }
  // The strike display factor of the page (1 for futures options, 1000 for stock options).
  int displayFactor() const;

  platform::ui::HWND host = nullptr;
  IMultilegStrategyGenerateViewCallback* callback = nullptr;
  // The wall clock in seconds (the valuation time's hour and the time left are taken from it).
  std::function<int64_t()> clock;
  RECT insets{};
  bool hidden = false;
  bool payoffRefreshGuard = false;
  bool callbackBusy = false;

 private:
  bool buildLegs(const ui::controls::CombType& kind, int atm);
  bool findUnderlyingFuture();
  void keepChosenStrikesVisible();
  void refreshPayoffPreview();
  bool lastPriceOf(const char* code, double& price) const;
  const ContractList& chainOf(const GeneratedLeg& leg) const;
  const ContractList& chainOfLeg(int legNumber) const;
  bool strikeAllowed(const GeneratedLeg& leg, double strike) const;
  void invalidateHost() const;
  void notifyPageChanged();
  std::unique_ptr<tillerbay::ZRContract> temporaryContract(const char* code, uint32_t kind) const;
  // Calls the callback outside the lock, guarded by the callback-busy flag when `own` is set.
  void handOver(tillerbay::ZRContract* contract, bool own);
  void paintBody(platform::gfx::DC& dc, const RECT& area);
  void paintLegRow(platform::gfx::DC& dc, int i, int top, int rowHeight, int textHeight);

  std::recursive_mutex mutex_;
  std::vector<GeneratedLeg> legs_;
  int pageExchangeType_ = 0;
  bool allPricesKnown_ = false;
  std::string chainKey_;
  bool noUnderlyingPrice_ = false;
  bool strikeChangedByUser_ = false;
  bool freshView_ = false;
  std::unique_ptr<tillerbay::ZRContract> combination_;
  options::OptionPayoffModel payoffModel_;
  options::OptionPayoffChart payoffChart_;
  int64_t valuationTime_ = 0;
  double underlyingPrice_ = 0;
  double ivSeed_ = 0.1;
  double interestRate_ = 0.02;
  std::unique_ptr<tillerbay::ZRContract> underlying_;
  int kindId_ = -1;
  std::string kindName_;
  int combinationClass_ = -1;
  ContractList nearCalls_, nearPuts_, farCalls_, farPuts_;
  std::unique_ptr<tillerbay::ZRContract> farUnderlying_;
  std::unique_ptr<tillerbay::ZRContract> underlyingFuture_;
  POINT mouse_{-1, -1};
  RECT view_{}, nameBox_{}, combinationIcon_{}, underlyingIcon_{}, underlyingBox_{}, tableHeader_{};
  RECT legLadders_[4]{}, legIcons_[4]{};
  RECT legsArea_{}, ladderHeader_{}, chartArea_{};
  int ladderLeft_ = 0, cellWidth_ = 0;
  static constexpr int kLadderRightMargin = 32;
  int firstVisible_ = 0, visibleCount_ = 0;
  int dragStartX_ = 0, dragStartFirst_ = 0;
  bool dragging_ = false;
  double legPrices_[4] = {0, 0, 0, 0};
  std::unique_ptr<SnapshotTickCache> snapshots_;
};

}  // namespace panes::contracts
