/*
 * Answers the client's commands 150 to 155 for the local tick replay and sends one event when a
 * replay ends. handleCsvReplayCommand copies raw payload structs out of the command, passes the
 * work to the market-data link, the CSV profile store or the back-test switch, and returns a
 * single response with a packed reply or a refusal text. Paths named by the client go through
 * hasTickFileExtension and then confineTickFile before a file is opened or becomes the replay
 * source. installCsvReplayCommands connects the command handler and the end listener.
 */
#include "backend/csv_replay_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>

#include "backend/account_lifecycle.h"
#include "shared/runtime/backend_flags.h"
#include "backend/node_command_router.h"
#include "backend/node_command_support.h"
#include "broker/md_links.h"
#include "paperctp/csv_profile.h"
#include "paperctp/qk_paper_md_api.h"
#include "platform/os/debug_output.h"

namespace {

struct QKCsvProfileSaveWire {
  int32_t action;  // 1 delete, else save
  int32_t pad;
  paperCTP::CsvProfile profile;
};
// Travels as raw bytes, so its size is fixed: 8 bytes ahead of a 228-byte profile. A change to
// CsvProfile moves this layout and that of the list below together.
static_assert(sizeof(QKCsvProfileSaveWire) == 236);

struct CsvProfileList {
  // Filled entries, 0 to 16; the entries after them stay zeroed.
  int32_t count;
  int32_t reserved;
  paperCTP::CsvProfile profiles[16];
};
static_assert(sizeof(CsvProfileList) == 3656);

struct QKCsvPreviewReq {
  char path[512];
  int32_t maxLines;
  int32_t spare;
};
static_assert(sizeof(QKCsvPreviewReq) == 520);

struct CsvPreviewReply {
  int32_t lineCount;
  // 1 when a returned line was cut to 511 bytes; it does not tell that the file has further lines.
  int32_t truncated;
  // Bytes in the whole file, however few lines are returned.
  int64_t fileSize;
  char lines[8][512];
};
static_assert(sizeof(CsvPreviewReply) == 4112);

struct QKPaperCtpReplayControl {
  // 1 start, 2 pause, 3 speed from value, 4 the two filters, 5 source from path and profile.
  uint32_t action;
  int32_t value;
  char filterA[512];
  char filterB[512];
  char path[512];
  char profile[64];
};
static_assert(sizeof(QKPaperCtpReplayControl) == 1608);

struct ReplayProgress {
  int32_t state;
  int32_t currentTime;
  int64_t rowsPlayed;
  int64_t rowsTotal;
  int32_t speedX100;
  int32_t startHms;
  int32_t startYmd;
  int32_t replayDay;  // the trading day under way as replayed; 0 before the first
  int32_t dayIndex;   // its index among the replayed days, -1 before the first
  int32_t dayCount;   // the number of days replayed one after another
};
static_assert(sizeof(ReplayProgress) == 48);

std::mutex g_folderMutex;
std::filesystem::path g_folderForTest;  // guarded by g_folderMutex

// Takes the response by value, so the caller's own one stays as it was and the refusal can be
// returned directly.
QKResponse refuse(QKResponse r, int32_t code, const char* text) {
  setResponse(r, r.requestId, code, text);
  return r;
}

constexpr const char* kOutsideDataFolder = "只能打开程序 data 目录下的行情文件";

std::string missingList(const paperCTP::CsvMapping& mapping) { return paperCTP::missingRequiredFields(mapping); }

QKResponse preview(const QKCommand& c, QKResponse r) {
  auto req = std::make_unique<QKCsvPreviewReq>();
  if (!copyCommandPayload(c, req.get(), sizeof *req)) return refuse(r, kResultInvalidArgument, "QKCsvPreviewReq payload missing");
  // The client's bytes may lack a closing zero; without this the string built next could read past
  // the field.
  req->path[511] = '\0';
  const std::string path = req->path;
  if (!hasTickFileExtension(path)) return refuse(r, kResultInvalidArgument, "只支持 .csv/.txt/.hqtxt/.tsv 文件");
  const std::filesystem::path file = confineTickFile(path);
  if (file.empty()) return refuse(r, kResultInvalidArgument, kOutsideDataFolder);
  // Values outside 1 to 8 become 8, the number of slots in the reply: 0 or 50 gives 8, while 3
  // stays 3.
  const int maxLines = req->maxLines >= 1 && req->maxLines <= 8 ? req->maxLines : 8;
  std::ifstream in(file, std::ios::binary);
  if (!in.is_open()) {
    char text[160];
    std::snprintf(text, sizeof text, "打不开文件(路径错/权限/不存在): %s", path.c_str());
    return refuse(r, kResultExecFailed, text);
  }
  auto reply = std::make_unique<CsvPreviewReply>();
  std::memset(reply.get(), 0, sizeof *reply);
  // Goes to the end to learn the size, and must return to the start or the loop below would find
  // no line.
  in.seekg(0, std::ios::end);
  reply->fileSize = static_cast<int64_t>(in.tellg());
  in.seekg(0, std::ios::beg);
  std::string line;
  while (reply->lineCount < maxLines && std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // A 600-byte line is cut to 511 and marks the reply. The last byte of the slot keeps its zero
    // from the memset and so ends the text.
    if (line.size() > 511) {
      line.resize(511);
      reply->truncated = 1;
    }
    std::memcpy(reply->lines[reply->lineCount], line.data(), line.size());
    ++reply->lineCount;
  }
  std::memcpy(r.body, reply.get(), sizeof *reply);
  r.bodyLength = sizeof *reply;
  return r;
}

QKResponse saveOrDeleteProfile(const QKCommand& c, QKResponse r) {
  QKCsvProfileSaveWire wire;
  if (!copyCommandPayload(c, &wire, sizeof wire)) {
    return refuse(r, kResultInvalidArgument, "QKCsvProfileSaveWire payload missing");
  }
  wire.profile.name[63] = '\0';
  paperCTP::CsvProfileStore& store = paperCTP::csvProfileStore();
  if (wire.action == 1) {
    const std::string name = wire.profile.name;
    // An empty name fails before the store is asked.
    if (!name.empty() && store.remove(name.c_str())) return r;
    char text[160];
    std::snprintf(text, sizeof text, "删除失败: \"%s\" 不存在或是内置格式(内置不可删)", name.c_str());
    return refuse(r, kResultExecFailed, text);
  }
  // Checked ahead of the store, so a mapping that lacks required fields is refused with their
  // names and is not saved.
  const std::string missing = missingList(wire.profile.mapping);
  if (!missing.empty()) {
    char text[400];
    std::snprintf(text, sizeof text, "必需字段未映射: %s —— 缺这些时回放会静默失效(如缺 Volume 则挂单永不成交)", missing.c_str());
    return refuse(r, kResultInvalidArgument, text);
  }
  // Saves an adjusted copy: a client cannot mark its profile as built-in or set hqtxt, and the
  // reserved bytes are stored as zeros.
  paperCTP::CsvProfile profile = wire.profile;
  profile.builtIn = 0;
  std::memset(profile.reserved, 0, sizeof profile.reserved);
  profile.mapping.hqtxt = 0;
  if (!store.save_one(profile)) {
    char text[160];
    std::snprintf(text, sizeof text, "保存失败(内置格式不可改 / 已达 %d 条上限 / 写盘失败), 详见日志 [CSV-PROFILE]", 16);
    return refuse(r, kResultExecFailed, text);
  }
  return r;
}

// Serves 150 and 151. The cast gives null when link 4 is absent or of another type, so both
// commands are refused until a replay link exists.
QKResponse replay(const QKCommand& c, QKResponse r) {
  auto md = std::dynamic_pointer_cast<paperCTP::QKPaperMdApi>(marketDataLink(4));
  if (!md) return refuse(r, kResultNotConnected, "模拟回测账户未登录(回放器未创建)");
  if (c.code == 151) {
    // Each value is loaded on its own, so one reply may mix two moments of a running replay.
    ReplayProgress p{};
    p.state = md->state.load();
    p.currentTime = md->currentHms.load();
    p.rowsPlayed = md->linesPlayed.load();
    p.rowsTotal = md->totalLines.load();
    p.speedX100 = md->speed_x100.load();
    p.startHms = md->start_hms.load();
    p.startYmd = md->start_ymd.load();
    p.replayDay = md->replayDay.load();
    p.dayIndex = md->dayIndex.load();
    p.dayCount = md->dayCount.load();
    std::memcpy(r.body, &p, sizeof p);
    r.bodyLength = sizeof p;
    return r;
  }
  auto control = std::make_unique<QKPaperCtpReplayControl>();
  if (!copyCommandPayload(c, control.get(), sizeof *control)) {
    return refuse(r, kResultInvalidArgument, "QKPaperCtpReplayControl payload missing");
  }
  control->filterA[511] = control->filterB[511] = control->path[511] = control->profile[63] = '\0';
  switch (control->action) {
    case 1: md->startReplay(); return r;
    case 2:
      // A pause outside the running state changes nothing and is not refused.
      if (md->state.load() == paperCTP::QKPaperMdApi::Running) md->pauseReplay();
      return r;
    case 3:
      // The cast turns a negative value into a huge one, so one comparison keeps 0 to 100000: -1
      // becomes 4294967295 and is ignored. An ignored speed gets no refusal either.
      if (static_cast<uint32_t>(control->value) <= 100000) md->setSpeed(control->value);
      return r;
    case 4: md->setFilter(control->filterA, control->filterB); return r;
    case 5: {
      const std::string path = control->path;
      if (!hasTickFileExtension(path)) return refuse(r, kResultInvalidArgument, "请选择 csv、txt、hqtxt 或 tsv 行情文件。");
      const std::filesystem::path file = confineTickFile(path);
      if (file.empty()) return refuse(r, kResultInvalidArgument, kOutsideDataFolder);
      const std::string profile = control->profile;
      // An empty profile name skips this check and goes to setSource as it is. A named one must
      // exist and map the required fields; otherwise the command ends here, before the source is
      // touched.
      if (!profile.empty()) {
        const paperCTP::CsvProfile* found = paperCTP::csvProfileStore().find(profile.c_str());
        char text[400];
        if (found == nullptr) {
          std::snprintf(text, sizeof text, "找不到格式 \"%s\"", profile.c_str());
          return refuse(r, kResultInvalidArgument, text);
        }
        const std::string missing = missingList(found->mapping);
        if (!missing.empty()) {
          std::snprintf(text, sizeof text, "格式 \"%s\" 必需字段未映射: %s", profile.c_str(), missing.c_str());
          return refuse(r, kResultInvalidArgument, text);
        }
      }
      if (!md->setSource(file.string().c_str(), profile.c_str())) {
        return refuse(r, kResultExecFailed, "换源失败, 详见日志 [PAPERCTP-MD]");
      }
      return r;
    }
    default: {
      char text[64];
      std::snprintf(text, sizeof text, "未知 action=%u", control->action);
      return refuse(r, kResultInvalidArgument, text);
    }
  }
}

}  // namespace

// The lock covers only the override. The default is worked out on each call and not cached.
std::filesystem::path csvDataFolder() {
  {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    if (!g_folderForTest.empty()) return g_folderForTest;
  }
  const std::string root = backendRootDir();
  return (root.empty() ? std::filesystem::current_path() : std::filesystem::path(root)) / "data";
}

void setCsvDataFolderForTest(const std::filesystem::path& folder) {
  std::lock_guard<std::mutex> lock(g_folderMutex);
  g_folderForTest = folder;
}

// Looks only at what follows the last dot: "a.tar.CSV" gives ".csv" and passes, "a.csv/b" gives
// ".csv/b" and fails.
bool hasTickFileExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = path.substr(dot);
  // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
  // hence the unsigned parameter.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return ext == ".csv" || ext == ".txt" || ext == ".hqtxt" || ext == ".tsv";
}

// Turns a client's name into a resolved path strictly below the data folder, or into an empty path
// on a failed check or file system error.
std::filesystem::path confineTickFile(const std::string& path) {
  if (path.empty() || !hasTickFileExtension(path)) return {};
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::weakly_canonical(csvDataFolder(), ec);
  if (ec) return {};
  std::filesystem::path requested(path);
  // Relative names start at the parent of the data folder, so "data/a.csv" lies inside while
  // "a.csv" does not.
  if (requested.is_relative()) requested = folder.parent_path() / requested;
  // Links and ".." are resolved before the comparison. The last parts need not exist on disk, so a
  // result does not prove that the file is there. The extension is tested again because a link
  // named a.csv may lead to another kind of file.
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(requested, ec);
  if (ec || !hasTickFileExtension(resolved.filename().string())) return {};
  // Compares whole path components, not characters, so a sibling folder "data2" does not pass as
  // "data".
  auto f = folder.begin();
  auto p = resolved.begin();
  for (; f != folder.end(); ++f, ++p) {
    if (p == resolved.end() || *f != *p) return {};
  }
  if (p == resolved.end()) return {};  // the folder itself
  return resolved;
}

QKResponse handleCsvReplayCommand(const QKCommand& c) {
  QKResponse r = makeNodeResponse(c);
  // The helpers work on copies of r, so the catch below still has the response as first made and
  // turns an exception into a refusal.
  try {
    switch (c.code) {
      case 150:
      case 151: return replay(c, r);
      case 152: {
        auto list = std::make_unique<CsvProfileList>();
        std::memset(list.get(), 0, sizeof *list);
        const paperCTP::CsvProfileStore& store = paperCTP::csvProfileStore();
        // The reply has room for 16 profiles; a larger store is cut to fit.
        list->count = std::min(store.count(), 16);
        for (int i = 0; i < list->count; ++i) list->profiles[i] = *store.at(i);
        std::memcpy(r.body, list.get(), sizeof *list);
        r.bodyLength = sizeof *list;
        return r;
      }
      case 153: return saveOrDeleteProfile(c, r);
      case 154: return preview(c, r);
      case 155: {
        // The volume field carries the switch here: 1 turns it on, 0 off. setLocalBacktestEnabled
        // may still refuse and supply the reason.
        if (c.volume != 0 && c.volume != 1) return refuse(r, kResultInvalidArgument, "");
        std::string reason;
        if (!setLocalBacktestEnabled(c.volume == 1, reason)) return refuse(r, kResultInvalidArgument, reason.c_str());
        return r;
      }
      default: return refuse(r, kResultNotSupported, "not a csv replay command");
    }
  } catch (const std::exception& e) {
    return refuse(r, kResultInvalidArgument, e.what());
  }
}

void publishReplayEnded(const paperCTP::ReplayPosition& position) {
  if (!hasStreamPublisher()) return;
  auto event = std::make_unique<StreamEvent>();
  std::memset(event.get(), 0, sizeof *event);
  event->header = 24;
  event->type = 4;
  event->code = kReplayEndedEvent;
  event->recordCount = 1;
  event->payloadLength = 64;
  // Three integers fill the first 12 bytes of the 64-byte payload; the rest stays zero from the
  // memset. Readers depend on this order.
  const int32_t record[3] = {position.sampleDayCount, position.replayDay, position.sampleDay};
  std::memcpy(event->payload, record, sizeof record);
  publishEvent(*event);
}

void installCsvReplayCommands() {
  setNodeCommandGroupHandler(NodeCommandGroup::CsvReplay, &handleCsvReplayCommand);
  paperCTP::QKPaperMdApi::setEndListener(&publishReplayEnded);
}
