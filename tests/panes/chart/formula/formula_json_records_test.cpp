// The JSON form of formulas: a formula stored through the real back end on the paper CTP (812) and
// read back (811) gives the JSON of the front end's copy, a Chinese name included; the front end's
// copy keeps a long GBK source whole, so a source beyond the wire's 4,095 bytes no longer matches.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "backend/backend_bootstrap.h"
#include "backend/favorite_commands.h"
#include "loopback_proxy.h"
#include "panes/chart/formula/formula_json_records.h"
#include "platform/os/code_page.h"
#include "proxy_test_support.h"
#include "transport/paper_loopback_boot.h"
#include "transport/proxy/client_proxy.h"
#include "transport/transport_factory.h"

namespace {

using platform::os::gbkToUtf8;
using platform::os::utf8ToGbk;

constexpr const char* kUser = "json_records_user";

// The wire record of a front-end formula (texts converted to UTF-8, cut to the wire widths).
QKIndicator wireOf(const ZRFormula& f) {
  QKIndicator w{};
  std::snprintf(w.userId, sizeof w.userId, "%s", kUser);
  std::snprintf(w.name, sizeof w.name, "%s", gbkToUtf8(f.name).c_str());
  std::snprintf(w.content, sizeof w.content, "%s", gbkToUtf8(f.content()).c_str());
  std::snprintf(w.paramContent, sizeof w.paramContent, "%s", gbkToUtf8(f.paramContent()).c_str());
  w.indicatorType = f.indicator_type;
  w.isPrimary = f.is_primary;
  w.isSystem = f.is_system;
  return w;
}

TEST(FormulaJsonRecords, TheFrontEndsCopyKeepsALongGbkSourceWhole) {
  std::string source;
  while (source.size() < 8000) source += utf8ToGbk("均线:MA(C,5);");
  source.resize(8000);
  ZRFormula f(utf8ToGbk("长公式").c_str(), source.c_str(), "[]");
  const Json::Value json = formulaRecordToJson(f);
  EXPECT_EQ(json["content"].asString(), gbkToUtf8(source));
  EXPECT_EQ(json["name"].asString(), "长公式");
  EXPECT_EQ(json.getMemberNames(), (std::vector<std::string>{"content", "name", "params", "primary", "system", "type"}));
}

TEST(FormulaJsonRecords, AFormulaReadBackFromThePaperBackEndMatchesTheFrontEndsCopy) {
  transport_test::PaperLoopbackBoot paper;
  ASSERT_NO_FATAL_FAILURE(paper.boot());
  proxy_test::QueuePoster ui;
  auto proxy = proxy_test::installLoopbackProxy(29871, 29872);
  ASSERT_TRUE(proxy) << "the loopback clients connected";
  std::string longSource;
  while (longSource.size() < 5000) longSource += "X:=C+1;";
  struct Case {
    const char* nameUtf8;
    std::string source;
    bool same;
  } cases[] = {
      {"MAX", "X:C;", true},
      {"均线交叉", utf8ToGbk("上穿:CROSS(C,MA(C,5));"), true},
      {"超长", longSource, false},  // over the wire's 4,095 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nameUtf8);
    ZRFormula f(utf8ToGbk(c.nameUtf8).c_str(), c.source.c_str(), "[{\"name\":\"N\",\"value\":5}]");
    f.indicator_type = 1;
    f.is_primary = 1;
    std::string message;
    ASSERT_EQ(proxy->saveIndicator(wireOf(f), &message), 0) << message;
    QKIndicator back{};
    ASSERT_EQ(proxy->getIndicator(kUser, c.nameUtf8, back), 0);
    EXPECT_EQ(formulaDraftToJson(back) == formulaRecordToJson(f), c.same)
        << formulaDraftToJson(back).toStyledString() << formulaRecordToJson(f).toStyledString();
  }
  backendShutdown();
  TransportFactory::shutdownLoopback();
  proxy_test::uninstallLoopbackProxy();
  proxy_test::QueuePoster::discard(ui.drain());
  proxy.reset();
}

}  // namespace
