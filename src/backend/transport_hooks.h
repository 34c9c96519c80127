#pragma once
// What the back end needs of the loopback transport host, as slots the transport reads and the back
// end fills: the handlers of node commands, account lifecycle and market-data commands, the
// session-close hook, the stream publisher and the command listener. Each slot is replaced (and the
// previous callable destroyed) by assignment under the slots' mutex; callers take a copy and call it
// outside the lock. Until a transport exists, tests call the installed handlers directly.

#include <cstdint>
#include <functional>

#include "shared/records/wire_records.h"

using CommandHandler = std::function<QKResponse(const QKCommand&)>;
using NodeCommandCompletion = std::function<void(const QKResponse&)>;
// Takes the command and its completion; false when the command was not taken (the caller answers).
using AsyncNodeCommandHandler = std::function<bool(const QKCommand&, NodeCommandCompletion)>;
using SessionCloseHook = std::function<void(uint64_t sessionId)>;
using StreamPublisher = std::function<void(const StreamEvent&)>;
using ListenerStopper = std::function<void()>;
// Publishes an account's contract list (728-byte records) as bulk frames of the contract table.
using ContractTablePublisher =
    std::function<void(int32_t exchangeKind, const char* accountId, const void* records, int count)>;

enum class TransportSlot { NodeCommand, AsyncNodeCommand, AccountLifecycle, MdCommand };

void installCommandHandler(TransportSlot slot, CommandHandler handler);
void installAsyncNodeCommandHandler(AsyncNodeCommandHandler handler);
void installSessionCloseHook(SessionCloseHook hook);
// Installed by the stream server while it exists; null when there is none.
void installStreamPublisher(StreamPublisher publisher);
// Installed by the stream server while it exists; null when there is none.
void installContractTablePublisher(ContractTablePublisher publisher);
// Sends the contract list to the stream subscribers; false (nothing sent) without a stream server.
bool publishContractTable(int32_t exchangeKind, const char* accountId, const void* records, int count);
// Installed by the command server while it listens; called once by shut-down.
void installListenerStopper(ListenerStopper stopper);

CommandHandler commandHandler(TransportSlot slot);
AsyncNodeCommandHandler asyncNodeCommandHandler();
SessionCloseHook sessionCloseHook();
// Lock-free: read on every tick.
bool hasStreamPublisher();
// Sends an event to every subscribed stream connection; nothing without a stream server.
void publishEvent(const StreamEvent& event);
// Stops the command listener when one is installed; true when it did.
bool stopCommandListener();
// Clears every slot (tests and the end of shut-down).
void resetTransportSlots();
