// The CSV mapping pane: the sample lines split into fields, the status line of a mapping in the order
// the checks come, the conflict test against a fresh list; offscreen with the real back end on the
// paper CTP: the sample day previewed with the built-in profile at scales 1.0 and 1.5, a profile
// saved, applied and deleted in the back end's table, refusals that save nothing, a profile changed
// behind the pane's back that is not overwritten, and a second open for the same file.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "platform/ui/input.h"
#include "paper_front_end.h"
#include "panes/settings/accounts/change_password_pane.h"
#include "panes/settings/replay/csv_mapping_model.h"
#include "panes/settings/replay/csv_mapping_pane.h"
#include "paperctp/csv_profile.h"
#include "settings_ui_fixture.h"
#include "ui/controls/popups/property_grid_wnd.h"
#include "ui/controls/widgets/round_button.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/workspace.h"

namespace {

using namespace settings_ui_test;
using panes::settings::CDockingPaperCtpCsvMappingWnd;
using paperCTP::CsvMapping;

// The first four tests call the splitting, checking and conflict functions directly on values
// built in memory. The fixture tests after them boot a front end, make the pane in a host window,
// drive it by grid rows and button clicks, and compare what the pane shows with what
// csvProfileStore() holds. Their confirm callbacks return false, which keeps the pane open for
// further checks. A mapping counts file columns from 0 and marks an unmapped field with -1,
// whereas a field row of the grid counts its choices from 1, so choice 6 means column 5.
CsvMapping requiredMapped() {
  CsvMapping m = panes::settings::newCsvMapping();
  // Field i reads column i, so the six required fields need a file of at least six columns. The
  // optional fields stay as newCsvMapping() left them, which the tests below expect to be -1.
  for (int i = 0; i < paperCTP::kCsvRequiredFields; ++i) m.columns[i] = i;
  return m;
}

panes::settings::CsvPreviewLines previewOf(std::vector<std::string> lines, bool truncated = false) {
  panes::settings::CsvPreviewLines p;
  // The count has to be read before the next statement moves the vector away.
  p.lineCount = static_cast<int>(lines.size());
  p.lines = std::move(lines);
  p.truncated = truncated;
  return p;
}

TEST(CsvMappingPaneSamples, LinesSplitAtTheDelimiterIntoAtMost128FieldsAndTheLongestLineCounts) {
  // Each of the 130 numbers is followed by a comma, so the line has 131 fields with the empty last
  // one, enough to reach the limit of 128.
  const std::string wide = [] {
    std::string s;
    for (int i = 0; i < 130; ++i) s += std::to_string(i) + ",";
    return s;
  }();
  // A delimiter at the end opens one more empty field, so "a;b;" gives 3, and an empty line still
  // gives 1. The column count is the maximum over the sampled lines only: in the six-line case the
  // line with 8 fields comes sixth, is not sampled, and the count stays 6.
  struct Case {
    std::vector<std::string> lines;
    char delimiter;
    std::vector<std::size_t> sizes;
    int columns;
  } cases[] = {
      {{"a,b,c", "a,b", "a,b,c,d,e"}, ',', {3, 2, 5}, 5},
      {{"a\tb", "a,b,c"}, '\t', {2, 1}, 2},
      {{"a;b;", ""}, ';', {3, 1}, 3},
      {{"1,2,3,4,5,6", "1", "1", "1", "1", "1,2,3,4,5,6,7,8"}, ',', {6, 1, 1, 1, 1}, 6},  // only five lines
      {{wide}, ',', {128}, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    const auto samples = panes::settings::splitCsvSamples(c.lines, c.delimiter);
    std::vector<std::size_t> sizes;
    for (const auto& s : samples) sizes.push_back(s.size());
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_EQ(panes::settings::csvSampleColumnCount(samples), c.columns);
  }
  // Two delimiters in a row keep an empty field between them; dropping it would shift the later
  // columns to wrong numbers.
  EXPECT_EQ(panes::settings::splitCsvSamples({"x,,y"}, ',').front(), (std::vector<std::string>{"x", "", "y"}));
}

TEST(CsvMappingPaneCheck, TheFirstApplyingStatusWinsAndOnlyAllChecksPassedMakeItSavable) {
  const CsvMapping base = requiredMapped();
  CsvMapping beyond = base;
  beyond.columns[2] = 6;  // a stored profile mapping LastPrice to column 7 of a 6-column file
  CsvMapping missing = base;
  // Field 3 is the one the expected status names as 累计成交量.
  missing.columns[3] = -1;
  CsvMapping full = base;
  // The cases using this mapping pass 40 columns, which keeps each column number in range.
  for (int i = 0; i < paperCTP::kCsvFieldCount; ++i) full.columns[i] = i;
  CsvMapping header = full;
  header.has_header = 1;
  const std::vector<std::string> two{"a", "b"};
  // The first case has an error, a column out of range and an empty name at once, and only the
  // error is shown. Names are limited by bytes: 63 pass and the check goes on to the missing data
  // row, 64 are refused. Unmapped optional fields change the text but leave the mapping savable.
  struct Case {
    const char* what;
    CsvMapping mapping;
    std::string name;
    int columns;
    std::vector<std::string> lines;
    std::string error;
    const char* status;
    bool savable;
  } cases[] = {
      {"error first", beyond, "", 6, two, "打不开文件", "打不开文件", false},
      {"beyond the columns", beyond, "n", 6, two, "", "必需映射缺失或列号超出范围：最新价", false},
      {"required unmapped", missing, "n", 40, two, "", "必需映射缺失或列号超出范围：累计成交量", false},
      {"empty name", full, "", 40, two, "", "请填写映射名称（UTF-8 小于64字节）。", false},
      {"64-byte name", full, std::string(64, 'n'), 40, two, "", "请填写映射名称（UTF-8 小于64字节）。", false},
      {"header only", header, std::string(63, 'n'), 40, {"h"}, "", "文件没有数据行，不能用于回放。", false},
      {"hints", base, "n", 40, two, "", "必需字段已映射，可保存并启用；请核对下方可选字段影响。", true},
      {"all mapped", full, "n", 40, two, "", "必需字段已映射，可保存并启用。", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto check = panes::settings::checkCsvMapping(c.mapping, c.name, c.columns, previewOf(c.lines), c.error);
    EXPECT_EQ(check.status, c.status);
    EXPECT_EQ(check.savable, c.savable);
  }
}

// Each case starts from a mapping with no gaps and takes away at most one field, so a hint can
// only come from that field, the time format or the truncated preview. One missing field is enough
// to bring up the hint for its whole group.
TEST(CsvMappingPaneCheck, HintsFollowTheUnmappedOptionalFields) {
  CsvMapping full = requiredMapped();
  for (int i = 0; i < paperCTP::kCsvFieldCount; ++i) full.columns[i] = i;
  const std::string ms = "毫秒未映射：更新时间精度为秒，毫秒值默认为0。";
  struct Case {
    int unmap;
    int timeFormat;
    bool truncated;
    std::vector<std::string> hints;
  } cases[] = {
      {-1, 0, false, {}},
      {7, 0, false, {"买一量/卖一量未完整映射：对应排队初值为0，撮合可能偏乐观。"}},
      {15, 0, false, {"涨停价/跌停价未完整映射：对应涨跌停校验不可用。"}},
      {36, 0, false, {"二～五档价量未完整映射：DOM 深档信息缺失，未映射字段按0处理。"}},
      {20, 0, false, {"价格统计/持仓量/成交额等字段未完整映射：未映射值为0，相关统计可能不完整。"}},
      {8, 0, false, {ms}},
      {8, 4, false, {}},  // Unix milliseconds carry their own
      {-1, 0, true, {"预览行被截断：请核对原始文件与列号，截断后的列无法用于预览校验。"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unmap);
    CsvMapping m = full;
    // -1 in the table means that nothing is unmapped, so it must not be used as an index.
    if (c.unmap >= 0) m.columns[c.unmap] = -1;
    m.time_format = c.timeFormat;
    EXPECT_EQ(panes::settings::checkCsvMapping(m, "n", 40, previewOf({"a", "b"}, c.truncated), "").hints, c.hints);
  }
}

// The first argument is the list the pane loaded, the second the list as it is now, and only the
// named profile is compared. A difference in its mapping conflicts, and so does its presence in
// just one of the lists; a name in neither is a plain new profile. In the case "same" the extra
// profile "other" and the changed position do not matter.
TEST(CsvMappingPaneConflict, AProfileChangedOrGoneInTheFreshListConflicts) {
  paperCTP::CsvProfile mine{};
  std::strcpy(mine.name, "mine");
  mine.mapping = requiredMapped();
  paperCTP::CsvProfile moved = mine;
  moved.mapping.columns[9] = 3;
  paperCTP::CsvProfile headed = mine;
  headed.mapping.has_header = 1;
  paperCTP::CsvProfile other = mine;
  std::strcpy(other.name, "other");
  struct Case {
    const char* what;
    std::vector<paperCTP::CsvProfile> fresh;
    const char* name;
    bool conflict;
  } cases[] = {
      {"same", {other, mine}, "mine", false},
      {"a column moved", {moved}, "mine", true},
      {"the header flag", {headed}, "mine", true},
      {"deleted", {other}, "mine", true},
      {"added elsewhere", {other}, "other", true},
      {"in neither", {mine}, "new", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(panes::settings::csvProfileConflicts({mine}, c.fresh, c.name), c.conflict);
  }
}

// Tests take the number of stored profiles at their start and compare with that, so they do not
// depend on what the table already holds.
class CsvMappingPaneTest : public SettingsUiTest {
 protected:
  void SetUp() override {
    SettingsUiTest::SetUp();
    panes::settings::registerCsvMappingPaneType();
    // A fatal failure inside boot() only returns from boot(); the macro ends SetUp as well, and
    // the test body is then not run.
    ASSERT_NO_FATAL_FAILURE(front.boot(29631, 29632));
  }
  // The host takes the screen position of r and the pane fills it from 0,0. The source is set
  // before the profiles are loaded; an empty profile name then selects entry 0, the new profile.
  // On failure the result is null, which callers must assert before use.
  CDockingPaperCtpCsvMappingWnd* make(RECT r, const std::string& path, const std::string& profile) {
    auto& host = top(r);
    auto* p = static_cast<CDockingPaperCtpCsvMappingWnd*>(
        createPaneByType(panes::settings::kCsvMappingPaneType, u"CSV", 1074, host.hwnd()));
    if (p == nullptr) return nullptr;
    MoveWindow(p->hwnd(), 0, 0, r.right - r.left, r.bottom - r.top, false);
    ShowWindow(p->hwnd(), SW_SHOW);
    // The callback records the name and refuses, so the pane stays and can be examined after a
    // confirm. It captures the fixture, so the pane must not outlive the test.
    p->setSource(path, [this](const std::string& name, std::string& error) {
      applied.push_back(name);
      error = "回测控制窗口已关闭，请重新选择文件。";
      return false;
    });
    p->loadProfiles(profile);
    UpdateWindow(p->hwnd());
    return p;
  }
  // The file goes below the working directory because the pane refuses paths outside the program
  // directory and the home. The data directory must already exist, as the stream does not create
  // it. The temporary stream closes at the end of its statement, so the text is on disk when the
  // path is returned.
  static std::string writeFile(const char* name, const std::string& text) {
    const auto path = std::filesystem::current_path() / "data" / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // An edit in the grid as the grid reports it.
  static void edit(CDockingPaperCtpCsvMappingWnd* p, int rowId, int choice, const char* text = nullptr, int ticked = -1) {
    // Row 1 is the profile, 2 the name, 3 the delimiter, 4 the header tick, and 100 + i the column
    // of field i. The choice is overwritten on each call, whereas a null text or a negative tick
    // leaves that part of the row alone.
    for (auto& r : p->grid()->rows) {
      if (r.id != rowId) continue;
      r.choiceIndex = choice;
      if (text != nullptr) r.setValue(utf8ToAcpString(text));
      if (ticked >= 0) r.ticked = ticked != 0;
    }
    // Called after the loop, since a handler that rebuilds the rows would invalidate the
    // iteration.
    p->grid()->onChange(p->grid());
  }
  static void click(ui::controls::ZRRoundButton& b) {
    SendMessage(b.hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(5, 5));
    SendMessage(b.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  }
  // Reads the back end's table directly, so a change that reached only the pane's own list would
  // not count.
  static int storedCount() { return paperCTP::csvProfileStore().count(); }

  settings_paper_test::PaperFrontEnd front;
  // Names passed to the confirm callback, in order. A test that confirms more than once has to
  // clear it in between.
  std::vector<std::string> applied;
};

TEST_F(CsvMappingPaneTest, TheSampleDayShowsTransposedWithTheBuiltInProfileWhichAppliesWithoutASave) {
  const std::string builtIn = paperCTP::kBuiltInProfileName;
  struct Case {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 1060, 640}, "csv_mapping_pane"}, {{1400, 100, 2990, 1060}, "csv_mapping_pane_150"}};
  // The second rectangle is 1590 by 960, the first one's 1060 by 640 times 1.5, so both scales
  // show the same layout.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    // Keeps the mouse off both rectangles, so that no hover state gets into the picture.
    SetCursorPos(3000, 3000);
    CDockingPaperCtpCsvMappingWnd* p = make(c.where, "data/paperctp/ticks_20240610.csv", builtIn);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->saveInLayout());
    EXPECT_EQ(p->columnCount(), 40);
    EXPECT_EQ(p->samples().size(), 5u);
    // The table is transposed: each of the 40 file columns is a row, and the five sample lines run
    // across.
    EXPECT_EQ(p->table().rowCount, 40);
    EXPECT_EQ(p->selection(), 1);
    EXPECT_TRUE(p->savable()) << p->status();
    // The caption names enabling alone, as there is nothing to save for this profile.
    EXPECT_STREQ(p->confirmButton().caption, utf8ToAcpString("启用").c_str());
    EXPECT_FALSE(p->grid()->showDeleteButton);
    InvalidateRect(p->hwnd(), nullptr, false);
    expectPicture(c.where, c.picture, 40, 800);

    const int before = storedCount();
    click(p->confirmButton());
    EXPECT_EQ(applied, std::vector<std::string>{builtIn});
    EXPECT_EQ(storedCount(), before) << "the built-in profile is applied, not saved";
    applied.clear();
    p->destroyWindow();
  }
}

TEST_F(CsvMappingPaneTest, AProfileIsSavedAppliedAndDeletedInTheBackEndsTable) {
  // The line after the header is needed: once the header is ticked, a file without it would be
  // refused for having no data.
  const std::string path = writeFile("mine.csv", "id,t,last,vol,bid,ask\nrb2410,09:00:00,1,2,3,4\n");
  CDockingPaperCtpCsvMappingWnd* p = make({0, 0, 1060, 640}, path, "");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->selection(), 0);
  EXPECT_EQ(p->status(), "必需映射缺失或列号超出范围：合约代码、更新时间、最新价、累计成交量、买一价、卖一价");
  EXPECT_FALSE(p->confirmButton().enabled);
  const int before = storedCount();

  edit(p, 3, 2);  // ';' leaves one field a line, and the table one row
  EXPECT_EQ(p->columnCount(), 1);
  EXPECT_EQ(p->table().rowCount, 1);
  // Choice 0 is the comma again, which brings back the six columns of the file.
  edit(p, 3, 0);
  EXPECT_EQ(p->table().rowCount, 6);
  edit(p, 2, 0, "我的格式");
  edit(p, 4, 0, nullptr, 1);
  // Choice i + 1 picks column i: the last pass sets choice 6, and the saved mapping below has 5 in
  // columns[5].
  for (int i = 0; i < paperCTP::kCsvRequiredFields; ++i) edit(p, 100 + i, i + 1);
  ASSERT_TRUE(p->savable()) << p->status();
  EXPECT_TRUE(p->confirmButton().enabled);
  click(p->confirmButton());
  // The name went into the grid in the ANSI code page and is looked up here in UTF-8, so this also
  // checks the conversion on saving. The pointer comes from the store and is used only before the
  // delete below.
  const paperCTP::CsvProfile* saved = paperCTP::csvProfileStore().find("我的格式");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(storedCount(), before + 1);
  EXPECT_EQ(saved->mapping.has_header, 1);
  EXPECT_EQ(saved->mapping.columns[5], 5);
  EXPECT_EQ(saved->mapping.columns[6], -1);
  EXPECT_EQ(applied, std::vector<std::string>{"我的格式"});
  EXPECT_EQ(p->profiles().size(), static_cast<std::size_t>(before + 1)) << "the pane's list holds the saved profile";
  ASSERT_NE(p->hwnd(), nullptr) << "a refused apply keeps the pane";

  edit(p, 1, before + 1);  // picked in the profile row: the pane re-selects once the grid's callback returned
  ASSERT_TRUE(uit::PumpUntil([&] { return p->selection() == before + 1; }));
  EXPECT_TRUE(p->grid()->showDeleteButton);
  EXPECT_STREQ(p->confirmButton().caption, utf8ToAcpString("保存并启用").c_str());
  // The delete acts on the selected profile, so the selection has to have arrived before this
  // click.
  click(p->deleteButton());
  EXPECT_EQ(paperCTP::csvProfileStore().find("我的格式"), nullptr);
  EXPECT_EQ(p->selection(), 0) << "after a delete the new profile is selected";
  p->destroyWindow();
}

TEST_F(CsvMappingPaneTest, RefusalsShowTheirTextAndSaveNothing) {
  const std::string headerOnly = writeFile("header.csv", "id,t,last,vol,bid,ask\n");
  const std::string good = writeFile("good.csv", "a,b,c,d,e,f\n");
  // The last path is never created, yet the text is about its extension, so the name is judged
  // before the file is looked for. In good.csv the single line counts as data because the header
  // stays unticked.
  struct Case {
    const char* what;
    std::string path;
    std::string name;
    bool header;
    const char* status;
  } cases[] = {
      {"header only", headerOnly, "h", true, "文件没有数据行，不能用于回放。"},
      {"64-byte name", good, std::string(64, 'x'), false, "请填写映射名称（UTF-8 小于64字节）。"},
      {"outside the root and the home", "/nonexistent/ticks.csv", "n", false, "只能打开程序目录或用户主目录下的行情文件(须为普通文件)"},
      {"another extension", good + ".bin", "n", false, "只支持 .csv/.txt/.hqtxt/.tsv 文件"},
  };
  const int before = storedCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDockingPaperCtpCsvMappingWnd* p = make({0, 0, 1060, 640}, c.path, "");
    ASSERT_NE(p, nullptr);
    // Name and required fields are filled in for each case, so that the status comes from the
    // fault under test and not from an unfinished form.
    edit(p, 2, 0, c.name.c_str());
    edit(p, 4, 0, nullptr, c.header ? 1 : 0);
    for (int i = 0; i < paperCTP::kCsvRequiredFields; ++i) edit(p, 100 + i, i + 1);
    EXPECT_EQ(p->status(), c.status);
    EXPECT_FALSE(p->savable());
    // The click checks that the refusal holds on the confirm path too, not just in savable().
    click(p->confirmButton());
    EXPECT_EQ(storedCount(), before);
    EXPECT_TRUE(applied.empty());
    p->destroyWindow();
  }
}

TEST_F(CsvMappingPaneTest, AProfileChangedInAnotherWindowIsNotOverwritten) {
  const std::string path = writeFile("race.csv", "a,b,c,d,e,f,g\n1,2,3,4,5,6,7\n");
  paperCTP::CsvProfile theirs{};
  std::strcpy(theirs.name, "shared");
  theirs.mapping = requiredMapped();
  ::CsvProfile wire{};
  // The proxy takes the profile as raw bytes, so the struct is copied in whole; the buffer must be
  // at least as large as the struct.
  std::memcpy(wire.data(), &theirs, sizeof theirs);
  std::string text;
  ASSERT_TRUE(front.proxy->saveCsvProfile(wire, &text)) << text;
  CDockingPaperCtpCsvMappingWnd* p = make({0, 0, 1060, 640}, path, "shared");
  ASSERT_NE(p, nullptr);
  ASSERT_GT(p->selection(), 0);

  theirs.mapping.columns[6] = 6;  // another window maps BidVolume1 meanwhile
  std::memcpy(wire.data(), &theirs, sizeof theirs);
  // Saved past the pane, whose list still holds the first version.
  ASSERT_TRUE(front.proxy->saveCsvProfile(wire, &text)) << text;
  // Choice 7 is column 6, the last of the seven in the file, so the pane's own mapping is valid
  // and only the conflict can stop the save.
  edit(p, 100 + 7, 7);
  ASSERT_TRUE(p->savable()) << p->status();
  click(p->confirmButton());
  const paperCTP::CsvProfile* stored = paperCTP::csvProfileStore().find("shared");
  ASSERT_NE(stored, nullptr);
  // Field 6 keeps the other window's column and field 7 stays unmapped: neither a full overwrite
  // nor a merge took place.
  EXPECT_EQ(stored->mapping.columns[6], 6);
  EXPECT_EQ(stored->mapping.columns[7], -1);
  EXPECT_TRUE(applied.empty());
  p->destroyWindow();
}

}  // namespace

namespace {

TEST_F(CsvMappingPaneTest, OpeningAgainForTheSameFileBringsThePaneForwardWithTheNewCallback) {
  panes::settings::registerChangePasswordPaneType();
  auto& host = top(RECT{0, 0, 600, 400});
  QKWorkspace* ws = QKWorkspaceList::instance().createWorkspace("csv_open", u"T", host.hwnd(), 31490);
  ASSERT_NE(ws, nullptr);
  MoveWindow(ws->manager.hwnd(), 0, 0, 600, 400, false);
  ws->setVisible(true);
  QKWorkspaceList::instance().current = ws;
  // Any docked pane can serve as the owner; this type needs no file or profile.
  auto* owner = static_cast<ui::docking::CDockingWndZRBase*>(
      createPaneByType(panes::settings::kChangePasswordPaneType, u"owner", 2001, ws->manager.hwnd()));
  ASSERT_NE(owner, nullptr);
  ws->manager.dockPane(owner, nullptr, 0.5f);

  std::vector<std::string> calls;
  // Each closure adds its own tag to calls, which shows whose callback ran. They hold calls by
  // reference, so the pane has to be gone before this function returns.
  const auto callback = [&calls](const char* tag) {
    return [&calls, tag](const std::string&, std::string&) {
      calls.emplace_back(tag);
      return false;
    };
  };
  const std::string path = "data/paperctp/ticks_20240610.csv";
  panes::settings::openCsvMappingPane(owner, path, paperCTP::kBuiltInProfileName, callback("first"));
  // The empty profile name would select entry 0 if the pane were loaded afresh; the selection of 1
  // below shows that it was not.
  panes::settings::openCsvMappingPane(owner, path, "", callback("second"));
  std::vector<ui::docking::CDockingWndZRBase*> panes;
  ui::docking::collectPanesOfTypeInWorkspace(panes::settings::kCsvMappingPaneType, ws, panes);
  ASSERT_EQ(panes.size(), 1u);
  auto* p = static_cast<CDockingPaperCtpCsvMappingWnd*>(panes.front());
  EXPECT_EQ(p->selection(), 1) << "the second open kept the pane as it was";
  click(p->confirmButton());
  EXPECT_EQ(calls, std::vector<std::string>{"second"});
  // Removed and pumped while calls is still alive, as the pane's callback refers to it.
  QKWorkspaceList::instance().removeWorkspace(ws);
  PumpFor(1);
}

}  // namespace
