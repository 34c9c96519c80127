#include "paperctp/paper_store_journal.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace paperCTP {

namespace {

constexpr char kMagic[8] = {'K', 'S', 'P', 'J', 'R', 'N', 'L', '1'};
constexpr std::size_t kHeaderBytes = 16;
constexpr std::size_t kRecordHead = 8;  // length and checksum of the body
constexpr uint32_t kMaxRecord = 256u << 20;

// FNV-1a over 8-byte words (the tail zero-padded), folded to 32 bits.
uint32_t checksum(const char* data, std::size_t n) {
  uint64_t h = 14695981039346656037ull;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, data + i, 8);
    h = (h ^ w) * 1099511628211ull;
  }
  if (i < n) {
    uint64_t w = 0;
    std::memcpy(&w, data + i, n - i);
    h = (h ^ w) * 1099511628211ull;
  }
  h ^= n;
  h *= 1099511628211ull;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

void put32(std::string& out, uint32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  out.append(b, 4);
}

bool get32(const std::string& in, std::size_t& at, std::size_t end, uint32_t& v) {
  if (end - at < 4) return false;
  std::memcpy(&v, in.data() + at, 4);
  at += 4;
  return true;
}

bool getText(const std::string& in, std::size_t& at, std::size_t end, std::string& text) {
  uint32_t n = 0;
  if (!get32(in, at, end, n) || end - at < n) return false;
  text.assign(in, at, n);
  at += n;
  return true;
}

bool parseBody(const std::string& in, std::size_t at, std::size_t end,
               std::vector<PaperStoreJournal::Statement>& out) {
  while (at < end) {
    PaperStoreJournal::Statement s;
    uint32_t count = 0;
    if (!getText(in, at, end, s.sql) || !get32(in, at, end, count) || count > (end - at) / 4) return false;
    s.params.resize(count);
    for (auto& p : s.params)
      if (!getText(in, at, end, p)) return false;
    out.push_back(std::move(s));
  }
  return true;
}

}  // namespace

PaperStoreJournal::~PaperStoreJournal() { close(); }

void PaperStoreJournal::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool PaperStoreJournal::reset(const std::string& path, uint64_t generation) {
  close();
  written_ = 0;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  char header[kHeaderBytes];
  std::memcpy(header, kMagic, 8);
  std::memcpy(header + 8, &generation, 8);
  if (std::fwrite(header, 1, kHeaderBytes, file_) != kHeaderBytes || std::fflush(file_) != 0) {
    close();
    return false;
  }
  return true;
}

bool PaperStoreJournal::resume(const std::string& path, uint64_t validBytes) {
  close();
  written_ = 0;
  std::error_code ec;
  std::filesystem::resize_file(path, validBytes, ec);
  if (ec) return false;
  file_ = std::fopen(path.c_str(), "ab");
  return file_ != nullptr;
}

void PaperStoreJournal::beginRecord(std::string& record) {
  record.clear();
  record.append(kRecordHead, '\0');
}

bool PaperStoreJournal::isEmptyRecord(const std::string& record) { return record.size() <= kRecordHead; }

void PaperStoreJournal::appendStatement(std::string& record, const std::string& sql,
                                        const std::vector<std::string>& params) {
  if (record.size() < kRecordHead) beginRecord(record);
  std::size_t bytes = 8 + sql.size();
  for (const auto& p : params) bytes += 4 + p.size();
  record.reserve(record.size() + bytes);
  put32(record, static_cast<uint32_t>(sql.size()));
  record.append(sql);
  put32(record, static_cast<uint32_t>(params.size()));
  for (const auto& p : params) {
    put32(record, static_cast<uint32_t>(p.size()));
    record.append(p);
  }
}

bool PaperStoreJournal::write(std::string& record) {
  if (!file_ || isEmptyRecord(record)) return file_ != nullptr;
  const uint32_t length = static_cast<uint32_t>(record.size() - kRecordHead);
  const uint32_t sum = checksum(record.data() + kRecordHead, length);
  std::memcpy(record.data(), &length, 4);
  std::memcpy(record.data() + 4, &sum, 4);
  // One write per record: a kill lands before or after it, and a cut one fails its checksum.
  if (std::fwrite(record.data(), 1, record.size(), file_) != record.size() || std::fflush(file_) != 0) return false;
  ++written_;
  return true;
}

bool PaperStoreJournal::read(const std::string& path, Contents& out) {
  out = Contents{};
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() < kHeaderBytes || std::memcmp(data.data(), kMagic, 8) != 0) return false;
  std::memcpy(&out.generation, data.data() + 8, 8);
  std::size_t at = kHeaderBytes;
  out.validBytes = at;
  while (data.size() - at >= kRecordHead) {
    uint32_t length = 0, sum = 0;
    std::memcpy(&length, data.data() + at, 4);
    std::memcpy(&sum, data.data() + at + 4, 4);
    const std::size_t body = at + kRecordHead;
    if (length > kMaxRecord || data.size() - body < length || checksum(data.data() + body, length) != sum) break;
    std::vector<Statement> statements;
    if (!parseBody(data, body, body + length, statements)) break;
    out.records.push_back(std::move(statements));
    at = body + length;
    out.validBytes = at;
  }
  return true;
}

}  // namespace paperCTP
