// The front end's JSON files: reading anything into an object, atomic writes that never damage the
// target, the workspace-key rule and the pane-state envelope that keeps a file from being misapplied.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/json_files.h"
#include "backend/backend_test_dirs.h"

namespace {

TEST(JsonFiles, ReadGivesTheTopLevelObjectOrAnEmptyOne) {
  TestDir dir;
  const struct {
    const char* text;
    bool isObjectWithA;
  } cases[] = {
      {"{\"a\": 1}", true},
      {"// comment\n{\"a\": 1 /* inline */}", true},
      {"[1, 2, 3]", false},
      {"42", false},
      {"{\"a\": ", false},
      {"", false},
  };
  for (const auto& c : cases) {
    dir.write("f.json", c.text);
    const Json::Value v = readJsonFile(dir.path() / "f.json");
    ASSERT_TRUE(v.isObject()) << c.text;
    EXPECT_EQ(v.isMember("a"), c.isObjectWithA) << c.text;
  }
  EXPECT_TRUE(readJsonFile(dir.path() / "missing.json").isObject());
  EXPECT_TRUE(readJsonFile(dir.path() / "missing.json").empty());
}

TEST(JsonFiles, AtomicWriteMakesFoldersEscapesNonAsciiAndFailsWithoutDamage) {
  TestDir dir;
  Json::Value doc;
  doc["name"] = "合约";
  ASSERT_TRUE(writeJsonFileAtomic(dir.path() / "a" / "b" / "f.json", doc));
  const std::string text = dir.read("a/b/f.json");
  EXPECT_NE(text.find("\\u5408\\u7ea6"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  \"name\""), std::string::npos) << "two-space indentation: " << text;
  EXPECT_EQ(readJsonFile(dir.path() / "a" / "b" / "f.json")["name"].asString(), "合约");

  // A folder that cannot be made (a file stands where it would go): false, and no file anywhere.
  dir.write("blocker", "keep");
  EXPECT_FALSE(writeJsonFileAtomic(dir.path() / "blocker" / "f.json", doc));
  EXPECT_EQ(dir.read("blocker"), "keep");
  EXPECT_FALSE(writeJsonFileAtomic("f.json", doc)) << "a path without a folder part";
  // Nothing but the target is left beside it.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / "a" / "b")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(JsonFiles, WorkspaceKeysAndPaneStatePaths) {
  const struct {
    std::string key;
    bool valid;
  } keys[] = {{"default", true}, {"A-z_09", true},         {"", false},           {"has space", false},
              {"点", false},     {std::string(96, 'k'), true}, {std::string(97, 'k'), false}, {"a/b", false},
              {"..", false}};
  for (const auto& k : keys) EXPECT_EQ(isValidWorkspaceKey(k.key), k.valid) << k.key;
  EXPECT_EQ(paneStateFilePath("/r", "ws1", 7), std::filesystem::path("/r/data/window/ws1/window_7.json"));
  EXPECT_TRUE(paneStateFilePath("/r", "ws 1", 7).empty());
  EXPECT_TRUE(paneStateFilePath("/r", "ws1", 0).empty());
  EXPECT_EQ(paneStateFilePath("/r", "w", 4294967295u).filename(), "window_4294967295.json");
}

TEST(JsonFiles, PaneStateFilesCarryTheirEnvelopeAndForeignFilesAreIgnored) {
  TestDir dir;
  Json::Value doc;
  doc["binding"] = "rb2410";
  EXPECT_FALSE(writePaneStateFile(dir.path(), "ws", 3, 0, doc));
  EXPECT_FALSE(writePaneStateFile(dir.path(), "ws", 3, 1, doc));
  EXPECT_FALSE(writePaneStateFile(dir.path(), "ws", 0, 12, doc));
  EXPECT_FALSE(writePaneStateFile(dir.path(), "w s", 3, 12, doc));
  EXPECT_FALSE(writePaneStateFile(dir.path(), "ws", 3, 12, Json::Value(Json::arrayValue)));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "data"));

  ASSERT_TRUE(writePaneStateFile(dir.path(), "ws", 3, 12, doc));
  const Json::Value back = readPaneStateFile(dir.path(), "ws", 3, 12);
  EXPECT_EQ(back["binding"].asString(), "rb2410");
  EXPECT_EQ(back["version"].asInt(), 1);
  EXPECT_EQ(back["paneId"].asUInt(), 3u);
  EXPECT_TRUE(readPaneStateFile(dir.path(), "ws", 3, 13).empty()) << "another pane type";
  EXPECT_TRUE(readPaneStateFile(dir.path(), "other", 3, 12).empty()) << "another workspace";
  EXPECT_TRUE(readPaneStateFile(dir.path(), "ws", 0, 12).empty());

  // Envelopes that name this pane wrongly.
  const char* forged[] = {
      R"({"version": 1, "workspaceKey": "ws", "paneId": -3, "paneType": 12})",
      R"({"version": 1, "workspaceKey": "ws", "paneId": "3", "paneType": 12})",
      R"({"version": 1, "workspaceKey": "ws", "paneId": 3.5, "paneType": 12})",
      R"({"version": 2, "workspaceKey": "ws", "paneId": 3, "paneType": 12})",
      R"({"workspaceKey": "ws", "paneId": 3, "paneType": 12})",
      R"([{"version": 1, "workspaceKey": "ws", "paneId": 3, "paneType": 12}])",
  };
  for (const char* text : forged) {
    dir.write("data/window/ws/window_3.json", text);
    EXPECT_TRUE(readPaneStateFile(dir.path(), "ws", 3, 12).empty()) << text;
  }
}

}  // namespace
