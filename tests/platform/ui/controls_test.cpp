/*
 * Checks the emulated Win32 layer for clipboard text, popup menus, file and message dialogs, web
 * addresses, and the edit, rich-edit and date controls. Windows come from the fixture as Recorder
 * objects, which log the messages they get and can consume one through a handler. Menus, dialogs
 * and the web opener are answered by callbacks that capture test locals by reference, so each test
 * puts nullptr back before those locals die. Sent messages are checked at once, while posted
 * commands and painting need uit::PumpUntil.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/image.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu.h"
#include "platform/ui/shell.h"
#include "ui_fixture.h"

namespace kestrune_ui_test {
namespace {

using ControlsTest = UiTest;

TEST_F(ControlsTest, ClipboardTextRoundTripsInUtf16AndGbk) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));  // open already
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(SetClipboardText(u"买入开仓 3手 €"));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardText(CF_UNICODETEXT), std::optional<std::u16string>(u"买入开仓 3手 €"));
    // The same text in GBK: two bytes for each Chinese character, one for ASCII, and the single
    // byte 0x80 for the euro sign, as in code page 936.
    EXPECT_EQ(GetClipboardTextGbk(), std::optional<std::string>("\xC2\xF2\xC8\xEB\xBF\xAA\xB2\xD6 3\xCA\xD6 \x80"));
    EXPECT_FALSE(SetClipboardText(u"closed"));  // only between Open and Close
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(SetClipboardTextGbk("\xC6\xBD\xB2\xD6"));
    CloseClipboard();
    // Stored as GBK bytes, read back as UTF-16: asking for CF_TEXT converts the narrow text on the
    // way out.
    EXPECT_EQ(GetClipboardText(CF_TEXT), std::optional<std::u16string>(u"平仓"));
    EXPECT_FALSE(GetClipboardText(2).has_value());  // a format we do not keep
}

TEST_F(ControlsTest, PopupMenusAnswerThroughTheResponderAndPostTheCommand) {
    Recorder& frame = top(RECT{0, 0, 200, 200});
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 21, u"平今");
    HMENU m = CreatePopupMenu();
    AppendMenuW(m, MF_STRING, 11, u"买入");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING | MF_GRAYED, 12, u"卖出");
    EXPECT_TRUE(AppendMenuW(m, MF_POPUP, reinterpret_cast<uintptr_t>(sub), u"平仓"));
    // A handle that names no menu is refused and adds nothing, so the count below is two commands,
    // one separator and one sub-menu.
    EXPECT_FALSE(AppendMenuW(m, MF_POPUP, 999, u"no such menu"));
    EXPECT_EQ(GetMenuItemCount(m), 4);
    MenuItemInfo info;
    ASSERT_TRUE(GetMenuItem(m, 0, &info));
    EXPECT_EQ(info.text, u"买入");
    UINT answer = 11;
    // The lambda holds answer by reference, so assigning to answer changes the next choice without
    // installing a new responder.
    SetMenuTestResponder([&answer](HMENU) { return answer; });
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 10, 10, frame.hwnd()), 11u);
    answer = 12;  // grayed: chooses nothing
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 10, 10, frame.hwnd()), 0u);
    answer = 21;  // from the sub-menu, posted as WM_COMMAND
    // Without TPM_RETURNCMD the result is only success, 1, and the chosen id travels in a posted
    // WM_COMMAND. That is why the count is checked after pumping.
    EXPECT_EQ(TrackPopupMenu(m, 0, 10, 10, frame.hwnd()), 1u);
    EXPECT_TRUE(uit::PumpUntil([&] { return frame.count(WM_COMMAND) == 1; }));
    EXPECT_EQ(LOWORD(frame.last(WM_COMMAND)->wParam), 21);
    SetMenuTestResponder(nullptr);
    EXPECT_TRUE(DestroyMenu(m));
    // -1 marks an invalid handle, unlike 0 for an empty menu. Destroying m took the attached
    // sub-menu along, so sub must not be destroyed again.
    EXPECT_EQ(GetMenuItemCount(sub), -1);  // gone with its parent
}

TEST_F(ControlsTest, FileDialogsAndMessageBoxesAnswerThroughTheResponder) {
    std::vector<std::u16string> asked;
    std::optional<std::u16string> reply = u"/tmp/export";
    SetDialogTestResponder([&](std::u16string_view what) {
        asked.emplace_back(what);
        return reply;
    });
    // The reply has no extension, so the default one is added: /tmp/export becomes
    // /tmp/export.csv.
    EXPECT_EQ(GetSaveFileName(nullptr, u"CSV|*.csv||", u"csv", u"trades", true), std::optional<std::u16string>(u"/tmp/export.csv"));
    // The name keeps its own .txt although the default is csv.
    reply = u"/tmp/a.b/ticks.txt";
    EXPECT_EQ(GetOpenFileName(nullptr, u"CSV|*.csv||", u"csv", u"/tmp"), std::optional<std::u16string>(u"/tmp/a.b/ticks.txt"));
    // An empty optional stands for a cancelled dialog, and the caller gets no path.
    reply.reset();
    EXPECT_FALSE(GetOpenFileName(nullptr, u"", u"", u"").has_value());
    // Message box replies are the button id as decimal text; 6 is IDYES.
    reply = u"6";
    EXPECT_EQ(MessageBoxW(nullptr, u"确定要修改吗?", u"修改系统公式", MB_YESNO), IDYES);
    reply = u"x";  // nonsense is the cancel answer
    EXPECT_EQ(MessageBoxW(nullptr, u"?", u"", MB_YESNO), IDNO);
    SetDialogTestResponder(nullptr);
    // Each request arrives as its kind, a colon, and the suggested name, start folder or message
    // text. The message box title is not passed on, and cancelled requests are listed too.
    EXPECT_EQ(asked, (std::vector<std::u16string>{u"save:trades", u"open:/tmp", u"open:", u"message:确定要修改吗?", u"message:?"}));
    // Name and pattern pairs separated by bars become entries joined by ;; with the patterns in
    // parentheses, and the semicolons between patterns turn into spaces.
    EXPECT_EQ(DialogFilterOf(u"CSV 文件|*.csv;*.txt|All|*.*||"), u"CSV 文件 (*.csv *.txt);;All (*.*)");
}

TEST_F(ControlsTest, OnlyHttpAndHttpsAddressesAreOpened) {
    std::vector<std::u16string> opened;
    SetWebOpenerForTest([&](std::u16string_view u) {
        opened.emplace_back(u);
        return true;
    });
    // The scheme is matched without regard to case. An http or https address still fails when it
    // has no host or contains a space or line break.
    struct Case {
        const char16_t* url;
        bool opens;
    } cases[] = {
        {u"https://www.example.com/help?a=1", true}, {u"http://127.0.0.1:8080/", true},
        {u"HTTPS://example.com", true},              {u"file:///etc/passwd", false},
        {u"javascript:alert(1)", false},             {u"/usr/bin/xterm", false},
        {u"https://", false},                        {u"https://exa mple.com", false},
        {u"http://example.com/\n", false},           {u"", false},
        {u"ftp://example.com", false},
    };
    // The failure text narrows each char16_t to char, which keeps these addresses intact because
    // they are all ASCII.
    for (const Case& c : cases) EXPECT_EQ(OpenWebAddress(c.url), c.opens) << std::string(c.url, c.url + std::char_traits<char16_t>::length(c.url));
    SetWebOpenerForTest(nullptr);
    // Only the three accepted addresses reached the opener; the refused ones were stopped before
    // it.
    EXPECT_EQ(opened.size(), 3u);
}

TEST_F(ControlsTest, TheEditClassKeepsItsTextSelectionAndNotifiesItsParent) {
    Recorder& frame = top(RECT{0, 0, 300, 200});
    Recorder& edit = make(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, RECT{10, 10, 210, 34}, frame.hwnd(), 0, "Edit", 1001);
    char cls[16];
    GetClassNameA(edit.hwnd(), cls, 16);
    EXPECT_STREQ(cls, "Edit");
    EXPECT_EQ(GetWindowText(edit.hwnd()), u"test");  // the creation title is the text
    // Dropping the creation messages makes sure the WM_COMMAND found below comes from
    // SetWindowTextW.
    frame.seen.clear();
    SetWindowTextW(edit.hwnd(), u"3856.2");
    EXPECT_EQ(GetWindowText(edit.hwnd()), u"3856.2");
    const Seen* cmd = frame.last(WM_COMMAND);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(LOWORD(cmd->wParam), 1001);
    EXPECT_EQ(HIWORD(cmd->wParam), EN_CHANGE);
    EXPECT_EQ(reinterpret_cast<HWND>(cmd->lParam), edit.hwnd());
    // The end of a selection is exclusive: 1 to 3 in 3856.2 covers "85", so replacing it with 9
    // leaves 396.2.
    SendMessage(edit.hwnd(), EM_SETSEL, 1, 3);
    DWORD start = 0, end = 0;
    SendMessage(edit.hwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 3u);
    SendMessage(edit.hwnd(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"9"));
    EXPECT_EQ(GetWindowText(edit.hwnd()), u"396.2");
    SendMessage(edit.hwnd(), EM_LIMITTEXT, 6, 0);
    // 0 to -1 selects everything, so the whole limit of 6 is free for the new text and 12345678 is
    // cut to 123456.
    SendMessage(edit.hwnd(), EM_SETSEL, 0, -1);
    SendMessage(edit.hwnd(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"12345678"));
    EXPECT_EQ(GetWindowText(edit.hwnd()), u"123456");
    // The replacement was sent with TRUE, which makes it undoable, and one undo brings back the
    // whole earlier text.
    SendMessage(edit.hwnd(), EM_UNDO, 0, 0);
    EXPECT_EQ(GetWindowText(edit.hwnd()), u"396.2");
}

TEST_F(ControlsTest, KeysReachTheEditsProcedureFirstAndTheRestReachesTheEditor) {
    Recorder& frame = top(RECT{0, 0, 300, 200});
    Recorder& edit = make(WS_CHILD | WS_VISIBLE, RECT{10, 10, 210, 34}, frame.hwnd(), 0, "Edit", 7);
    // Returning true consumes the message. The key press is still recorded, so the count below
    // includes Backspace while the text stays 1.5.
    edit.handler = [](UINT m, WPARAM w, LPARAM, LRESULT&) {
        return m == WM_KEYDOWN && w == VK_BACK;  // the procedure keeps Backspace from the editor
    };
    // Clears the creation title, which would otherwise stand in the edit beside the typed
    // characters.
    SetWindowTextW(edit.hwnd(), u"");
    SetFocus(edit.hwnd());
    EXPECT_EQ(GetFocus(), edit.hwnd());
    // With no WM_COMMAND recorded this compares 0 and fails, instead of reading through a null
    // pointer.
    EXPECT_EQ(frame.last(WM_COMMAND) ? HIWORD(frame.last(WM_COMMAND)->wParam) : 0, EN_SETFOCUS);
    uit::KeyPress('1');
    uit::KeyPress(VK_OEM_PERIOD);
    uit::KeyPress('5');
    uit::KeyPress(VK_BACK);
    EXPECT_EQ(GetWindowText(edit.hwnd()), u"1.5");
    EXPECT_GE(edit.count(WM_KEYDOWN), 4);
    SetFocus(frame.hwnd());
    EXPECT_EQ(HIWORD(frame.last(WM_COMMAND)->wParam), EN_KILLFOCUS);
}

TEST_F(ControlsTest, PasswordAndMultiLineEditsAndTheReadOnlyLog) {
    Recorder& frame = top(RECT{0, 0, 300, 300});
    Recorder& pwd = make(WS_CHILD | WS_VISIBLE | ES_PASSWORD, RECT{0, 0, 100, 20}, frame.hwnd(), 0, "Edit", 1);
    SetWindowTextW(pwd.hwnd(), u"secret");
    EXPECT_EQ(GetWindowText(pwd.hwnd()), u"secret");  // the text stays; only the echo is masked
    Recorder& memo = make(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, RECT{0, 30, 200, 130}, frame.hwnd(), 0, "Edit", 2);
    SetWindowTextW(memo.hwnd(), u"line1\nline2");
    EXPECT_EQ(SendMessage(memo.hwnd(), EM_GETLINECOUNT, 0, 0), 2);
    Recorder& log = make(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, RECT{0, 140, 200, 240}, frame.hwnd(), 0,
                         "RichEdit20W", 3);
    // An empty selection at the end makes the replacement an append: the title "test" has length
    // 4, so the caret goes to 4. ES_READONLY stops typing, not EM_REPLACESEL.
    const int end = GetWindowTextLengthW(log.hwnd());
    SendMessage(log.hwnd(), EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessage(log.hwnd(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"登录成功"));
    EXPECT_EQ(GetWindowText(log.hwnd()), u"test登录成功");
    SetWindowTextA(log.hwnd(), "\xC6\xBD\xB2\xD6");  // narrow texts are GBK
    EXPECT_EQ(GetWindowText(log.hwnd()), u"平仓");
    EXPECT_EQ(GetWindowTextA(log.hwnd()), "\xC6\xBD\xB2\xD6");
}

// The height in pixels of what is drawn inside the screen area, its edges (a frame) left out: the
// rows holding a pixel unlike the background above the text.
int inkHeight(RECT area) {
    const std::string path = uit::OutputPath("control_font_actual.png");
    // A failed save or load gives -1 and a picture without ink gives 0; the callers wait for a
    // positive height, so both simply mean try again.
    if (!SaveDesktopPng(path.c_str(), area)) return -1;
    const auto shot = gfx::Image::loadPng(path);
    if (!shot) return -1;
    const int w = shot->width(), h = shot->height();
    // Row 5 lies just inside the 4-pixel margin skipped below. It must stay clear of text, or the
    // ink itself would be taken for the background.
    const uint32_t background = shot->pixel(w / 2, 5);
    // Compares the red, green and blue channels and keeps the largest difference, so faint
    // smoothing around the glyphs is not counted. Against white, a grey of 159 differs by 96 and
    // is ignored, while 158 counts.
    const auto far = [&](uint32_t c) {
        int d = 0;
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>((c >> shift) & 0xFF), b = static_cast<int>((background >> shift) & 0xFF);
            d = std::max(d, std::abs(a - b));
        }
        return d > 96;
    };
    int top = -1, bottom = -1;
    // Only the left two thirds are scanned: in a 400-pixel-wide area x runs from 4 to 265, so
    // anything drawn further right has no effect.
    for (int y = 4; y < h - 4; ++y)
        for (int x = 4; x < w * 2 / 3; ++x)
            if (far(shot->pixel(x, y))) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
    // Both rows are included, so ink from row 20 to row 45 gives 26. Blank rows between them count
    // as well.
    return top < 0 ? 0 : bottom - top + 1;
}

// The edit, rich-edit and date controls draw in the font WM_SETFONT gives them and answer it to
// WM_GETFONT; a null font gives them the default one back.
TEST_F(ControlsTest, EditRichEditAndDateControlsDrawInTheFontTheyAreGiven) {
    Recorder& frame = top(RECT{0, 0, 420, 100});
    gfx::LOGFONTW lf;
    // A negative height asks for the character height in pixels, without the internal leading.
    lf.lfHeight = -36;
    const char16_t face[] = u"Microsoft YaHei";
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    // The font messages below carry the address of this object, not its value, so it has to
    // outlive its use by the controls.
    const gfx::HFONT large = gfx::CreateFontIndirectW(lf);
    const struct {
        const char* cls;
        DWORD style;
    } cases[] = {{"Edit", ES_AUTOHSCROLL}, {"Edit", ES_MULTILINE}, {"RichEdit20W", ES_MULTILINE | ES_READONLY},
                 {"SysDateTimePick32", 0}};
    int id = 21;
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.cls << " " << k.style);
        Recorder& control = make(WS_CHILD | WS_VISIBLE | k.style, RECT{10, 10, 410, 90}, frame.hwnd(), 0, k.cls, id++);
        // Every control gets both a text and a date, so one loop body gives the edits and the date
        // control digits to measure.
        SetWindowTextW(control.hwnd(), u"8888");
        SYSTEMTIME day{};
        day.wYear = 2024, day.wMonth = 8, day.wDay = 8;
        SendMessage(control.hwnd(), DTM_SETSYSTEMTIME, static_cast<WPARAM>(GDT_VALID), reinterpret_cast<LPARAM>(&day));
        // The frame sits at the desktop origin, so the control's rectangle within it also serves
        // as the screen area to capture.
        const RECT area{10, 10, 410, 90};
        int plain = 0;
        // The predicate stores its last measurement in plain. This must be fatal on failure,
        // because with plain at 0 the doubling check below would pass for any picture.
        ASSERT_TRUE(uit::PumpUntil([&] { return (plain = inkHeight(area)) > 0; }));
        SendMessage(control.hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(&large), 1);
        EXPECT_EQ(SendMessage(control.hwnd(), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(&large));
        int given = 0;
        EXPECT_TRUE(uit::PumpUntil([&] { return (given = inkHeight(area)) >= plain * 2; }))
            << "default " << plain << " px, given " << given << " px";
        // Doubling alone could be met by a tiny default: 6 pixels would need only 12. This sets an
        // absolute floor.
        EXPECT_GE(given, 20) << "digits of a 36-pixel font";
        SendMessage(control.hwnd(), WM_SETFONT, 0, 1);
        int back = 0;
        // Repainting follows later, so the height is polled until it equals the first measurement
        // exactly, which shows the default font is back.
        EXPECT_TRUE(uit::PumpUntil([&] { return (back = inkHeight(area)) == plain; })) << back << " px, not " << plain;
        // The next control takes the same rectangle, so this one has to go first or it could end
        // up in the measured picture.
        DestroyWindow(control.hwnd());
    }
}

}  // namespace
}  // namespace kestrune_ui_test
