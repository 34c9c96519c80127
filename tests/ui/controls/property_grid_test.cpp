// The property grid: its row record and hot-key texts; the eight row kinds as drawn; an integer
// clamped on commit; a hot key captured with its modifiers; whole-number parsing that keeps the value
// of a bad paste; read-only clicks; labels fitted on character boundaries; password editing; the
// scroll bar; and the floating grid's buttons reported once ("应用" as often as pressed).

#include <filesystem>
#include <string>
#include <vector>

#include "app/hotkey_code.h"
#include "gfx_test_support.h"
#include "platform/os/code_page.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint.h"
#include "ui/controls/control_text.h"
#include "ui/controls/popups/property_grid_wnd.h"
#include "ui/docking/docking_pane_base.h"
#include "ui_fixture.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;
using platform::os::utf8ToGbk;

// Fills a property grid with rows, edits them through clicks, keys and direct calls, and compares
// the stored row values with the number of changes reported. Most tests embed the grid in a host
// window, where the callback given to setRows counts into changes_; the last one uses the floating
// grid, whose callback receives button codes. Labels are written in UTF-8 and converted to GBK,
// the encoding the grid keeps. Rows are addressed by position, while callbacks for read-only
// clicks give ids.
PropertyGridItem item(int id, int kind, const char* utf8Label) {
  return PropertyGridItem(id, kind, utf8ToGbk(utf8Label).c_str());
}

// One row of every kind, under one group.
std::vector<PropertyGridItem> everyKind() {
  // The order matters: tests use fixed positions, and each id is its position plus one, so the
  // integer row with id 3 is rows[2]. A new kind belongs at the end.
  std::vector<PropertyGridItem> rows;
  rows.push_back(item(1, Group, "基本"));
  PropertyGridItem b = item(2, Bool, "启用");
  b.ticked = true;
  rows.push_back(b);
  PropertyGridItem i = item(3, Int, "手数");
  i.intValue = 5;
  rows.push_back(i);
  PropertyGridItem c = item(4, Color, "颜色");
  // A Win32 colour has red in its low byte, so this is pure red. The picture test sees it as
  // 0xFF0000, because the image's pixels put red highest.
  c.color = 0x0000FF;
  rows.push_back(c);
  PropertyGridItem ch = item(5, Choice, "方向");
  ch.choices = {utf8ToGbk("买"), utf8ToGbk("卖")};
  // Counted from zero, so the second choice is selected.
  ch.choiceIndex = 1;
  rows.push_back(ch);
  PropertyGridItem t = item(6, Text, "价格");
  t.numeric = true;
  t.setValue("3856.5");
  rows.push_back(t);
  PropertyGridItem pw = item(7, Text, "密码");
  pw.password = true;
  pw.setValue("secret");
  rows.push_back(pw);
  PropertyGridItem hk = item(8, HotKey, "快捷键");
  // The low part 0x74 is the key F5, and bits 16 and 17 stand for Ctrl and Shift.
  hk.intValue = 0x30074;
  rows.push_back(hk);
  PropertyGridItem ro = item(9, Int, "只读");
  ro.readOnly = true;
  ro.intValue = 7;
  rows.push_back(ro);
  rows.push_back(item(10, Custom, "自定义"));
  return rows;
}

class PropertyGridTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    host_ = &top(RECT{100, 100, 500, 560});
    ui::docking::PaneBaseServices services;
    // Captures the handle by value, so the service doesn't reach back into the fixture.
    services.mainFrameWindow = [h = host_->hwnd()] { return h; };
    ui::docking::installPaneBaseServices(services);
  }
  void TearDown() override {
    // A floating grid left open by a test is closed first, while the pane services it may use are
    // still installed. The services are then reset, so the next test doesn't inherit a handle to
    // this host.
    if (CPopupPropertyGridWnd::instance != nullptr) DestroyWindow(CPopupPropertyGridWnd::instance->hwnd());
    ui::docking::installPaneBaseServices(ui::docking::PaneBaseServices{});
    UiTest::TearDown();
  }
  CPopupPropertyGridWnd* embedded(const std::vector<PropertyGridItem>& rows, int height = 400) {
    CPopupPropertyGridWnd* g = CPopupPropertyGridWnd::create(host_->hwnd(), 77);
    EXPECT_NE(g, nullptr);
    MoveWindow(g->hwnd(), 0, 0, 400, height, true);
    // Each report adds one, so tests can tell a single report from a repeated one or none.
    g->setRows(rows, [this](CPopupPropertyGridWnd*) { ++changes_; }, false);
    UpdateWindow(g->hwnd());
    return g;
  }
  void click(CPopupPropertyGridWnd* g, POINT p) {
    SendMessage(g->hwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(p.x, p.y));
    // Down and up are sent directly, without moving the real pointer. The update afterwards lets
    // the next step read current rectangles.
    SendMessage(g->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    UpdateWindow(g->hwnd());
  }
  POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // Replaces the whole text at once without passing the key filter, which is how tests bring in
  // text that typing would refuse.
  void setEditText(HWND e, const std::u16string& text) {
    SendMessage(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  Recorder* host_ = nullptr;
  int changes_ = 0;
};

TEST_F(PropertyGridTest, PropertyGridItemAndHotkeyTextsKeepTheirRules) {
  const std::string longLabel = utf8ToGbk(std::string(61, 'a') + "中文");  // 61 + 4 bytes
  PropertyGridItem row(3, Int, longLabel.c_str());
  EXPECT_EQ(row.maxValue, 100);
  EXPECT_EQ(row.color, 0xFFFFFFu);
  EXPECT_TRUE(row.canMoveUp && row.canMoveDown && row.expanded);
  EXPECT_EQ(std::strlen(row.label), 63u) << "61 bytes and one whole character";
  row.choices = {"a", "b"};
  PropertyGridItem copy;
  copy.copyFrom(row);
  EXPECT_EQ(copy.choices, row.choices);
  EXPECT_STREQ(copy.label, row.label);

  // The low bits hold the virtual key, and bits 16, 17 and 18 add Ctrl, Shift and Alt. 0x63 is the
  // numeric pad's 3 and 0x87 is F24. A key without a name falls back to its decimal number, so
  // 0xFF reads Key255, and zero means not set.
  const struct {
    int32_t code;
    std::string text;
  } cases[] = {
      {0, utf8ToGbk("未设置")},        {0x30074, "Ctrl+Shift+F5"}, {(1 << 18) | 'A', "Alt+A"},
      {'7', "7"},                      {0x63, "Num3"},             {0x20, "Space"},
      {(1 << 16) | 0x87, "Ctrl+F24"},  {0xFF, "Key255"},
  };
  for (const auto& c : cases) {
    char out[64];
    formatHotkeyText(c.code, out);
    EXPECT_EQ(std::string(out), c.text) << c.code;
  }
}

TEST_F(PropertyGridTest, PropertyGridNumbersParseWholeAndLabelsFitOnCharacters) {
  // A number counts only if the whole text is used, so "12a" fails although it starts with 12. The
  // kept text is normalised: "1e3" becomes "1000", "3." loses its point and " 5" its space.
  const struct {
    const char* text;
    bool ok;
    const char* kept;
  } numbers[] = {{"1234567.5", true, "1234567.5"}, {"12a", false, ""}, {"", false, ""}, {"-0.25", true, "-0.25"},
                 {"1e3", true, "1000"},           {"3.", true, "3"},   {" 5", true, "5"}};
  for (const auto& n : numbers) {
    std::string out;
    EXPECT_EQ(parseWholeNumber(n.text, out), n.ok) << n.text;
    // The output is compared only after a success; what a failed parse leaves in it isn't laid
    // down here.
    if (n.ok) {
      EXPECT_EQ(out, n.kept) << n.text;
    }
  }
  long v = 0;
  EXPECT_FALSE(parseWholeInteger("500x", v));
  EXPECT_TRUE(parseWholeInteger("500", v));
  EXPECT_EQ(v, 500);

  const auto& font = uiFont(2);
  const std::string label = utf8ToGbk("一二三四五六七八九十");
  // Room for exactly three characters of a ten-character label. The two dots must fit as well, so
  // fewer than three characters can stay.
  const int room = gbkTextWidth(utf8ToGbk("一二三").c_str(), font);
  const std::string fitted = fitLabel(label.c_str(), room, font);
  ASSERT_GE(fitted.size(), 2u);
  EXPECT_EQ(fitted.substr(fitted.size() - 2), "..");
  // Each of these characters takes two GBK bytes, so an odd count before the dots would mean a
  // character cut in half.
  EXPECT_EQ((fitted.size() - 2) % 2, 0u) << "whole two-byte characters only";
  EXPECT_EQ(label.compare(0, fitted.size() - 2, fitted, 0, fitted.size() - 2), 0);
  EXPECT_LE(gbkTextWidth(fitted.c_str(), font), room);
  // A label that fits comes back unchanged, without dots.
  EXPECT_EQ(fitLabel(label.c_str(), 10000, font), label);
}

TEST_F(PropertyGridTest, PropertyGridEightKindsMatchTheirReferencePicture) {
  CPopupPropertyGridWnd* g = embedded(everyKind());
  // Lets waiting messages run before the desktop is captured.
  uit::PumpFor(2);
  const std::string path = uit::OutputPath("property_grid_actual.png");
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{100, 100, 500, 500}));
  auto shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  // The grid fills the host from its top left corner, and the capture starts there, so its client
  // rectangles serve directly as picture coordinates.
  const RECT& colour = g->rows[3].valueRect;
  EXPECT_EQ(shot->pixel(colour.left + 8, (colour.top + colour.bottom) / 2) & 0xFFFFFF, 0xFF0000u) << "red square";
  EXPECT_TRUE(IsRectEmpty(g->rows[8].spinUpRect)) << "a read-only integer has no arrows";
  expectMatchesReference(*shot, "property_grid", 24, 80);
  std::filesystem::remove(path);
  DestroyWindow(g->hwnd());
}

TEST_F(PropertyGridTest, PropertyGridIntegersClampAndReadOnlyRowsOnlyReport) {
  std::vector<int> readOnly;
  CPopupPropertyGridWnd* g = embedded(everyKind());
  // The handler holds a reference to the local vector, so the grid is destroyed before the test
  // returns.
  g->onReadOnlyClick = [&](int id) { readOnly.push_back(id); };
  // 500 in an integer row of maximum 100 stores 100, reported once.
  g->beginEdit(2);
  ASSERT_EQ(g->editingRow, 2);
  setEditText(g->singleLineEdit.hwnd(), u"500");
  g->commitEdit();
  // The commit updates both the number and its text, and the two must agree.
  EXPECT_EQ(g->rows[2].intValue, 100);
  EXPECT_STREQ(g->rows[2].value, "100");
  EXPECT_EQ(changes_, 1);
  g->beginEdit(2);
  setEditText(g->singleLineEdit.hwnd(), u"100");
  g->commitEdit();
  EXPECT_EQ(changes_, 1) << "the same value is no change";
  // Arrows step within the bounds.
  UpdateWindow(g->hwnd());
  // The value already stands at the maximum, so the up arrow leaves it at 100.
  click(g, centre(g->rows[2].spinUpRect));
  EXPECT_EQ(g->rows[2].intValue, 100);
  click(g, centre(g->rows[2].spinDownRect));
  EXPECT_EQ(g->rows[2].intValue, 99);
  // A read-only row, even where its arrows would be, changes nothing.
  const RECT& ro = g->rows[8].rowRect;
  click(g, POINT{ro.right - 20, (ro.top + ro.bottom) / 2});
  click(g, centre(g->rows[8].valueRect));
  // The handler receives the row's id, 9, and not its position, 8.
  EXPECT_EQ(readOnly, (std::vector<int>{9, 9}));
  EXPECT_EQ(g->rows[8].intValue, 7);
  EXPECT_EQ(g->editingRow, -1);
  // A check box toggles and reports.
  const int before = changes_;
  click(g, centre(g->rows[1].valueRect));
  EXPECT_FALSE(g->rows[1].ticked);
  EXPECT_EQ(changes_, before + 1);
  DestroyWindow(g->hwnd());
}

TEST_F(PropertyGridTest, PropertyGridNumericRowKeepsItsValueOnABadPaste) {
  CPopupPropertyGridWnd* g = embedded(everyKind());
  g->beginEdit(5);
  setEditText(g->singleLineEdit.hwnd(), u"12a");
  g->commitEdit();
  // Text that isn't a number is dropped on commit: the old value stays and nothing is reported.
  EXPECT_STREQ(g->rows[5].value, "3856.5");
  EXPECT_EQ(changes_, 0);
  g->beginEdit(5);
  // Eight significant digits, more than the six that %g prints by default; that format would store
  // 1.23457e+06.
  setEditText(g->singleLineEdit.hwnd(), u"1234567.5");
  g->commitEdit();
  EXPECT_STREQ(g->rows[5].value, "1234567.5");
  EXPECT_EQ(changes_, 1);
  // Typing filters: a second "." and a "-" after the start do nothing.
  g->beginEdit(5);
  // Simulated keys go to the window with the focus, so the editor needs it first.
  SetFocus(g->singleLineEdit.hwnd());
  setEditText(g->singleLineEdit.hwnd(), u"");
  // 0xBE is the period key and 0xBD the minus key. Typed are 1 . 5 . 2 - A, and the filter lets
  // through 1.52.
  for (int vk : {int('1'), 0xBE, int('5'), 0xBE, int('2'), 0xBD, int('A')}) uit::KeyPress(vk);
  uit::PumpFor(2);
  char16_t buf[32] = {};
  GetWindowTextW(g->singleLineEdit.hwnd(), buf, 32);
  EXPECT_EQ(std::u16string(buf), u"1.52");
  g->cancelEdit();
  EXPECT_STREQ(g->rows[5].value, "1234567.5") << "Esc-like cancel keeps the value";
  DestroyWindow(g->hwnd());
}

TEST_F(PropertyGridTest, PropertyGridEditorsShowNoMoreThanACommitKeeps) {
  std::vector<PropertyGridItem> rows = {item(1, Text, "名称"), item(2, Text, "备注")};
  rows[1].multiLine = true;
  CPopupPropertyGridWnd* g = embedded(rows);
  // Rows store GBK bytes, so the length is measured after conversion and not in the editor's
  // UTF-16 units.
  const auto shown = [](HWND e) { return platform::os::utf16ToGbk(GetWindowText(e)); };
  // Inserts at the caret as typing or pasting does, so the editor's limit is tested on each
  // insertion.
  const auto type = [](HWND e, const char16_t* text) { SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text)); };
  for (int row : {0, 1}) {
    SCOPED_TRACE(row);
    g->beginEdit(row);
    const HWND e = row == 1 ? g->multiLineEdit.hwnd() : g->singleLineEdit.hwnd();
    setEditText(e, u"");
    // 200 two-byte characters typed: the 128th would pass 255 bytes, and from there nothing is taken.
    for (int i = 0; i < 200; ++i) type(e, u"中");
    EXPECT_EQ(shown(e).size(), 254u);
    type(e, u"a");
    EXPECT_EQ(shown(e).size(), 255u) << "a one-byte character still fits";
    type(e, u"b");
    type(e, u"中");
    EXPECT_EQ(shown(e).size(), 255u);
    // A refused paste in the middle leaves the text and the caret where they were.
    SendMessage(e, EM_SETSEL, 3, 3);
    type(e, u"xyz");
    DWORD start = 0, end = 0;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(end, 3u);
    const std::string before = shown(e);
    g->commitEdit();
    // The limit applies while typing, so the commit has nothing left to cut.
    EXPECT_EQ(std::string(g->rows[static_cast<size_t>(row)].value), before) << "committed as shown";
  }
  DestroyWindow(g->hwnd());
}

TEST_F(PropertyGridTest, PropertyGridHotKeyCaptureTakesTheKeyWithItsModifiers) {
  CPopupPropertyGridWnd* g = embedded(everyKind());
  click(g, centre(g->rows[7].valueRect));
  ASSERT_EQ(g->keyCaptureRow, 7);
  uit::KeyDown(VK_SHIFT);
  uit::PumpFor(2);
  EXPECT_EQ(g->keyCaptureRow, 7) << "a modifier alone keeps the capture";
  // Released so that the next key press starts without a modifier held down.
  uit::KeyUp(VK_SHIFT);
  uit::KeyPress(VK_F5, uit::Ctrl | uit::Shift);
  uit::PumpFor(2);
  EXPECT_EQ(g->keyCaptureRow, -1);
  // The row held this code from the start, so the value alone proves little. The count below shows
  // that the capture was stored and reported, even though the code is the same.
  EXPECT_EQ(g->rows[7].intValue, 0x30074);
  EXPECT_EQ(changes_, 1);
  DestroyWindow(g->hwnd());
}

TEST_F(PropertyGridTest, PropertyGridPasswordEditorMasksRefusesCopyAndIsWiped) {
  CPopupPropertyGridWnd* g = embedded(everyKind());
  g->beginEdit(6);
  ASSERT_EQ(g->editingRow, 6);
  EXPECT_TRUE(g->singleLineEdit.guarded);
  // Puts a known text on the clipboard to show whether the copy below replaces it. It is closed
  // again before the copy, as an open clipboard could block the copy and hide a missing guard.
  ASSERT_TRUE(platform::ui::OpenClipboard(g->hwnd()));
  platform::ui::EmptyClipboard();
  platform::ui::SetClipboardText(u"before");
  platform::ui::CloseClipboard();
  // Everything is selected, so an unguarded copy would have something to take.
  SendMessage(g->singleLineEdit.hwnd(), EM_SETSEL, 0, -1);
  SendMessage(g->singleLineEdit.hwnd(), WM_COPY, 0, 0);
  EXPECT_EQ(platform::ui::GetClipboardText(CF_UNICODETEXT).value_or(u""), u"before") << "nothing copied";
  setEditText(g->singleLineEdit.hwnd(), u"newpass");
  g->commitEdit();
  EXPECT_STREQ(g->rows[6].value, "newpass");
  char16_t buf[32] = {};
  // The same editor control serves other rows too, so a password left in it could turn up
  // elsewhere.
  GetWindowTextW(g->singleLineEdit.hwnd(), buf, 32);
  EXPECT_EQ(std::u16string(buf), u"") << "the editor forgets the password";
  DestroyWindow(g->hwnd());
}

TEST_F(PropertyGridTest, PropertyGridScrollBarComesWithContentAndClamps) {
  std::vector<PropertyGridItem> rows{item(1, Group, "g")};
  for (int i = 0; i < 3; ++i) rows.push_back(item(10 + i, Bool, "b"));
  CPopupPropertyGridWnd* g = embedded(rows, 300);
  EXPECT_TRUE(IsRectEmpty(g->thumbRect)) << "everything fits";
  EXPECT_EQ(g->scrollY, 0);
  for (int i = 0; i < 30; ++i) rows.push_back(item(20 + i, Bool, "b"));
  // Replacing the rows of a live grid must bring up the scroll bar: 34 rows no longer fit into a
  // height of 300, where four did.
  g->setRows(rows, nullptr, false);
  UpdateWindow(g->hwnd());
  EXPECT_FALSE(IsRectEmpty(g->thumbRect));
  // The thumb keeps a minimum height, however long the content gets.
  EXPECT_GE(Height(g->thumbRect), 20);
  // A hundred notches go far past the end, so the position has to stop at content height minus
  // view height.
  for (int i = 0; i < 100; ++i) SendMessage(g->hwnd(), WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16, 0);
  EXPECT_EQ(g->scrollY, g->contentHeight() - g->viewHeight()) << "clamped at the bottom";
  // Collapsing the group hides its rows.
  g->scrollY = 0;
  UpdateWindow(g->hwnd());
  click(g, centre(g->rows[0].rowRect));
  EXPECT_FALSE(g->rows[0].expanded);
  // With its rows hidden, the group's own row is all that counts towards the height.
  EXPECT_EQ(g->contentHeight(), g->rowHeight());
  EXPECT_EQ(g->scrollY, 0);
  DestroyWindow(g->hwnd());
}

TEST_F(PropertyGridTest, PropertyGridFloatingButtonsReportOnceAndApplyKeepsIt) {
  std::vector<int> buttons;
  auto record = [&](int b, CPopupPropertyGridWnd*) { buttons.push_back(b); };
  CPopupPropertyGridWnd* g = CPopupPropertyGridWnd::show("grid", POINT{200, 150}, everyKind(), record, nullptr);
  ASSERT_NE(g, nullptr);
  g->showApplyButton = true;
  // The Apply button is switched on after show has built the grid, so the buttons must be placed
  // again before they are clicked.
  g->layoutButtons();
  HWND h = g->hwnd();
  EXPECT_EQ(CPopupPropertyGridWnd::instance, g);
  // A zero wParam tells a window that its application is losing activation.
  SendMessage(h, WM_ACTIVATEAPP, 0, 0);
  EXPECT_TRUE(IsWindow(h)) << "stays open when the application is deactivated";
  uit::Click(1, [&] { RECT r; GetWindowRect(g->buttons[1].hwnd(), &r); return centre(r); }());  // 应用
  uit::Click(1, [&] { RECT r; GetWindowRect(g->buttons[1].hwnd(), &r); return centre(r); }());
  uit::PumpFor(2);
  // Positions and codes differ: buttons[1] reports 3 for Apply and buttons[3] reports 1 for OK.
  EXPECT_EQ(buttons, (std::vector<int>{3, 3}));
  EXPECT_TRUE(IsWindow(h));
  uit::Click(1, [&] { RECT r; GetWindowRect(g->buttons[3].hwnd(), &r); return centre(r); }());  // 确定
  // Real clicks pass through the message queue, so the close is waited for. Pumping on after it
  // would bring out a second report.
  ASSERT_TRUE(uit::PumpUntil([&] { return !IsWindow(h); }));
  uit::PumpFor(2);
  EXPECT_EQ(buttons, (std::vector<int>{3, 3, 1}));
  EXPECT_EQ(CPopupPropertyGridWnd::instance, nullptr);

  // Esc with no editor reports 0 and closes; a newer show closes the older one with 0.
  buttons.clear();
  g = CPopupPropertyGridWnd::show("grid", POINT{200, 150}, everyKind(), record, nullptr);
  ASSERT_NE(g, nullptr);
  h = g->hwnd();
  SetFocus(h);
  uit::KeyPress(VK_ESCAPE);
  ASSERT_TRUE(uit::PumpUntil([&] { return !IsWindow(h); }));
  EXPECT_EQ(buttons, std::vector<int>{0});
  buttons.clear();
  g = CPopupPropertyGridWnd::show("first", POINT{200, 150}, everyKind(), record, nullptr);
  ASSERT_NE(g, nullptr);
  h = g->hwnd();
  // The second grid has no callback, so the single 0 can only come from the first. It stays open
  // here and is closed in TearDown through instance.
  CPopupPropertyGridWnd* second = CPopupPropertyGridWnd::show("second", POINT{200, 150}, everyKind(), nullptr, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(buttons, std::vector<int>{0}) << "no setup is discarded unseen";
}

}  // namespace
