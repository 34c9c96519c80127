#pragma once
// The back end's entry for commands from the command channel: the shut-down gate, the idempotency
// table and the router that sends each code to the node handlers, the account lifecycle, the
// market-data handler or the worker of the named account (through the account slot table and the
// worker base's inbound and response rings).

#include <cstdint>
#include <functional>

#include "shared/records/wire_records.h"
#include "transport/command_codes.h"

class CommandLanes;

using CommandReply = std::function<void(const QKResponse&)>;
using SyncCommandHandler = std::function<QKResponse(const QKCommand&)>;


// The lane a synchronous command runs on (see CommandLanes).
int commandLaneFor(const QKCommand& command) noexcept;

// The command server's handler: asynchronous node queries go straight to the database thread; every
// other command runs the synchronous handler (executeCommand when empty) on a lane when lanes are
// given, on the calling thread otherwise; reply is called once.
void dispatchCommand(const QKCommand& command, CommandReply reply, CommandLanes* lanes,
                     const SyncCommandHandler& handler = {});
// Gate, idempotency table, router.
QKResponse executeCommand(const QKCommand& command);
QKResponse routeCommand(const QKCommand& command);
