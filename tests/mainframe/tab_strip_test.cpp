// Placement of the workspace tabs in the strip, title cutting and the insertion index of a drag.

#include <gtest/gtest.h>

#include "mainframe/workspace_tab_bar.h"

namespace {

using platform::ui::RECT;

std::string dump(const TabStripLayout& l) {
  std::string out;
  for (const TabRect& t : l.tabs) out += std::to_string(t.index) + "@" + std::to_string(t.tab.left) + " ";
  out += l.listButton.right > l.listButton.left ? ">>@" + std::to_string(l.listButton.left) + " " : "";
  out += l.addButton.right > l.addButton.left ? "+@" + std::to_string(l.addButton.left) : "";
  return out;
}

TEST(TabStrip, TabsFitOrTheWindowSlidesToTheCurrentOne) {
  const RECT strip{100, 0, 400, 36};  // 300 wide: room 300 − 22 − 3 = 275 at scale 1
  struct Case {
    std::vector<int> widths;
    int current;
    std::string expected;
  } cases[] = {
      // All fit: no ">>", the last tab needs no room for it.
      {{80, 80, 80}, 0, "0@100 1@183 2@266 +@349"},
      // The fourth does not fit: ">>" follows the tabs that do.
      {{80, 80, 80, 80}, 1, "0@100 1@183 2@266 >>@349 +@374"},
      // The current one is the last: the window slides right until it is inside.
      {{80, 80, 80, 80}, 3, "1@100 2@183 3@266 >>@349 +@374"},
      // Not even the current tab alone fits: no tab at all.
      {{80, 400}, 1, ">>@100 +@125"},
      {{}, -1, "+@100"},
  };
  for (const Case& c : cases) {
    std::vector<int> indexes;
    for (std::size_t i = 0; i < c.widths.size(); ++i) indexes.push_back(static_cast<int>(i));
    EXPECT_EQ(dump(layoutTabStrip(strip, indexes, c.widths, c.current, 1.0f)), c.expected);
  }
  // A strip no wider than round(40 s) lays out nothing.
  EXPECT_EQ(dump(layoutTabStrip(RECT{0, 0, 40, 36}, {0}, {10}, 0, 1.0f)), "");
  // The close box sits at the tab's right, inset, vertically centred.
  const TabStripLayout l = layoutTabStrip(strip, {0}, {80}, 0, 1.0f);
  EXPECT_EQ(l.tabs[0].closeBox.left, 100 + 80 - 12 - 10);
  EXPECT_EQ(l.tabs[0].closeBox.top, (36 + 4 - 12) / 2);
}

TEST(TabStrip, TitlesAreCutAtCharacterBoundaries) {
  const auto byteWidth = [](const std::string& s) { return static_cast<int>(s.size()) * 5; };
  EXPECT_EQ(fitTitle("short", 100, byteWidth), "short");
  // "\xB9\xA4\xD7\xF7\xC7\xF8" is three two-byte characters (30 px): with 25 or 29 px one of them and
  // "..." fit, never a half character.
  EXPECT_EQ(fitTitle("\xB9\xA4\xD7\xF7\xC7\xF8", 30, byteWidth), "\xB9\xA4\xD7\xF7\xC7\xF8");
  EXPECT_EQ(fitTitle("\xB9\xA4\xD7\xF7\xC7\xF8", 29, byteWidth), "\xB9\xA4...");
  EXPECT_EQ(fitTitle("\xB9\xA4\xD7\xF7\xC7\xF8", 25, byteWidth), "\xB9\xA4...");
  EXPECT_EQ(fitTitle("abcdefghij", 30, byteWidth), "abc...");
  EXPECT_EQ(fitTitle("\xB9\xA4\xD7\xF7", 10, byteWidth), "...");
  EXPECT_EQ(fitTitle("abcdefghij", 0, byteWidth), "abcdefghij");  // no room: left as it is
}

}  // namespace
