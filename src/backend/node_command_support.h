#pragma once
// What the node-command handlers share: the program database they use, paged record lists, writes
// handed to the engine's asynchronous database writer, and the command's fixed texts read with a
// bound.

#include <cstddef>
#include <functional>
#include <string>

#include "shared/records/wire_records.h"

class ProgramDatabase;

// The database of the node handlers: the process-wide program database unless one was set (tests).
ProgramDatabase& nodeCommandDatabase();
void setNodeCommandDatabase(ProgramDatabase* database);

// Replies with the page of `records` (total of them) selected by the start index (negative = 0), at
// most floor(7912 / recordSize) per reply, header kind = total, value = start.
void replyRecordPage(QKResponse& response, const void* records, int recordSize, int total, int startIndex);

// Hands the write to the first asynchronous database writer when it exists and returns once the
// writer has run it; runs it at once when there is no writer or the writer refuses it.
void runDatabaseWrite(std::function<void()> write);

// A text field of the command, up to its first NUL and never past its size.
template <std::size_t N>
std::string commandText(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field, n);
}

// Copies min(payloadLength, size) payload bytes over a zeroed record; false for no payload.
bool copyCommandPayload(const QKCommand& command, void* record, std::size_t size);
