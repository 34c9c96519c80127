/*
 * Recognises the two command-line modes in the argument list and runs the formula self-test. The
 * test takes its check runners from the shell services, calls each with fixed formulas or lengths
 * and several start values, and treats an empty answer as a pass and other text as the reason of a
 * failure. A small log object counts the outcomes and writes the lines, and its failure count
 * becomes the return value.
 */
#include "app/command_line_modes.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/shell_services.h"

namespace {

constexpr const char* kSelfTestSwitch = "--formula-selftest";
constexpr std::size_t kSelfTestSwitchChars = 18;
constexpr const char* kDefaultSelfTestLog = "formula_selftest.log";
constexpr int kSelfTestBars = 300;  // the bars of the test series

struct SelfTestLog {
  std::FILE* file = nullptr;
  int pass = 0;
  int fail = 0;

  // A line longer than 1023 bytes is cut. The flush after each line keeps what was written so far
  // should a later check bring the process down. The format attribute counts the implicit object
  // as argument 1, hence 2 and 3.
  void line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char buf[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (file == nullptr) return;  // a log that could not be opened drops its lines
    std::fputs(buf, file);
    std::fputc('\n', file);
    std::fflush(file);
  }
  // An empty reason is a pass.
  void check(const std::string& reason, const char* name) {
    if (reason.empty()) {
      ++pass;
      line("  [PASS] %s", name);
    } else {
      ++fail;
      line("  [FAIL] %s : %s", name, reason.c_str());
    }
  }
};

constexpr const char* kNotInBuild = "not in this build";

struct SelfTestFormula {
  const char* name;
  const char* source;
};
constexpr SelfTestFormula kFormulas[] = {
    {"ma_sanity", "MA5:MA(C,5);\nMA10:MA(C,10);"},
    {"xtrend", "xt:XTREND(2,3,1);\nxht:XTREND(2,3,2);"},
    {"phismooth", "ps0:PHISMOOTH(C,1);\nps2:PHISMOOTH(C,3);"},
};

}  // namespace

bool hasSelfUpdateSwitch(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i] == "--update") return true;
  return false;
}

std::optional<std::string> formulaSelfTestLogPath(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.compare(0, kSelfTestSwitchChars, kSelfTestSwitch) != 0) continue;
    // Text must follow the "=": "--formula-selftest=a.log" gives "a.log", while
    // "--formula-selftest=" has just 19 characters and falls through to the default.
    if (a.size() > kSelfTestSwitchChars + 1 && a[kSelfTestSwitchChars] == '=') return a.substr(kSelfTestSwitchChars + 1);
    const char* fromEnv = std::getenv("KESTRUNE_FORMULA_SELFTEST_LOG");
    // A variable that is set but empty counts as unset.
    return std::string(fromEnv && *fromEnv ? fromEnv : kDefaultSelfTestLog);
  }
  return std::nullopt;
}

int runFormulaSelfTest(const std::string& logPath) {
  SelfTestLog log;
  log.file = std::fopen(logPath.c_str(), "w");
  if (log.file == nullptr)
    std::fprintf(stderr, "kestrune: the formula self-test log %s cannot be opened\n", logPath.c_str());
  // One copy serves the whole run, so every check sees the same set of runners. There are 3
  // formulas x 2 starts x 2 methods plus 3 core cases, 15 checks in all; with no runner installed
  // all 15 fail.
  const ShellServices services = shellServices();
  char name[160];
  log.line("==== 主工程公式高级算子 逐位一致自检 ====");
  log.line("\n-- 全量 vs 逐bar增量重放(append) --");
  for (const SelfTestFormula& f : kFormulas)
    for (int start : {60, 150}) {
      log.line("[full/inc] %s : %s (start=%d)", f.name, f.source, start);
      std::snprintf(name, sizeof name, "full-vs-inc %s", f.name);
      log.check(services.fullVsIncrementalSelfTest ? services.fullVsIncrementalSelfTest(f.name, f.source, start)
                                                   : kNotInBuild,
                name);
    }
  log.line("\n-- 全量 vs (改尾格×3→收盘→追加) --");
  for (const SelfTestFormula& f : kFormulas)
    for (int start : {60, 150}) {
      log.line("[tick+app] %s : %s (start=%d)", f.name, f.source, start);
      std::snprintf(name, sizeof name, "tick+append %s", f.name);
      log.check(services.tickAppendSelfTest ? services.tickAppendSelfTest(f.name, f.source, start) : kNotInBuild, name);
    }
  log.line("\n-- TrendLineBreakCore 全量 vs 逐bar增量重放 --");
  const int tlb[][2] = {{14, 60}, {14, 150}, {7, 80}};
  for (const auto& t : tlb) {
    log.line("[tlb-core] length=%d N=%d start=%d", t[0], kSelfTestBars, t[1]);
    log.check(services.trendLineBreakSelfTest ? services.trendLineBreakSelfTest(t[0], t[1]) : kNotInBuild, "tlb-core");
  }
  log.line("\n==== 结果: PASS=%d  FAIL=%d ====", log.pass, log.fail);
  // Without a file the counts are dropped, so -1 does not tell whether the checks passed.
  if (log.file == nullptr) return -1;
  std::fclose(log.file);
  return log.fail;
}
