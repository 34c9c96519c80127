/*
 * Logs each startup problem and hands it on as a notice, or holds it until a sink is installed.
 * Installing a sink drains the held problems, grouped by file. Sinks are called outside g_mutex,
 * so a sink may itself report a problem without deadlock.
 */
#include "core/startup_problems.h"

#include <mutex>
#include <utility>

#include "core/backend_total_log.h"

namespace {

struct HeldProblem {
  std::string file;
  std::string text;
};

std::mutex g_mutex;
std::vector<HeldProblem> g_held;  // at most kHeldStartupProblems, guarded by g_mutex
int g_beyond = 0;                 // problems not held once the list was full
StartupProblemSink g_sink;        // guarded by g_mutex

// One notice per file, in the order the files were first reported; the count of problems not held
// closes the last one.
std::vector<std::string> noticesOf(const std::vector<HeldProblem>& held, int beyond) {
  std::vector<std::string> files;
  for (const HeldProblem& p : held) {
    bool known = false;
    for (const std::string& f : files) known = known || f == p.file;
    if (!known) files.push_back(p.file);
  }
  std::vector<std::string> notices;
  for (const std::string& f : files) {
    std::vector<std::string> texts;
    for (const HeldProblem& p : held)
      if (p.file == f) texts.push_back(p.text);
    notices.push_back(startupProblemNotice(f, texts));
  }
  // The count covers problems of whatever file, so it may close the notice of a file it does not
  // concern.
  if (beyond > 0 && !notices.empty()) notices.back() += "; 另有 " + std::to_string(beyond) + " 条问题见日志";
  return notices;
}

}  // namespace

std::string startupProblemNotice(const std::string& file, const std::vector<std::string>& texts) {
  std::string notice = "文件问题 " + file + ": ";
  for (std::size_t i = 0; i < texts.size(); ++i) notice += (i == 0 ? "" : "; ") + texts[i];
  return notice;
}

void reportStartupProblem(const char* file, const char* text) {
  if (text == nullptr || *text == '\0') return;
  const std::string name = file != nullptr ? file : "";
  const std::string line = "[启动问题] " + startupProblemNotice(name, {text});
  writeBackendTotalLog("-", 0, 0, 0, total_log_level::Warning, line.c_str());
  // Copied under the lock and called after it, so a sink replaced meanwhile can still receive this
  // notice.
  StartupProblemSink sink;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_sink) {
      if (static_cast<int>(g_held.size()) < kHeldStartupProblems)
        g_held.push_back({name, text});
      else
        ++g_beyond;
      return;
    }
    sink = g_sink;
  }
  sink(startupProblemNotice(name, {text}));
}

void installStartupProblemSink(StartupProblemSink sink) {
  std::vector<HeldProblem> held;
  int beyond = 0;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sink = sink;
    // An empty sink uninstalls the current one; held problems stay, and new ones are held again.
    if (!sink) return;
    // Taking the list and count under the lock delivers each held problem to one sink only.
    held.swap(g_held);
    beyond = std::exchange(g_beyond, 0);
  }
  for (const std::string& notice : noticesOf(held, beyond)) sink(notice);
}

// Reads without draining, so a sink installed later still receives these problems.
std::vector<std::string> heldStartupProblemNotices() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return noticesOf(g_held, g_beyond);
}

void resetStartupProblemsForTest() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_held.clear();
  g_beyond = 0;
  g_sink = nullptr;
}
