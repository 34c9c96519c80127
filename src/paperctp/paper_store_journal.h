#pragma once
// The paper CTP store's journal: every change of the in-memory books is appended to it, one record
// per step, before anybody is told of the change. The file database holds the books as of its last
// copy; the journal holds what came after, and a start replays it onto the copy.
//
// Layout: a 16-byte header ("KSPJRNL1" and the generation: the copy of the file database the
// journal follows), then records, each the length of its body (4 bytes), a checksum of the body
// (4 bytes) and the body: its statements, each its text and its parameter texts with their lengths.
// A record cut short by a crash fails its length or its checksum, and the journal ends before it.
//
// A written record is in the system's hands: it survives the end of the process (a kill included),
// not the loss of the machine's power.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace paperCTP {

class PaperStoreJournal {
 public:
  struct Statement {
    std::string sql;
    std::vector<std::string> params;
  };
  struct Contents {
    uint64_t generation = 0;
    std::vector<std::vector<Statement>> records;
    uint64_t validBytes = 0;  // header and whole records
  };

  PaperStoreJournal() = default;
  ~PaperStoreJournal();
  PaperStoreJournal(const PaperStoreJournal&) = delete;
  PaperStoreJournal& operator=(const PaperStoreJournal&) = delete;

  // Starts an empty journal at `path` that follows copy `generation` (an existing file is emptied).
  bool reset(const std::string& path, uint64_t generation);
  // Goes on with the journal at `path` after its first `validBytes` bytes (a cut record dropped).
  bool resume(const std::string& path, uint64_t validBytes);
  bool isOpen() const { return file_ != nullptr; }
  void close();
  // Records written since the journal was started or resumed.
  uint64_t recordsWritten() const { return written_; }

  // A record is built in a text: begun (room for its length and checksum), statements appended,
  // then written whole.
  static void beginRecord(std::string& record);
  static bool isEmptyRecord(const std::string& record);
  static void appendStatement(std::string& record, const std::string& sql, const std::vector<std::string>& params);
  // Writes the record and hands it to the system; false when the journal is closed or the write fails.
  bool write(std::string& record);

  // Reads the journal at `path`: false when there is none or it is not a journal.
  static bool read(const std::string& path, Contents& out);

 private:
  std::FILE* file_ = nullptr;
  uint64_t written_ = 0;
};

}  // namespace paperCTP
