// The workspace title rule and the titles the frame makes for new and cloned workspaces.

#include <gtest/gtest.h>

#include "mainframe/workspace_names.h"

namespace {

struct NameCase {
  std::u16string title;
  int skip;
  bool valid;
  std::u16string error;
};

TEST(WorkspaceNames, TitlesAreCheckedInOrder) {
  const std::vector<std::u16string> titles = {u"工作区1", u"Alpha"};
  const NameCase cases[] = {
      {u"", -1, false, u"名字不能为空"},
      {u"1234567890123456", -1, true, u""},
      {u"12345678901234567", -1, false, u"名字最多 16 个字符"},
      {u"a/b", -1, false, u"名字不能含 \\ / : * ? \" < > |"},
      {u"a|b", -1, false, u"名字不能含 \\ / : * ? \" < > |"},
      {u"ALPHA", -1, false, u"已有同名工作区"},
      {u"ALPHA", 1, true, u""},  // its own title in another case
      {u"alpha", 0, false, u"已有同名工作区"},
      {u"图表 区", -1, true, u""},
  };
  for (const NameCase& c : cases) {
    std::u16string error;
    EXPECT_EQ(validateWorkspaceName(c.title, c.skip, titles, &error), c.valid) << c.title.size();
    EXPECT_EQ(error, c.error);
  }
}

TEST(WorkspaceNames, NewTitlesSkipTakenNumbers) {
  EXPECT_EQ(newWorkspaceTitle({u"工作区1"}), u"工作区2");
  EXPECT_EQ(newWorkspaceTitle({u"工作区1", u"工作区3"}), u"工作区4");
  EXPECT_EQ(newWorkspaceTitle({}), u"工作区1");
}

TEST(WorkspaceNames, CloneTitlesKeepTheRule) {
  EXPECT_EQ(cloneWorkspaceTitle(u"图表", {u"图表"}), u"图表-副本");
  EXPECT_EQ(cloneWorkspaceTitle(u"图表", {u"图表", u"图表-副本"}), u"图表-副本2");
  // A long source is shortened so that the whole stays at 16 characters.
  const std::u16string longTitle = u"ABCDEFGHIJKLMNOP";
  EXPECT_EQ(cloneWorkspaceTitle(longTitle, {longTitle}), u"ABCDEFGHIJKLM-副本");
  EXPECT_EQ(cloneWorkspaceTitle(longTitle, {longTitle, u"ABCDEFGHIJKLM-副本"}), u"ABCDEFGHIJKL-副本2");
  // Every candidate taken: no title rather than a duplicate.
  std::vector<std::u16string> taken = {u"X", u"X-副本"};
  for (int i = 2; i <= 99; ++i) {
    std::u16string n;
    for (char c : std::to_string(i)) n.push_back(static_cast<char16_t>(c));
    taken.push_back(u"X-副本" + n);
  }
  EXPECT_FALSE(cloneWorkspaceTitle(u"X", taken).has_value());
  taken.pop_back();
  EXPECT_EQ(cloneWorkspaceTitle(u"X", taken), u"X-副本99");
}

}  // namespace
