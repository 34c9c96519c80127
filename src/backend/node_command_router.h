#pragma once
// The node command router: node commands (accounts, options, groups, replay, market-data accounts,
// stored data, favourites, indicators) enter through handleLoopbackDbCommand, which looks only at the
// command code and returns the owning handler's response unchanged.
//
// The handlers of each code group are slots filled by their own modules at start-up; an empty slot
// answers 2005. Codes no group owns answer 2005 "not a loopback_db command".

#include <functional>

#include "shared/records/wire_records.h"
#include "backend/transport_hooks.h"

enum class NodeCommandGroup {
  Account,         // 100-105, 110, 111, 113, 114, 115-117
  LoginDb,         // 130, 131, 600-602
  PositionImport,  // 140, 141
  CsvReplay,       // 150-155
  BackendQuery,    // 221, 412-416, 702, 710, 711
  MdAccount,       // 230-233
  Favorite,        // 800-802
  Indicator,       // 810-814
  None,
};

using NodeCommandFn = std::function<QKResponse(const QKCommand&)>;

NodeCommandGroup nodeCommandGroupOf(int code) noexcept;
// True for the codes that take the queued road through the background database thread.
bool isQueuedNodeCommand(int code) noexcept;

void setNodeCommandGroupHandler(NodeCommandGroup group, NodeCommandFn handler);
void clearNodeCommandGroupHandlers();

// A zeroed response carrying the command's request id, result 0, empty message, no body.
QKResponse makeNodeResponse(const QKCommand& command) noexcept;

QKResponse handleLoopbackDbCommand(const QKCommand& command);

// The asynchronous node-command handler: copies the command into a task of the background database
// thread (owner nodeTaskOwnerTag). A refused task is answered at once through the completion with
// 2008 "查询队列已满，请稍后重试". Returns true (the command was taken and answered or will be).
bool submitNodeCommandAsync(const QKCommand& command, NodeCommandCompletion completion);
