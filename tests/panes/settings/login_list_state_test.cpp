// The login list's state file: a file that is missing, corrupt or of another version reads as empty
// (the table keeps its initial widths) and is rewritten as version 1 at the next resize; the widths of
// columns a new document does not name stay in the file; a document that is no widths document
// changes nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <json/reader.h>

#include "app/json_files.h"
#include "panes/settings/login/login_list_state.h"
#include "platform/os/os_test_dir.h"

namespace {

Json::Value parse(const std::string& text) {
  Json::Value v;
  Json::Reader().parse(text, v);
  return v;
}

Json::Value widths(const std::string& pairs) {
  return parse(R"({"version":1,"schema":"columns-v1","widths":{)" + pairs + "}}");
}

TEST(LoginListState, LoginListUnusableFilesGiveInitialWidthsAndAreRewrittenAsVersionOne) {
  const struct {
    const char* name;
    const char* content;  // null: no file
  } cases[] = {
      {"missing", nullptr},
      {"corrupt", R"({"version":1,"tables":{"accounts":)"},
      {"version 2", R"({"version":2,"tables":{"accounts":{"version":1,"schema":"columns-v1","widths":{"login":77}}}})"},
      {"version text", R"({"version":"1","tables":{"accounts":{"version":1,"schema":"columns-v1","widths":{"login":77}}}})"},
      {"an array", R"([1,2])"},
  };
  for (const auto& c : cases) {
    OsTestDir dir;
    const std::filesystem::path file = LoginListState::pathUnder(dir.path());
    if (c.content != nullptr) {
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file) << c.content;
    }
    LoginListState state(file);
    EXPECT_TRUE(state.accountWidths().isNull()) << c.name;

    state.saveAccountWidths(widths(R"("status":55)"));
    const Json::Value written = readJsonFile(file);
    EXPECT_EQ(written["version"].asInt(), 1) << c.name;
    EXPECT_EQ(written["tables"]["accounts"]["widths"]["status"].asInt(), 55) << c.name;
    EXPECT_FALSE(written["tables"]["accounts"]["widths"].isMember("login")) << c.name << ": nothing of the ignored file survives";
  }
}

TEST(LoginListState, LoginListNewWidthsMergeOverTheStoredOnes) {
  OsTestDir dir;
  const std::filesystem::path file = LoginListState::pathUnder(dir.path());
  ASSERT_TRUE(writeJsonFileAtomic(file, parse(R"({"version":1,"tables":{"accounts":)" +
                                              widths(R"("login":60,"status":55)").toStyledString() + "}}")));
  LoginListState state(file);
  EXPECT_EQ(state.accountWidths()["widths"]["login"].asInt(), 60);

  state.saveAccountWidths(widths(R"("login":70,"edit":45)"));
  state.saveAccountWidths(parse(R"({"version":1,"schema":"columns-v2","widths":{"login":1}})"));
  state.saveAccountWidths(parse(R"({"widths":{"login":2}})"));

  const Json::Value stored = LoginListState(file).accountWidths()["widths"];
  EXPECT_EQ(stored["login"].asInt(), 70);
  EXPECT_EQ(stored["status"].asInt(), 55) << "a column the new document does not name keeps its width";
  EXPECT_EQ(stored["edit"].asInt(), 45);
}

}  // namespace
