/*
 * Exercises the editor's text model without a window: how text splits into lines, how positions
 * map to offsets, and how edits are recorded, merged, undone and redone. Most tests go through a
 * small wrapper that loads a text, then collects the line-change reports and types characters one
 * at a time as an editor would. Raw edits change lines and report them but leave the history
 * alone, while the recorded edits add steps that undo and redo walk through. Merging depends on
 * the order of calls, so the tests type, undo and move the caret in a deliberate sequence.
 */
#include "ui/codeedit/code_document.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using Report = std::tuple<int, int, int>;

// The callback captures this, so a Doc must stay where it was built; a copy or move would report
// into the old object.
struct Doc {
  QKCodeDocument doc;
  std::vector<Report> reports;

  // The limit is set before the text and the callback after it, so the initial load adds no report
  // and a test sees its own edits alone.
  explicit Doc(std::u16string_view text = u"", int limit = 512) {
    doc.maxLineLength = limit;
    doc.setText(text);
    doc.onLinesChanged = [this](int f, int r, int n) { reports.emplace_back(f, r, n); };
  }
  std::vector<std::u16string> lines() const {
    std::vector<std::u16string> out;
    for (int i = 0; i < doc.lineCount(); ++i) out.push_back(doc.line(i));
    return out;
  }
  // Passes the caret as the selection before the edit and moves it to the end the document gives
  // back, so consecutive characters touch and may merge. A failed ASSERT leaves this helper only,
  // not the calling test.
  void type(QKTextPos& caret, std::u16string_view text) {
    for (char16_t ch : text) {
      QKTextPos end;
      ASSERT_TRUE(doc.typeChar(caret, ch, {caret, caret}, &end));
      caret = end;
    }
  }
};

// For edits whose restored caret is of no interest to the test.
const QKSelection kNoSel{};

TEST(CodeDocument, SetTextSplitsEveryLineBreakKindAndJoinsWithLf) {
  Doc d;
  EXPECT_EQ(d.lines(), std::vector<std::u16string>{u""});
  QKCodeDocument doc;
  std::vector<Report> reports;
  doc.onLinesChanged = [&](int f, int r, int n) { reports.emplace_back(f, r, n); };
  // CR LF counts as one break and a lone CR as another. The final LF opens an empty fourth line,
  // and the report {0, 1, 4} shows that a new document already holds one line.
  doc.setText(u"a\r\nb\rc\n");
  ASSERT_EQ(doc.lineCount(), 4);
  EXPECT_EQ(doc.line(0), u"a");
  EXPECT_EQ(doc.line(1), u"b");
  EXPECT_EQ(doc.line(2), u"c");
  EXPECT_EQ(doc.line(3), u"");
  EXPECT_EQ(doc.getText(), u"a\nb\nc\n");
  EXPECT_EQ(reports, (std::vector<Report>{{0, 1, 4}}));
  doc.setText(u"");
  EXPECT_EQ(doc.lineCount(), 1);
  EXPECT_EQ(reports.back(), (Report{0, 4, 1}));
  // The run after c is LF, CR, CR LF: three breaks, so three LFs.
  EXPECT_EQ(normalizeNewlines(u"a\r\nb\rc\n\r\r\n"), u"a\nb\nc\n\n\n");
}

// Raw edits: the resulting lines, the position given back and the one line-change report.
TEST(CodeDocument, RawEditsReportExactlyTheChangedLines) {
  // For an insert, a is the position and b is unused; for an erase they are the two ends, in
  // either order, and end is not checked.
  struct Case {
    const char* name;
    std::u16string text;
    bool insert;
    QKTextPos a, b;
    std::u16string inserted;
    std::vector<std::u16string> lines;
    QKTextPos end;
    Report report;
  };
  const std::vector<Case> cases = {
      {"insert with a break", u"ab", true, {0, 1}, {}, u"x\ny", {u"ax", u"yb"}, {1, 1}, {0, 1, 2}},
      {"insert on one line", u"ab", true, {0, 1}, {}, u"xy", {u"axyb"}, {0, 3}, {0, 1, 1}},
      {"insert clamps the position", u"ab\ncd", true, {9, 99}, {}, u"!", {u"ab", u"cd!"}, {1, 3}, {1, 1, 1}},
      {"insert at a negative position", u"ab", true, {-3, -3}, {}, u"\n", {u"", u"ab"}, {1, 0}, {0, 1, 2}},
      {"erase across lines", u"ab\ncd\nef", false, {0, 1}, {2, 1}, {}, {u"af"}, {}, {0, 3, 1}},
      {"erase in reverse order", u"abcd", false, {0, 3}, {0, 1}, {}, {u"ad"}, {}, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d(c.text, 0);
    if (c.insert) {
      EXPECT_EQ(d.doc.insertRaw(c.a, c.inserted), c.end);
    } else {
      d.doc.eraseRaw(c.a, c.b);
    }
    EXPECT_EQ(d.lines(), c.lines);
    EXPECT_EQ(d.reports, std::vector<Report>{c.report});
    // Raw edits bypass the history, so there is nothing to undo after them.
    EXPECT_EQ(d.doc.stepCount(), 0);
  }
}

TEST(CodeDocument, RangesOffsetsAndPositionsAgree) {
  Doc d(u"ab\ncde\n\nf");
  EXPECT_EQ(d.doc.getRange({1, 1}, {0, 1}), u"b\nc");
  EXPECT_EQ(d.doc.getRange({0, 0}, {3, 1}), u"ab\ncde\n\nf");
  EXPECT_EQ(d.doc.getRange({1, 1}, {1, 1}), u"");
  EXPECT_EQ(d.doc.offsetOf({2, 0}), 7);
  EXPECT_EQ(d.doc.offsetOf({1, 50}), 6);
  // Going from offset to position and back has to give the same offset, also on the empty line and
  // at both ends.
  for (std::int64_t off = 0; off <= 9; ++off) {
    EXPECT_EQ(d.doc.offsetOf(d.doc.positionOfOffset(off)), off);
  }
  EXPECT_EQ(d.doc.positionOfOffset(1000), (QKTextPos{3, 1}));
}

TEST(CodeDocument, TypingMergesWordsAndEveryBlankIsAStepOfItsOwn) {
  Doc d;
  QKTextPos caret{0, 0};
  d.type(caret, u"abc de");
  EXPECT_EQ(d.doc.getText(), u"abc de");
  ASSERT_EQ(d.doc.stepCount(), 3);
  EXPECT_EQ(d.doc.step(0).text, u"abc");
  EXPECT_EQ(d.doc.step(1).text, u" ");
  EXPECT_EQ(d.doc.step(2).text, u"de");

  QKSelection sel;
  // Undo takes back "de" alone, as the blank before it is a separate step.
  ASSERT_TRUE(d.doc.undo(&sel));
  EXPECT_EQ(d.doc.getText(), u"abc ");
  EXPECT_EQ(sel.caret, (QKTextPos{0, 4}));
  ASSERT_TRUE(d.doc.redo(&sel));
  EXPECT_EQ(d.doc.getText(), u"abc de");
  EXPECT_EQ(sel.caret, (QKTextPos{0, 6}));

  // A caret moved by navigation starts a new step.
  d.doc.clearMergeTyping();
  caret = {0, 6};
  d.type(caret, u"f");
  EXPECT_EQ(d.doc.stepCount(), 4);
  // Typing somewhere other than after the last step does not merge either.
  caret = {0, 0};
  d.type(caret, u"g");
  EXPECT_EQ(d.doc.stepCount(), 5);
  EXPECT_EQ(d.doc.getText(), u"gabc def");
}

// Backspace works from right to left, so each erased character goes in front of the step's text:
// e, d, c are kept as "cde". Delete stays in place and appends, giving "bc".
TEST(CodeDocument, BackspaceAndDeleteMergeUntilALineBreak) {
  Doc d(u"ab\ncdef");
  QKTextPos pos{1, 3};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(d.doc.backspace(pos, {pos, pos}, &pos));
  EXPECT_EQ(pos, (QKTextPos{1, 0}));
  EXPECT_EQ(d.doc.stepCount(), 1);
  EXPECT_EQ(d.doc.step(0).text, u"cde");
  ASSERT_TRUE(d.doc.backspace(pos, {pos, pos}, &pos));  // the line break: a step of its own
  EXPECT_EQ(d.doc.getText(), u"abf");
  EXPECT_EQ(d.doc.stepCount(), 2);
  ASSERT_TRUE(d.doc.backspace(pos, {pos, pos}, &pos));  // after a break nothing merges
  EXPECT_EQ(d.doc.stepCount(), 3);

  QKSelection sel;
  ASSERT_TRUE(d.doc.undo(&sel));
  ASSERT_TRUE(d.doc.undo(&sel));
  // The third undo puts the caret back where the first backspace of the merged step began.
  ASSERT_TRUE(d.doc.undo(&sel));
  EXPECT_EQ(d.doc.getText(), u"ab\ncdef");
  EXPECT_EQ(sel.caret, (QKTextPos{1, 3}));

  Doc f(u"abcd\nx");
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(f.doc.deleteForward({0, 1}, {}));
  EXPECT_EQ(f.doc.getText(), u"ad\nx");
  ASSERT_EQ(f.doc.stepCount(), 1);
  EXPECT_EQ(f.doc.step(0).text, u"bc");
  ASSERT_TRUE(f.doc.deleteForward({0, 2}, {}));  // joins the lines
  EXPECT_EQ(f.doc.getText(), u"adx");
  ASSERT_TRUE(f.doc.undo(&sel));
  ASSERT_TRUE(f.doc.undo(&sel));
  EXPECT_EQ(f.doc.getText(), u"abcd\nx");
}

TEST(CodeDocument, EditsAtTheEdgesOfTheTextRefuseAndRecordNothing) {
  Doc d(u"ab\ncd");
  QKTextPos pos;
  EXPECT_FALSE(d.doc.backspace({0, 0}, kNoSel, &pos));
  EXPECT_FALSE(d.doc.deleteForward({1, 2}, kNoSel));
  EXPECT_FALSE(d.doc.deleteForward({7, 9}, kNoSel));  // clamped to the end
  QKSelection sel;
  EXPECT_FALSE(d.doc.undo(&sel));
  EXPECT_FALSE(d.doc.redo(&sel));
  // An edit that has nothing to do succeeds and still fills in the end position, but leaves no
  // step and no report. Success therefore does not mean that the text changed.
  EXPECT_TRUE(d.doc.insert({0, 1}, u"", kNoSel, &pos));
  EXPECT_EQ(pos, (QKTextPos{0, 1}));
  EXPECT_TRUE(d.doc.erase({1, 1}, {1, 1}, kNoSel));
  EXPECT_EQ(d.doc.stepCount(), 0);
  EXPECT_TRUE(d.reports.empty());
}

// Both lines are exactly at the limit, so one more character makes 513 and joining them makes
// 1024.
TEST(CodeDocument, LineLimitRefusesWithoutTouchingTextOrHistory) {
  const std::u16string full(512, u'x');
  struct Case {
    const char* name;
    int limit;
    bool allowed;
  };
  for (const Case& c : {Case{"limit 512", 512, false}, Case{"no limit", 0, true}}) {
    SCOPED_TRACE(c.name);
    Doc d(full + u"\n" + full, c.limit);
    QKTextPos end, pos;
    EXPECT_EQ(d.doc.typeChar({0, 3}, u'y', kNoSel, &end), c.allowed);
    EXPECT_EQ(d.doc.insert({0, 0}, u"ab", kNoSel, &end), c.allowed);
    EXPECT_EQ(d.doc.backspace({1, 0}, kNoSel, &pos), c.allowed);
    if (!c.allowed) {
      EXPECT_FALSE(d.doc.deleteForward({0, 512}, kNoSel));
      EXPECT_FALSE(d.doc.erase({0, 10}, {1, 9}, kNoSel));  // 10 + 503 characters
      // Swaps one character for two, again 513. The check has to come before the erasing half, or
      // a refused replace would already have lost a character.
      EXPECT_FALSE(d.doc.replace({0, 0}, {0, 1}, u"ab", kNoSel, &end));
      EXPECT_EQ(d.doc.getText(), full + u"\n" + full);
      EXPECT_EQ(d.doc.stepCount(), 0);
      EXPECT_TRUE(d.reports.empty());
    }
  }
  // A break inside the inserted text resets the count; erasing within one line is never refused.
  Doc d(u"abc", 4);
  QKTextPos end;
  // With a limit of 4 this leaves "abcd" and "efgh", each exactly full, though six characters were
  // inserted. The next insert would make "abcxy", five characters before its break.
  EXPECT_TRUE(d.doc.insert({0, 3}, u"d\nefgh", kNoSel, &end));
  EXPECT_FALSE(d.doc.insert({0, 3}, u"xy\n", kNoSel, &end));
  EXPECT_TRUE(d.doc.erase({1, 0}, {1, 2}, kNoSel));
  // Undo and redo never apply the limit.
  d.doc.maxLineLength = 1;
  // Both lines are now far over the limit of 1, yet redo has to bring them back; a refusal there
  // would leave the history out of step with the text.
  QKSelection sel;
  EXPECT_TRUE(d.doc.undo(&sel));
  EXPECT_TRUE(d.doc.undo(&sel));
  EXPECT_TRUE(d.doc.redo(&sel));
  EXPECT_EQ(d.doc.getText(), u"abcd\nefgh");
}

TEST(CodeDocument, ReplaceIsOneGroupCarryingTheFinalCaret) {
  Doc d(u"one two three");
  const QKSelection before{{0, 4}, {0, 7}};
  QKTextPos end;
  // The ends come in reverse order. The replace is stored as an erase step and an insert step
  // sharing a group, and both carry the final caret so that redo ends in the right place.
  ASSERT_TRUE(d.doc.replace({0, 7}, {0, 4}, u"2\n2", before, &end));
  EXPECT_EQ(d.doc.getText(), u"one 2\n2 three");
  EXPECT_EQ(end, (QKTextPos{1, 1}));
  ASSERT_EQ(d.doc.stepCount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(d.doc.step(i).groupId, 0);
    EXPECT_EQ(d.doc.step(i).selectionAfter, (QKSelection{end, end}));
  }
  QKSelection sel;
  ASSERT_TRUE(d.doc.undo(&sel));
  EXPECT_EQ(d.doc.getText(), u"one two three");
  EXPECT_EQ(sel, before);
  EXPECT_EQ(d.doc.undoCount(), 0);
  ASSERT_TRUE(d.doc.redo(&sel));
  EXPECT_EQ(d.doc.getText(), u"one 2\n2 three");
  EXPECT_EQ(sel, (QKSelection{end, end}));

  // An empty replace records nothing and leaves the earlier group's carets alone.
  ASSERT_TRUE(d.doc.replace({0, 0}, {0, 0}, u"", kNoSel, &end));
  EXPECT_EQ(d.doc.stepCount(), 2);
  EXPECT_EQ(d.doc.step(1).selectionAfter.caret, (QKTextPos{1, 1}));

  // Typing right after a replace never merges into its group.
  QKTextPos caret{1, 1};
  // The character directly follows the inserted text, so position alone would allow a merge; the
  // group prevents it.
  d.type(caret, u"x");
  EXPECT_EQ(d.doc.stepCount(), 3);
}

TEST(CodeDocument, OpenGroupsUndoAndRedoAsOne) {
  Doc d(u"a\nb\nc");
  d.doc.beginGroup();
  d.doc.beginGroup();  // nested groups share the outermost id
  for (int line = 0; line < 3; ++line) ASSERT_TRUE(d.doc.insert({line, 0}, u"\t", kNoSel, nullptr));
  d.doc.endGroup();
  d.doc.endGroup();
  d.doc.endGroup();  // an extra close is ignored
  EXPECT_EQ(d.doc.getText(), u"\ta\n\tb\n\tc");
  QKTextPos caret{2, 2};
  d.type(caret, u"z");  // after the group: a step of its own
  // A groupId of 0 means the step stands alone.
  EXPECT_EQ(d.doc.step(3).groupId, 0);
  QKSelection sel;
  ASSERT_TRUE(d.doc.undo(&sel));
  // The first undo removes "z", the second all three tabs.
  ASSERT_TRUE(d.doc.undo(&sel));
  EXPECT_EQ(d.doc.getText(), u"a\nb\nc");
  EXPECT_EQ(d.doc.undoCount(), 0);
  ASSERT_TRUE(d.doc.redo(&sel));
  EXPECT_EQ(d.doc.getText(), u"\ta\n\tb\n\tc");
  // The count is in steps, not groups: one redo brought back three.
  EXPECT_EQ(d.doc.undoCount(), 3);
}

TEST(CodeDocument, NewEditAfterUndoDropsTheRedoTail) {
  Doc d;
  QKTextPos caret{0, 0};
  d.type(caret, u"ab cd");
  QKSelection sel;
  ASSERT_TRUE(d.doc.undo(&sel));
  ASSERT_TRUE(d.doc.undo(&sel));
  EXPECT_EQ(d.doc.undoCount(), 1);
  // Two undos leave "ab" with the caret at its end. The typed "x" touches "ab" but starts a step
  // of its own, and the undone blank and "cd" are gone.
  caret = sel.caret;
  d.type(caret, u"x");
  EXPECT_EQ(d.doc.stepCount(), 2);
  EXPECT_FALSE(d.doc.redo(&sel));
  EXPECT_EQ(d.doc.getText(), u"abx");
}

TEST(CodeDocument, HistoryKeepsTheLatestThousandSteps) {
  // No line limit here, as 1001 blanks on one line would pass the default of 512.
  Doc d(u"", 0);
  QKTextPos caret{0, 0};
  for (int i = 0; i < 1001; ++i) d.type(caret, u" ");  // blanks never merge
  EXPECT_EQ(d.doc.stepCount(), 1000);
  EXPECT_EQ(d.doc.undoCount(), 1000);
  QKSelection sel;
  int undone = 0;
  while (d.doc.undo(&sel)) ++undone;
  EXPECT_EQ(undone, 1000);
  // The first blank's step was dropped, so that blank can no longer be undone and stays in the
  // text.
  EXPECT_EQ(d.doc.getText(), u" ");

  // The oldest group goes as a whole.
  Doc g(u"", 0);
  g.doc.beginGroup();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(g.doc.insert({0, 0}, u"g", kNoSel, nullptr));
  g.doc.endGroup();
  caret = {0, 3};
  // Three grouped steps and 998 blanks make 1001, one too many. Dropping a single step would split
  // the group and undo would then take back only part of it, so all three go and 998 remain.
  for (int i = 0; i < 998; ++i) g.type(caret, u" ");
  EXPECT_EQ(g.doc.stepCount(), 998);
  EXPECT_EQ(g.doc.step(0).groupId, 0);
}

TEST(CodeDocument, SetTextClearsTheHistory) {
  Doc d;
  QKTextPos caret{0, 0};
  d.type(caret, u"abc");
  d.doc.setText(u"new");
  EXPECT_EQ(d.doc.stepCount(), 0);
  QKSelection sel;
  EXPECT_FALSE(d.doc.undo(&sel));
  caret = {0, 3};
  // Without that reset the character could be merged into a step that no longer exists.
  d.type(caret, u"x");  // the merge flag was cleared: a fresh step
  EXPECT_EQ(d.doc.stepCount(), 1);
  EXPECT_EQ(d.doc.step(0).position, (QKTextPos{0, 3}));
}

}  // namespace
