#pragma once
// Market-data subscriptions of client sessions (commands 200 and 201) and the tick hook that publishes
// every dispatched tick on the stream channel.
//
// The session table (per session id an ordered set of (exchange kind, contract)) is guarded by its own
// mutex; control commands are posted to the dispatchers after that mutex is released.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "shared/records/wire_records.h"

struct QKTick;

using MdSubscriptionSet = std::set<std::pair<int32_t, std::string>>;

// Handler of codes 200 (subscribe) and 201 (unsubscribe); the exchange kind is the command's last
// integer argument, the contract its contract code.
QKResponse mdSubscribeCommand(const QKCommand& command);
bool removeSessionMdSubscription(uint64_t sessionId, int32_t exchangeType, const std::string& contract);
// Gives back every subscription of a closed session; returns the count.
std::size_t releaseSessionMdSubscriptions(uint64_t sessionId);
// The session-close hook: releases and logs "[MD-SESSION] ..." when anything was given back.
void onMdSessionClosed(uint64_t sessionId);
// The subscriptions held by one session (tests and diagnostics).
MdSubscriptionSet sessionMdSubscriptions(uint64_t sessionId);
void clearMdSessionSubscriptions();

// Builds the tick event (type 1, key "<kind>|<instrument>", one 320-byte record) into out.
void buildTickEvent(int exchangeType, const QKTick& tick, StreamEvent& out) noexcept;
// The per-hub tick hook: publishes the tick when a stream server exists. While the tick hand-off runs
// it only stores the tick for the hand-off's stream thread (no lock, no allocation); otherwise, or
// for a tick the hand-off refuses, it sends the tick itself.
void publishTickToStream(int exchangeType, const QKTick& tick);
// Starts the tick hand-off's stream thread (boot); stops it after sending what it holds (shut-down,
// once the dispatchers have stopped).
void startTickStreamHandOff();
void stopTickStreamHandOff();
