#pragma once
// QKClientProxy: the front end's one facade to the back end. Requests become QKCommands sent through
// the command transport and are awaited (other threads) or called back (the UI thread); pushes arrive
// through the stream transport, are cut into records by the stream decoder and fanned out to the
// listeners registered per slot (TypedSub). One proxy per process, held by the proxy holder from the
// start-up step that builds the transports until the staged shut-down deletes it.
//
// Threads: senders and setters on the UI thread (callback senders) or other threads (blocking
// senders); decoding and fan-outs on the stream transport's I/O thread; completions on the command
// transport's threads, which post their user-visible effect with postToUiThread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shared/records/wire_records.h"
#include "transport/proxy/row_table.h"
#include "transport/proxy/sender_records.h"
#include "transport/command_transport.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/history_answer_records.h"
#include "db/rate_and_maker_data.h"
#include "shared/autotrade_model/zr_auto_trade_data.h"
#include "transport/proxy/autotrade_payloads.h"
#include "transport/proxy/chunked_sets.h"
#include "transport/proxy/session_records.h"
#include "transport/proxy/strategy_command_record.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/contract_tables.h"
#include "transport/proxy/refusal_text.h"
#include "transport/proxy/snapshot_fallback.h"
#include "transport/proxy/strategy_figures_listeners.h"
#include "transport/proxy/tick_subscriptions.h"
#include "transport/proxy/typed_sub.h"
#include "transport/stream_decoder.h"
#include "transport/stream_transport.h"
#include "transport/transport_factory.h"

struct QKTradeData;
struct QKOrderUpdate;
struct QKBalanceUpdate;
struct QKSettlementChunk;
struct QKNoticeChunk;
struct QKPositionSnapshotRecord;
struct QKAccountConfig;
struct StrategyHistoryLegOrder;
struct QKAccountOption;
struct QKFavoriteContract;
struct QKIndicator;
struct StrategyTriggerLine;
struct CTPUser;

// How far a callback command has come; shared by the sender (which may show it) and the completion.
struct CommandProgress {
  enum State : int32_t { kSending = 0, kAnswered = 1, kFailed = 2 };
  std::atomic<int32_t> state{kSending};
  std::atomic<int32_t> result{0};
};

class QKClientProxy final : public StreamDecodeTarget {
 public:
  using ResultCallback = std::function<void(int32_t result, const char* message, const char* body)>;
  using ResponseCallback = std::function<void(const QKResponse&)>;

  QKClientProxy(std::unique_ptr<ICommandTransport> command, std::unique_ptr<IStreamTransport> stream);
  ~QKClientProxy() override;
  QKClientProxy(const QKClientProxy&) = delete;
  QKClientProxy& operator=(const QKClientProxy&) = delete;

  // Stamps the key on the caller's command and hands a copy to the transport. Without a command
  // transport the future is ready with 2003.
  std::future<QKResponse> submit(QKCommand& command);
  // Waits at most that many seconds; past them a zero-filled response with 2004 and
  // "facade await_response %ds timeout". For threads other than the UI thread.
  static QKResponse await_response(std::future<QKResponse>& future, int seconds);
  static QKResponse await_response_for_code(std::future<QKResponse>& future, uint16_t code);
  // The UI thread's way: stamps, sends, and posts the completion to the UI thread with the response
  // (the transport answers every command, with 2003, 1010 or 2004 when it cannot).
  std::shared_ptr<CommandProgress> sendWithCallback(QKCommand& command, ResponseCallback onUiThread);

  static void stampIdempotencyKey(QKCommand& command) noexcept;
  static RefusalResult buildNotLoggedInRefusal(const ZRContract* contract, const FutureStrategy* strategy,
                                               uint16_t code) {
    return ::buildNotLoggedInRefusal(contract, strategy, code);
  }
  // Posts a call of the callback with -1, "账户信息缺失, 命令未发送" and "" (nothing for an empty callback).
  static void reportCommandNotSent(ResultCallback callback);
  // Runs the function later on the UI thread, in posting order; queued until a window exists.
  static void postToUiThread(std::function<void()> fn);
  static void restoreListenerDispatchFlag(bool value) noexcept { TypedSub::setDispatchFlag(value); }

  uint32_t loggedInAccountCount() const;

  // ---- Command senders (account, group, settlement, limits, tables, orders, republish) ----
  // Callback shapes: text results (status 0 or -1, message, detail) and row results (code, rows,
  // truncated), both called on the UI thread unless said otherwise.
  using RowsCallback = std::function<void(int32_t code, const RowBytes& rows, bool truncated)>;

  // 120: true when the back end accepted the start; the login's progress follows as account events.
  bool StartAccount(const char* accountId, std::string* outText, int32_t* outCode);
  // 121: on success the account goes away for the front end at once (a local kind-2 account update),
  // unless it logged in again before the answer came.
  void StopAccount(const char* accountId, int32_t exchangeType);
  std::vector<QKAccountConfig> getAccountList() const;
  bool isAccountLoggedIn(const char* accountId) const;
  // The smallest logged-in account id, or "" when none.
  std::string defaultAccountId() const;
  std::vector<std::string> loggedInAccounts() const;
  // 122 / 123 (empty account: the default one). The passwords are wiped when the call returns; one
  // holding a line feed or longer than 128 bytes is refused with 1009 and nothing is sent. -2 without
  // a transport or account; out text is the back end's explanation.
  int32_t changeTradingPassword(const char* accountId, std::string oldPassword, std::string newPassword,
                                int32_t* outCode, std::string* outText);
  int32_t changeFundsPassword(const char* accountId, std::string oldPassword, std::string newPassword,
                              int32_t* outCode, std::string* outText);
  int32_t queryAccountGroups(std::vector<AccountGroupRecord>& out);
  int32_t saveAccountGroup(const AccountGroupRecord& group, int64_t* outId, std::string* outText);
  int32_t deleteAccountGroup(int64_t groupId, std::string* outText, bool force, std::string* outDetail);
  int32_t querySettlementStatement(const char* accountId, const char* tradingDay);
  int32_t queryNotices(const char* accountId, int32_t kind);
  void requestCommissionRefresh(const char* accountId, const ZRContract* contract);
  int32_t queryContractLimitSettings(const char* accountId, std::vector<ContractLimitSetting>& out, bool* truncated);
  int32_t saveContractLimitSetting(const char* accountId, const ContractLimitSetting& setting);
  int32_t deleteContractLimitSetting(const char* accountId, const char* contract);
  int32_t queryMessageVolumes(const char* accountId, RowBytes& out);
  void queryMessageVolumesAsync(const char* accountId, RowsCallback callback);
  void queryFollowDeviations(const char* accountId, std::function<void(int32_t, const RowBytes&)> callback);
  void queryStrategyPositionReconcile(const char* accountId, RowsCallback callback);
  void queryDailyEquity(const char* accountId, const char* firstDay, const char* lastDay, RowsCallback callback);
  // 906: the callback runs on the command transport's thread (message, started).
  void downloadSettlements(const char* accountId, std::function<void(const char*, bool)> callback);
  void cancelSettlementDownload(const char* accountId);
  void queryEngineDiagnostics(std::vector<std::string>& out);
  void requestPoolStatusLog();
  std::future<QKResponse> insertOrder(const OrderRequest& order);
  std::future<QKResponse> cancelOrder(const char* orderRef, const char* contract, const char* exchange,
                                      const char* accountId);
  std::future<QKResponse> requestBalanceSnapshot(const char* accountId) { return requestAccountCommand(106, accountId); }
  std::future<QKResponse> requestContractSnapshot(const char* accountId) { return requestAccountCommand(221, accountId); }
  std::future<QKResponse> requestPositionSnapshot(const char* accountId) { return requestAccountCommand(330, accountId); }
  std::future<QKResponse> requestOrderSnapshot(const char* accountId) { return requestAccountCommand(331, accountId); }
  std::future<QKResponse> requestCombPositionSnapshot(const char* accountId) {
    return requestAccountCommand(332, accountId);
  }
  std::future<QKResponse> requestTriggerLineSnapshot(const char* accountId) {
    return requestAccountCommand(522, accountId);
  }
  // 404 through addStrategy; the new id (0 when refused) is written into the strategy and its legs.
  std::pair<int32_t, std::string> addStrategyAndAdoptId(FutureStrategy* strategy);
  // 404: 0 and the new id, or the refusal with its reason (at most 191 characters).
  int32_t addStrategy(const FutureStrategy* strategy, int64_t* outId, std::string* outReason);

  // ---- Strategy, trigger-line, multi-leg and auto-trade commands ----
  // Waiting result: 0 or -1 (or the refusal's code) and the refusal or answer text (UTF-8).
  struct WaitResult {
    int64_t code = 0;
    std::string message;
  };
  using QKMultilegSetLegResult = std::array<unsigned char, 1048>;
  using QKMultilegAutoNameResult = std::array<unsigned char, 128>;
  using SetLegCallback = std::function<void(int32_t, const char*, const QKMultilegSetLegResult&)>;
  using AutoNameCallback = std::function<void(int32_t, const char*, const QKMultilegAutoNameResult&)>;

  // The two send paths of a filled record: refused when the strategy is trade-locked (codes 431-436,
  // 731, 732) or the account cannot take it; answer 2011 shows the stale-data popup (at most once per
  // 2 s), any other answer bumps the local revision; the callback runs on the UI thread.
  void sendStrategyCommand(const StrategyCommandRecord& record, ResultCallback callback);
  WaitResult sendStrategyCommandSync(const StrategyCommandRecord& record, std::string* body);

  WaitResult sendStrategyUpdateXy(const ZRContract* contract, const FutureStrategy* strategy);
  void sendStrategyForceClose(const ZRContract* contract, const FutureStrategy* strategy, ResultCallback cb);
  void sendStrategyNormalClose(const ZRContract* contract, const FutureStrategy* strategy, ResultCallback cb);
  void sendStrategyOpenPositionExist(const ZRContract* contract, const FutureStrategy* strategy, int32_t a, int32_t b,
                                     ResultCallback cb);
  void sendStrategyIncreasePosition(const ZRContract* contract, const FutureStrategy* strategy, int32_t volume,
                                    ResultCallback cb);
  void sendStrategyDecreasePosition(const ZRContract* contract, const FutureStrategy* strategy, int32_t volume,
                                    ResultCallback cb);
  void sendStrategyExecuteLegPosition(const ZRContract* contract, const FutureStrategy* strategy, const char* text1,
                                      const char* text2, int32_t a, int32_t b, ResultCallback cb);
  void sendStrategyCreateFromPosition(const ZRContract* contract, const FutureStrategy* strategy, int32_t a, int32_t b,
                                      double value, ResultCallback cb);
  void sendStrategyUpdateName(const ZRContract* contract, const FutureStrategy* strategy, ResultCallback cb);
  void sendStrategyUpdateTradeLock(const ZRContract* contract, const FutureStrategy* strategy, bool lock,
                                   ResultCallback cb);
  void sendStrategyUpdateLegTradeLock(const ZRContract* contract, const FutureStrategy* strategy, int64_t legId,
                                      bool lock, ResultCallback cb);
  void sendStrategyMultilegUpdateLeg(const ZRContract* contract, const FutureStrategy* strategy, int32_t legIndex,
                                     ResultCallback cb);
  void sendStrategyUpdateTrailstop(const ZRContract* contract, const FutureStrategy* strategy, ResultCallback cb,
                                   uint8_t flag);
  void updateStrategyTrailStopAndSetting(const ZRContract* contract, const FutureStrategy* strategy, ResultCallback cb);
  // 510-513; at least a strategy or a trigger line. 510 writes the new id into the line.
  WaitResult sendTriggerLineAdd(const ZRContract* contract, const FutureStrategy* strategy, StrategyTriggerLine* line);
  WaitResult sendTriggerLineUpdatePrice(const ZRContract* contract, const FutureStrategy* strategy,
                                        StrategyTriggerLine* line);
  WaitResult sendTriggerLineUpdateXy(const ZRContract* contract, const FutureStrategy* strategy, StrategyTriggerLine* line);
  WaitResult sendTriggerLineDelete(const ZRContract* contract, const FutureStrategy* strategy, StrategyTriggerLine* line);
  WaitResult sendMultiContractConvertToMultileg(const char* text, const ZRContract* contract, std::string* outText);
  void sendMultiContractUpdateName(const ZRContract* contract, ResultCallback cb);
  void sendAutotradeClosePosition(const char* accountId, int64_t autotradeId, const char* contract, int32_t value,
                                  ResultCallback cb);
  void sendAutotradeUpdateIsDebug(const char* accountId, int64_t autotradeId, const char* contract, int32_t debug,
                                  ResultCallback cb);
  // 733: status 0 suspends, 1 runs, 2 closes; no idempotency key.
  void sendAutotradeUpdateStatus(const char* accountId, int64_t autotradeId, const char* contract, int32_t status,
                                 ResultCallback cb);
  // 730: deletes an archived auto-trade with its strategies; no idempotency key.
  void sendAutotradeDelete(const char* accountId, int64_t autotradeId, const char* contract, ResultCallback cb);
  // 601: true only for the answer 1.
  bool multilegContractExists(const ZRContract* contract);
  // 602: a combination of more than four legs is refused, never saved cut; on success the back end's
  // id becomes the descriptor's GUID.
  WaitResult saveMultilegContract(ZRContract* contract);
  void setMultilegLeg(const ZRContract* contract, const FutureStrategy* strategy, int32_t legIndex, const char* code,
                      int32_t value, SetLegCallback cb);
  void setMultilegLegNum(const ZRContract* contract, const FutureStrategy* strategy, int32_t legIndex, int32_t num,
                         SetLegCallback cb);
  void setMultilegLegPriceMode(const ZRContract* contract, int32_t legIndex, int32_t priceMode, SetLegCallback cb);
  void queryMultilegAutoName(const ZRContract* contract, const FutureStrategy* strategy, AutoNameCallback cb);
  void quickCreateSpreadAutotrade(const char* accountId, const char* contract, int32_t valueA, const char* text,
                                  int32_t valueB, ResultCallback cb);
  // 700, 736, 737, 738 (text results on the UI thread).
  void addAutotrade(const tillerbay::ZRAutoTradeData& detail, ResultCallback cb);
  void sendAutotradeBasicOption(const tillerbay::ZRAutoTradeData& detail, ResultCallback cb);
  void sendAutotradeSpecialOption(const tillerbay::ZRAutoTradeData& detail, const AutoTradeSpecialInput& input,
                                  ResultCallback cb);
  void sendSpreadTierOption(const char* accountId, const SpreadTierOptions& options, ResultCallback cb);
  // The popup of the stale-data answer (the application installs the UI layer's); none: not shown.
  static void setStaleDataPopup(void (*popup)(const char* title, const char* text)) noexcept;
  static void resetStaleDataPopupClockForTest() noexcept;

  // ---- Account sessions ----
  // Event 110 (also called by StopAccount with a local kind-2 update): kind 1 adds the account to the
  // logged-in set and replays its strategy subscriptions, kind 2 removes it, drops its funds and
  // purges its session; every kind reaches slots 27 and 28.
  void onAccountListUpdate(const QKAccountListUpdate& update);
  // Removes everything the front end holds for the account; the number of strategies, trigger lines,
  // auto-trade statuses and combinations removed.
  uint64_t purgeAccountSession(const char* accountId);
  // UI thread, after the stream channel reconnected: posts the notice and asks every logged-in account
  // to republish positions, orders, combination positions, funds, trigger lines and strategies.
  void reconcileAfterStreamReconnect();
  void setAutotradeListener(TypedSub::Key key, std::function<void(const unsigned char* record)> cb);
  void setLegOrderHistoryListener(TypedSub::Key key, std::function<void(const std::vector<StrategyHistoryLegOrder>&)> cb);
  // The signed-in user the reconciliation's strategy query names (the application sets it).
  void setSignedInUser(const std::string& userId);

  // ---- Contract and product tables ----
  ContractTables& contractTables() noexcept { return contracts_; }
  void setPostLoginHandler(ContractTables::PostLoginHandler handler) { contracts_.setPostLoginHandler(std::move(handler)); }
  bool isAccountAwaitingContracts(const char* accountId) const { return contracts_.isAccountAwaitingContracts(accountId); }

  // ---- Push caches ----
  std::vector<std::pair<std::string, std::array<unsigned char, 248>>> getBalanceSnapshot() const;
  bool getAccountLinkState(const char* accountId, QKAccountLinkState* out) const;
  void getLinkSummary(LinkSummary* out) const;
  // Whether the strategy figures shown subtract the history fees (the application's setting).
  void setProfitIncludesHistoryFee(bool on) noexcept { profitIncludesHistoryFee_.store(on); }

  // ---- Queries answered by chunked sets (callbacks on the stream thread) ----
  using AutotradeRowsCallback = ChunkedSets::RowsWaiter;
  void queryAutotrade(int64_t autotradeId, const char* account);
  void queryAutotrades(const char* user, const char* account, int32_t selector, AutotradeRowsCallback cb);
  void queryContractStrategyTrades(const char* user, const char* account, int64_t strategyId, AutotradeRowsCallback cb);
  void queryLegOrderHistory(const char* user, const char* account, int64_t strategyId);
  void queryStrategy(const char* user, const char* account, int64_t strategyId, ChunkedSets::RefreshWaiter cb);
  void queryStrategies(const char* user, const char* account, int32_t selector, ChunkedSets::ListWaiter cb);
  void queryAutotradeClosedStrategies(const char* user, const char* account, int64_t autotradeId,
                                      ChunkedSets::ListWaiter cb);
  void queryClosedStrategies(const char* user, const char* account, int32_t from, int32_t to, ChunkedSets::ListWaiter cb);
  // ---- Paged queries (waiting; the vector is emptied first) ----
  int32_t queryAccountList(const char* user, std::vector<QKAccountConfig>& out);
  int32_t queryUserAccountStates(const char* user, RowBytes& out);
  int32_t queryAccountOptions(const char* account, std::vector<QKAccountOption>& out);
  int32_t queryFavoriteContracts(const char* user, std::vector<QKFavoriteContract>& out);
  int32_t queryIndicators(const char* user, int32_t kind, std::vector<QKIndicator>& out);

  // ---- Local mirrors ----
  // A copy of a strategy into the client map (storeClientStrategy): a newer revision held is kept.
  void upsertClientStrategy(int64_t strategyId, std::shared_ptr<FutureStrategy> strategy);
  void registerLocalTriggerLine(std::shared_ptr<StrategyTriggerLine> line);

  // ---- Session senders (waiting; 2003 without a transport unless said otherwise) ----
  int32_t saveTradingAccount(const QKAccountConfig& config);
  int32_t deleteTradingAccount(const char* accountId);
  int32_t setAccountLoginFlag(const char* accountId, int32_t flag);
  int32_t saveAccountOptions(const QKAccountOption& option);
  // 112, not waited: the two live risk limits with an explicit length of 8.
  void applyAccountOption(const char* accountId, int32_t positionCap, int32_t dailyLossLimit);
  int32_t fetchNodeTradeOptions(NodeTradeOptions& out);
  int32_t setNodeTradeOptions(const NodeTradeOptions& options);
  int32_t saveMakerUser(const CTPUser* user);
  std::unique_ptr<CTPUser> loadMakerUser(const char* userName);
  // Boolean senders: true on 0, else the answer's message (or the sender's own text) in error.
  bool controlReplay(int32_t action, int32_t value, const char* text1, const char* text2, std::string* error);
  bool switchReplayDataSource(const char* path, const char* format, std::string* error);
  bool queryReplayProgress(ReplayProgress& out, std::string* error);
  // True once the local replay has played its last day, until it plays again.
  bool paperReplayEnded() const { return paperReplayEnded_.load(); }
  bool listCsvProfiles(CsvProfileList& out, std::string* error);
  bool saveCsvProfile(const CsvProfile& profile, std::string* error);
  bool deleteCsvProfile(const char* name, std::string* error);
  bool previewCsv(const char* path, CsvPreview& out, std::string* error);
  bool updateSimBacktestSettings(bool enabled, std::string* error);
  bool SetMdAccount(int32_t exchangeType, const char* accountId, const char* brokerId, const char* investorId,
                    std::string* error);
  bool QueryMdAccount(int32_t exchangeType, std::string* accountId, std::string* error, bool* switchAllowed,
                      std::string* servingAccount);
  bool BeginLoginSession(const std::vector<LoginRoundAccount>& accounts, std::string* error,
                         std::map<int32_t, std::string>* anchors);
  bool switchMdAccount(int32_t exchangeType, const char* target, std::string* error, int32_t* outCode);
  int32_t markStrategyForceClosed(const char* userId, const char* accountId, int64_t strategyId);
  // 600: fills the descriptor from an answer with legs; otherwise it stays as it was.
  void loadMultilegCombination(ZRContract& contract, int timeoutSeconds);
  int32_t saveFavoriteContract(const QKFavoriteContract& favorite);
  int32_t deleteFavoriteContract(const char* accountId, const char* favoriteId);
  int32_t getIndicator(const char* userId, const char* name, QKIndicator& out);
  int32_t saveIndicator(const QKIndicator& indicator, std::string* message);
  int32_t deleteIndicator(const char* userId, const char* name);
  int32_t ensureSystemIndicators(const char* userId);
  // The local replay's time as Unix seconds (0 while unknown), fetched once until reset.
  int32_t getReplayClockTime();
  // Kind 4 only: true unless the replay progress says running or paused.
  bool isLocalReplayInactive(int32_t exchangeType);

  // Subscribes a strategy's main contract and legs for a window handler on the exchange kind of the
  // strategy's account (queued mode); -1 when the account resolves to no kind or the handler has no
  // window.
  int32_t subscribeStrategyMd(const FutureStrategy* strategy, ITickMarketDataHandler* handler);
  // Re-marks the shown results of the strategies that hold lots at the latest ticks the front end has
  // of their legs (the ticks the panes are given), fees taken off as set; with an id, that strategy
  // alone, held or flat. How many were re-marked.
  int markStrategiesAtLatestTicks(int64_t strategyId = 0);
  // The handler new strategies of full broadcasts are subscribed for (the main frame's), or null.
  void setStrategyMdHandler(ITickMarketDataHandler* handler) noexcept { strategyMdHandler_.store(handler); }
  ITickMarketDataHandler* strategyMdHandler() const noexcept { return strategyMdHandler_.load(); }

  // ---- Strategy snapshot subscriptions ----
  int32_t subscribeStrategySnapshot(int64_t strategyId);
  void unsubscribeStrategySnapshot(int64_t strategyId);
  int32_t subscribeStrategyLite();
  int32_t unsubscribeStrategyLite();
  void replayStrategySubscriptions(const char* accountId);

  // Listener registry and its typed setters (callbacks run on the stream thread).
  TypedSub& listeners() noexcept { return listeners_; }
  // Who is told on the UI thread that a strategy's cached figures changed (see the header).
  StrategyFiguresListeners& strategyFigures() noexcept { return strategyFigures_; }
  void setTradeListener(TypedSub::Key key, std::function<void(const QKTradeData&)> cb);
  void setOrderListener(TypedSub::Key key, std::function<void(const QKOrderUpdate&)> cb);
  void setBalanceListener(TypedSub::Key key, std::function<void(const QKBalanceUpdate&)> cb);
  void setPositionListener(TypedSub::Key key, std::function<void(const QKPositionSnapshotRecord&)> cb);
  // Events 340 and 341: one piece of a settlement statement or of the joined notices.
  void setSettlementChunkListener(TypedSub::Key key, std::function<void(const QKSettlementChunk&)> cb);
  void setNoticeChunkListener(TypedSub::Key key, std::function<void(const QKNoticeChunk&)> cb);
  // Events 100, 101 and 102: the event code and the raw record.
  void setAccountConnectionListener(TypedSub::Key key, std::function<void(int32_t code, const unsigned char*)> cb);

  // Tick subscriptions and delivery (see tick_subscriptions.h).
  TickSubscriptions& ticks() noexcept { return ticks_; }
  void replayTickSubscriptions() { ticks_.replayTickSubscriptions(); }
  // The snapshot fallback of keys without a tick; the application installs its fetcher.
  SnapshotFallback& snapshots() noexcept { return snapshots_; }
  // Chunked sets of events 410, 411 and 710 and the waiters of their queries (see chunked_sets.h).
  ChunkedSets& chunkedSets() noexcept { return chunks_; }

  ICommandTransport* commandTransport() const noexcept { return command_.get(); }
  IStreamTransport* streamTransport() const noexcept { return stream_.get(); }

  // StreamDecodeTarget (stream thread).
  void onEventRecord(int32_t type, int32_t code, const unsigned char* record, int size) override;
  void onSignal300() override;
  void onAccountListChanged() override;
  void onContractListRecord(const ContractListRecord& record) override;

  // Push handlers (stream thread), one record each.
  void onCodedEvent(int32_t code, const unsigned char* record, int size);
  void onTradePush(const unsigned char* record);
  void onAccountConnection(int32_t code, const unsigned char* record);
  void onAccountLinkState(const QKAccountLinkState& record);
  void onBalancePush(const unsigned char* record);
  void onStrategyUpdate(const StrategySummary& summary);
  void onStrategyRemoved(const StrategySummary& summary);
  void onStrategyExtra(const StrategyLite& lite);
  void onStrategyNotice(int64_t strategyId);
  void onTriggerLineSnapshot(const TriggerLineSummary& snapshot);
  void onTriggerLineRemoved(const TriggerLineSummary& snapshot);
  void onTriggerLineFull(const TriggerLineWire& wire);
  void onMultilegContractPush(const MultilegContractSummary& record);
  void onAutotradeStatus(const QKAutotradeStatus& record);
  void onLogLine(const unsigned char* record);
  void onEvent901(const unsigned char* record);
  // The local replay played its last day: a notice, and the market-data lamp goes out.
  void onReplayEnded(const unsigned char* record);
  void onLegOrderHistoryRecord(const unsigned char* record);
  // Applies a worker's summary to a mirrored strategy and its display annex.
  void applyStrategySummary(const StrategySummary& summary, FutureStrategy& strategy, ClientStrategyAnnex& annex) const;

  // Reports the destructor's stages to the shut-down watchdog (the application installs it).
  static void setStageReporter(void (*reporter)(const char* text)) noexcept;

 private:
  QKResponse sendAndWait(QKCommand& command);
  // After a mirrored strategy took a summary or a lite record (any thread): on the UI thread its
  // shown results are marked at the latest ticks and the figures' listeners are told.
  static void postStrategyFiguresApplied(int64_t strategyId);
  std::string accountOrDefault(const char* accountId) const;
  int32_t changePassword(uint16_t code, const char* accountId, std::string& oldPassword, std::string& newPassword,
                         int32_t* outCode, std::string* outText);
  void sendRowQuery(QKCommand& command, int32_t recordSize, RowsCallback callback);
  // The same, page after page from the command's volume as the offset, until the answer's total is
  // reached; one callback with every row (truncated when a later page failed or came back empty).
  void sendPagedRowQuery(QKCommand command, int32_t recordSize, RowsCallback callback,
                         std::shared_ptr<RowBytes> received = nullptr);
  std::future<QKResponse> requestAccountCommand(uint16_t code, const char* accountId);
  static int64_t takeSetId(std::atomic<int64_t>& counter);
  bool booleanSend(QKCommand& c, std::string* error, const char* defaultText, const char* noTransport,
                   QKResponse* answer);
  bool canSend(const char* accountId) const;
  bool fillStrategyCommon(StrategyCommandRecord& r, const FutureStrategy* s, const ZRContract* contract);
  bool fillContractCommon(StrategyCommandRecord& r, const ZRContract* contract);
  void sendFilled(StrategyCommandRecord& r, const FutureStrategy* s, const ZRContract* contract, ResultCallback cb,
                  const std::function<void(StrategyCommandRecord&)>& fill);
  WaitResult sendTriggerLineCommand(uint16_t code, const ZRContract* contract, const FutureStrategy* s,
                                    StrategyTriggerLine* line);
  void sendAutotradeCommand(uint16_t code, const char* accountId, int64_t autotradeId, const char* contract,
                            int32_t value, ResultCallback cb);
  template <class Result>
  void sendMultilegEdit(uint16_t code, const ZRContract* d, const FutureStrategy* s, bool strategyForm,
                        const std::function<void(StrategyCommandRecord&)>& fill,
                        std::function<void(int32_t, const char*, const Result&)> cb);
  void sendAutotradePayload(uint16_t code, const char* accountId, const void* payload, int32_t length, ResultCallback cb);
  void sendStrategyListQuery(QKCommand& command, ChunkedSets::ListWaiter cb);
  // Sends a query answered by a chunked set; onFailure hears the code of a refusal, a send failure
  // or a time-out (on the command transport's or the caller's thread).
  void sendSetQuery(QKCommand& command, std::function<void(int32_t code)> onFailure);
  // Every page from the volume as the offset up to the answer's total. `cut` (when given) tells that
  // fewer rows than the total came: a later page was malformed (1009, the earlier pages kept) or empty.
  int32_t pagedQuery(const QKCommand& base, int32_t recordSize, RowBytes& out, bool* cut = nullptr);

  std::atomic<int64_t> autotradeSetCounter_{0};
  std::atomic<int64_t> tradeSetCounter_{0};
  std::atomic<int64_t> strategySetCounter_{0};

  std::unique_ptr<ICommandTransport> command_;
  std::unique_ptr<IStreamTransport> stream_;
  mutable std::mutex accountMutex_;
  std::set<std::string> loggedInAccounts_;
  // Log-ins seen per account (its pushes of kind 1): a log-out's answer tells its own session from a
  // log-in that came after it.
  std::map<std::string, uint64_t> accountLogIns_;
  mutable std::mutex userMutex_;
  std::string signedInUser_;

  mutable std::mutex fundsMutex_;
  std::map<std::string, std::array<unsigned char, 248>> funds_;
  mutable std::mutex linkMutex_;
  std::map<std::string, QKAccountLinkState> linkStates_;
  std::mutex warnedMutex_;
  std::set<int64_t> warnedStrategies_;
  std::atomic<bool> profitIncludesHistoryFee_{false};
  std::atomic<ITickMarketDataHandler*> strategyMdHandler_{nullptr};
  std::vector<StrategyHistoryLegOrder> legHistory_;  // stream thread only

  mutable std::mutex strategySubMutex_;
  std::map<int64_t, int32_t> strategySubs_;
  int32_t liteSubs_ = 0;
  std::atomic<int32_t> replayTimeOfDay_{-2};
  std::atomic<int32_t> replayDate_{0};
  // Set when the local replay has played its last day, cleared when it plays again.
  std::atomic<bool> paperReplayEnded_{false};

  TypedSub listeners_;
  StrategyFiguresListeners strategyFigures_;  // UI thread
  ChunkedSets chunks_;
  TickSubscriptions ticks_;
  SnapshotFallback snapshots_;  // after ticks_: its worker is joined first
  ContractTables contracts_;
};

// Builds the proxy over the factory's two transports and installs the command channel's open
// handler, which replays the tick subscriptions of the proxy in the holder after every opening.
std::unique_ptr<QKClientProxy> buildClientProxy(TransportClients clients);

// The process-wide proxy holder: null before start-up builds the proxy and after shut-down deletes it.
void installClientProxy(QKClientProxy* proxy) noexcept;
QKClientProxy* clientProxy() noexcept;
