#pragma once
// Copy trading in one account worker: a single-leg master strategy is followed by the other accounts
// of an account group, each through a shadow strategy on the same contract that its own worker
// trades. The workers meet only by posting commands into each other's inbound rings (465 create or
// re-link a shadow, 466 a master's cumulative fills, 467 the master closed, 468 a shadow made or
// refused).
//
// This side keeps both relation tables of its worker (16 masters, 16 shadows). Everything runs on the
// worker's run-loop thread. Texts of results are UTF-8; the operation log takes UTF-8 too. A follower
// answers every shadow-create record (468): the enable that posted it answers its sender only once
// every member posted to has made or refused its shadow (or the wait is over), and follows only the
// members that made one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "strategy/copy_trading_records.h"

struct CopyDeviationRow;
struct FutureStrategy;
struct QKCommand;
struct QKTradeData;
class CTPAccountWorker;
class FutureStrategyTools;

// Posts a copy-trading command to the worker of another account of this process: the account must
// have a worker whose set-up has finished; the ring is tried at most `attempts` times, 0.1 ms apart.
// False when it was not posted (the claimed command-pool slot is given back).
bool postCopyCommand(const char* accountId, uint16_t code, const void* payload, int32_t length, int attempts);

class CopyTrading {
 public:
  explicit CopyTrading(FutureStrategyTools& tools);
  ~CopyTrading();
  CopyTrading(const CopyTrading&) = delete;
  CopyTrading& operator=(const CopyTrading&) = delete;

  // Commands 459 and 460 (the strategy command record): "ok" or the refusal shown to the user.
  std::string enableCopyTrading(const QKCommand& command);
  std::string disableCopyTrading(const QKCommand& command);
  // Trigger-line creation on a shadow is refused (its orders come from the master): the refusal, or
  // empty when the command goes on.
  std::string followerGuard(const QKCommand& command);

  // Commands 465 to 467 from another worker (no response).
  void onCommand(const QKCommand& command);
  void createShadowStrategy(const unsigned char* payload, int32_t length);
  void followMasterFill(const unsigned char* payload, int32_t length);
  void onMasterClosed(const unsigned char* payload, int32_t length);
  // On the master's worker: a member's answer to its shadow-create record (468). An enable waiting
  // for it takes it in; otherwise a refusal takes the member off the master's follower list.
  void onShadowAnswer(const unsigned char* payload, int32_t length);
  void onShadowRefused(const unsigned char* payload, int32_t length);
  // The enables whose members have not all answered within the wait answer now (the periodic work).
  void answerOverdueEnables(int64_t nowNs);
  // How long an enable waits for its members' answers.
  static constexpr int64_t kShadowAnswerWaitNs = 3'000'000'000;

  // A trade of a master strategy (follow_group_id above 0): its counters grow and every follower
  // account is told the new totals.
  void driveFollowersOnFill(FutureStrategy& master, const QKTradeData& trade);
  // Lots a shadow still has in flight on one side (1 buy, 0 sell).
  int shadowPendingLots(const FutureStrategy& shadow, int buySide);
  // Masters closed, deleted or gone tell their followers, and their relations end (the periodic
  // work's slow stage).
  void linkClosedMasters();

  // The follow-deviation rows (command 904): one per shadow relation in use, at most `capacity`.
  int deviationRows(CopyDeviationRow* rows, int capacity);

  // Start: the relations rebuilt from the strategies in memory (and the database for the members).
  void rebuildFollowerIndex();
  void rebuildMasterMemberLists();

  const CopyMasterRelation& masterRelation(int i) const noexcept { return masters_[i]; }
  const CopyFollowerRelation& followerRelation(int i) const noexcept { return followers_[i]; }
  CopyFollowerRelation* findFollowerRelation(int64_t masterId) noexcept;
  CopyMasterRelation* findMasterRelation(int64_t masterId) noexcept;

 private:
  // One enable (command 459) waiting for the answers of the members it posted to.
  struct PendingEnable {
    enum class Answer { Waiting, Made, Refused };
    struct Member {
      std::string id;
      std::string part;  // its piece of the enabled list
      Answer answer = Answer::Waiting;
    };
    int32_t requestId = 0;
    uint16_t code = 0;
    int64_t masterId = 0;
    int64_t groupId = 0;
    int64_t deadlineNs = 0;
    std::string skipped;
    std::vector<Member> members;
  };

  void logShadowRefused(const CopyShadowCreateRecord& record, const char* reason);
  void answerMaster(const CopyShadowCreateRecord& record, const char* reason);
  // The master's log line of a member's refusal; the master when it is still live.
  FutureStrategy* logMemberRefused(const CopyShadowAnswerRecord& answer);
  // Turns copy trading on for the master with the members that made their shadows and answers the
  // enable's sender; the pending entry is gone afterwards.
  void finishEnable(std::size_t pendingIndex);
  std::string applyEnable(FutureStrategy& master, int64_t groupId, const std::vector<std::string>& followers,
                          const std::string& enabled, const std::string& skipped, const std::string& refused);
  // A strategy in the engine's map under its own id and not deleted.
  bool liveInMap(const FutureStrategy* strategy);
  CopyFollowerRelation* freeFollowerRelation() noexcept;
  std::string ownDisplayName(const FutureStrategy& strategy) const;

  FutureStrategyTools& tools_;
  CTPAccountWorker& worker_;
  CopyMasterRelation masters_[kCopyRelationSlots];
  CopyFollowerRelation followers_[kCopyRelationSlots];
  std::vector<PendingEnable> pending_;
};
