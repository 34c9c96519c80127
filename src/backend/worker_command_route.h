#pragma once
// The road of an account command to its worker and back: the command is copied into the command pool,
// a type 4 descriptor is posted into the worker's inbound ring (retried every 100 us for up to 50 ms),
// and the worker's response ring is read in order, responses of other request ids discarded, until the
// answer arrives or the deadline passes.

#include <cstdint>

#include "shared/records/wire_records.h"

class AccountWorker;

// Receives each answer read from the ring that belongs to another (earlier, timed-out) command.
using StaleResponseSink = void (*)(const QKCommand& routed, const QKResponse& stale);

// 2006 while the worker does not accept commands yet; 2008 "g_command_pool full" or "event_queue full
// (50ms)" when the pool or the ring refuses, "response_queue full" as soon as the worker marks the
// answer lost (its response ring stayed full); 2004 "worker no response (%ds)" at the deadline.
QKResponse routeCommandToWorker(AccountWorker& worker, const QKCommand& command, int deadlineSeconds,
                                StaleResponseSink staleSink = nullptr);
