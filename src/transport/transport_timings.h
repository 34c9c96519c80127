#pragma once
// The intervals of the loopback channels. The defaults are the program's; tests shorten them through
// setTransportTimings before they build servers or clients (each reads them when it is built).

#include <cstddef>
#include <cstdint>

struct TransportTimings {
  // Command server: sessions silent longer than idleCloseMs are closed at the watchdog's next wake.
  int64_t idleCloseMs = 90'000;
  int64_t idleWatchdogWakeMs = 10'000;
  // Client transports: housekeeping tick, ping interval, forced drop without a pong, back-off.
  int64_t housekeepingTickMs = 500;
  int64_t pingIntervalMs = 30'000;
  int64_t pongTimeoutMs = 90'000;
  int64_t backoffBaseMs = 1'000;  // attempt n waits base * 2^n, n below 6
  int64_t backoffCapMs = 60'000;
  // Command transport: 0 keeps the per-code deadline; otherwise every command waits this long.
  int64_t transportDeadlineOverrideMs = 0;
  // Router: 0 keeps the per-code deadline; otherwise every worker command waits this many seconds.
  int32_t routerDeadlineSecondsOverride = 0;
  // Stream server: bytes a connection may have queued before droppable events are dropped, and how
  // long it may stay over before it is closed.
  std::size_t streamQueueCapBytes = 8u << 20;
  int64_t streamOverCapCloseMs = 5'000;
  // Servers: 0 holds as many connections at once as the descriptor limit allows (accept_pace.h);
  // a positive number holds at most that many.
  int maxConnectionsPerListener = 0;
};

TransportTimings transportTimings();
// The wait after the n-th failed reconnection attempt (n from 0): base * 2^n below 6, then the cap
// (1, 2, 4, 8, 16, 32, 60, 60 ... s with the defaults).
int64_t reconnectBackoffMs(int attempt, int64_t baseMs, int64_t capMs) noexcept;
void setTransportTimings(const TransportTimings& timings);
