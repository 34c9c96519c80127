/*
 * Maps a command code to a group and calls the handler stored in that group's slot, either
 * directly or from a queued task that takes the same path. One mutex guards the slots and is held
 * only to read or change them, never while a handler runs.
 */
#include "backend/node_command_router.h"

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "backend/backend_query_db.h"

namespace {

// None doubles as the slot count, so it must stay the last enumerator and a new group goes before
// it.
constexpr std::size_t kGroups = static_cast<std::size_t>(NodeCommandGroup::None);

struct GroupTable {
  std::mutex mutex;
  std::array<NodeCommandFn, kGroups> handlers;
};
// Built on first use, so an installer can run before this file's other statics are set up.
GroupTable& groups() {
  static GroupTable t;
  return t;
}

bool inRange(int c, int lo, int hi) { return c >= lo && c <= hi; }

}  // namespace

// Gaps between the ranges matter: 112 and 603, for example, belong to no group.
NodeCommandGroup nodeCommandGroupOf(int c) noexcept {
  if (inRange(c, 100, 105) || c == 110 || c == 111 || c == 113 || c == 114 || inRange(c, 115, 117))
    return NodeCommandGroup::Account;
  if (c == 130 || c == 131 || inRange(c, 600, 602)) return NodeCommandGroup::LoginDb;
  if (c == 140 || c == 141) return NodeCommandGroup::PositionImport;
  if (inRange(c, 150, 155)) return NodeCommandGroup::CsvReplay;
  if (c == 221 || inRange(c, 412, 416) || c == 702 || c == 710 || c == 711) return NodeCommandGroup::BackendQuery;
  if (inRange(c, 230, 233)) return NodeCommandGroup::MdAccount;
  if (inRange(c, 800, 802)) return NodeCommandGroup::Favorite;
  if (inRange(c, 810, 814)) return NodeCommandGroup::Indicator;
  return NodeCommandGroup::None;
}

// Covers the codes of every group except CsvReplay and BackendQuery. The list is separate from the
// mapping above, so a new code may have to be added to both.
bool isQueuedNodeCommand(int c) noexcept {
  return inRange(c, 100, 105) || c == 110 || c == 111 || inRange(c, 113, 117) || c == 130 || c == 131 ||
         c == 140 || c == 141 || inRange(c, 230, 233) || inRange(c, 600, 602) || inRange(c, 800, 802) ||
         inRange(c, 810, 814);
}

void setNodeCommandGroupHandler(NodeCommandGroup group, NodeCommandFn handler) {
  if (group == NodeCommandGroup::None) return;
  // Declared before the lock so that it is destroyed after the unlock; whatever the replaced
  // handler had captured is then released outside the mutex.
  NodeCommandFn old;
  std::lock_guard<std::mutex> lk(groups().mutex);
  old = std::exchange(groups().handlers[static_cast<std::size_t>(group)], std::move(handler));
}

void clearNodeCommandGroupHandlers() {
  std::lock_guard<std::mutex> lk(groups().mutex);
  for (auto& h : groups().handlers) h = nullptr;
}

QKResponse makeNodeResponse(const QKCommand& command) noexcept {
  QKResponse r;
  std::memset(&r, 0, sizeof r);
  r.requestId = command.requestId;
  return r;
}

QKResponse handleLoopbackDbCommand(const QKCommand& command) {
  const NodeCommandGroup g = nodeCommandGroupOf(command.code);
  if (g == NodeCommandGroup::None) {
    QKResponse r = makeNodeResponse(command);
    setResponse(r, command.requestId, kResultNotSupported, "not a loopback_db command");
    return r;
  }
  NodeCommandFn h;
  {
    std::lock_guard<std::mutex> lk(groups().mutex);
    // Calling a copy lets a handler be replaced during its own call, and lets it use the router
    // without deadlocking.
    h = groups().handlers[static_cast<std::size_t>(g)];
  }
  if (!h) {
    QKResponse r = makeNodeResponse(command);
    setResponse(r, command.requestId, kResultNotSupported, "node command handler not installed");
    return r;
  }
  return h(command);
}

bool submitNodeCommandAsync(const QKCommand& command, NodeCommandCompletion completion) {
  // The task may run after the caller's command is gone, so it owns a copy. The completion is
  // shared because a refused task still needs it here, on the calling thread.
  auto copy = std::make_shared<QKCommand>(command);
  auto done = std::make_shared<NodeCommandCompletion>(std::move(completion));
  const bool accepted = submitBackendQuery(nodeTaskOwnerTag, [copy, done] {
    const QKResponse r = handleLoopbackDbCommand(*copy);
    (*done)(r);  // an empty completion throws here; the thread counts the task as failed
  });
  if (!accepted) {
    QKResponse r = makeNodeResponse(command);
    setResponse(r, command.requestId, kResultBusy, "查询队列已满，请稍后重试");
    if (*done) (*done)(r);
  }
  return true;
}
