#include "backend/node_command_support.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <memory>

#include "shared/runtime/account_worker.h"
#include "db/async_db_writer.h"
#include "db/program_database.h"

namespace {
std::atomic<ProgramDatabase*> g_nodeDatabase{nullptr};
}

ProgramDatabase& nodeCommandDatabase() {
  ProgramDatabase* set = g_nodeDatabase.load(std::memory_order_acquire);
  return set != nullptr ? *set : programDatabase();
}

void setNodeCommandDatabase(ProgramDatabase* database) { g_nodeDatabase.store(database, std::memory_order_release); }

void replyRecordPage(QKResponse& response, const void* records, int recordSize, int total, int startIndex) {
  const int start = std::max(startIndex, 0);
  const int remaining = std::max(total - start, 0);
  const auto* bytes = static_cast<const unsigned char*>(records);
  packResponseRecords(response, remaining > 0 ? bytes + static_cast<std::size_t>(start) * recordSize : nullptr,
                      recordSize, remaining, total, start);
}

namespace {
// Tells the waiting command once the writer is done with its write: run, failed or discarded (the
// task is destroyed in each case).
struct WriteDone {
  std::promise<void> promise;
  ~WriteDone() { promise.set_value(); }
};
}  // namespace

void runDatabaseWrite(std::function<void()> write) {
  AsyncDBWriter* writer = g_async_db_writer.load(std::memory_order_acquire);
  if (writer == nullptr) {
    write();
    return;
  }
  auto held = std::make_shared<std::function<void()>>(std::move(write));
  std::future<void> written;
  {
    auto done = std::make_shared<WriteDone>();
    written = done->promise.get_future();
    // The writer keeps the order of the writes posted before this one; the command is answered
    // once its own has been written, so what the client reads next holds it.
    if (!writer->tryPostTask([held, done] { (*held)(); })) {
      (*held)();
      return;
    }
  }
  written.wait();
}

bool copyCommandPayload(const QKCommand& command, void* record, std::size_t size) {
  std::memset(record, 0, size);
  if (command.payloadLength < 1) return false;
  const std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(command.payloadLength), size,
                                               sizeof command.payload});
  std::memcpy(record, command.payload, n);
  return true;
}
