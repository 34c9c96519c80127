// The toolkit's own controls placed inside a pane take the window system's mouse as they do in a
// dialog: a tree item is selected by a click, an edit takes the focus and the keys, the date field's
// drop-down opens and picks another day, and a window of the program's own (a list, a choice box)
// still hears each press once, whether the pane is docked or floating.

#include "docking_fixture.h"

#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/tree_view.h"

namespace {

using namespace kestrune_docking_test;
using kestrune_ui_test::Recorder;

// One pane carries a tree, an edit, a date field and a recording child window, and the same clicks
// and keys run against all four twice, first with the pane docked and then with it floating. The
// helpers talk to the controls through their window messages and turn client points into the
// screen points the clicks need. The children are made once and keep their state between passes,
// so each check first puts its control back to a known start or measures from its current count.
HTREEITEM insertItem(HWND tree, const char16_t* text, LPARAM data) {
    TVINSERTSTRUCTW ins;
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    // The tree reads only the item fields named in this mask, which is why the rest of the
    // structure can stay unset.
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    ins.item.pszText = const_cast<char16_t*>(text);
    ins.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

SYSTEMTIME dateOf(HWND date) {
    // Zeroed because the message's result is not looked at: if the control fills nothing in, the
    // day reads 0 and cannot match an expected date.
    SYSTEMTIME st{};
    SendMessage(date, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
    return st;
}

POINT onScreen(HWND h, POINT client) {
    ClientToScreen(h, &client);
    return client;
}

class TraderRoomsPaneControls : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        setUpWorkspace("native-controls", 4301);
    }
};

TEST_F(TraderRoomsPaneControls, TreeEditDateAndOwnWindowsTakeTheMouseDockedAndFloating) {
    QKDockingPane* p = pane(u"Controls", 1301);
    ASSERT_NE(mgr().dockPane(p, nullptr, 0.5f), nullptr);
    PumpFor(1);
    const HWND host = p->hwnd();
    // The children have the pane's window as parent, so they travel with it when it floats and the
    // same handles serve both passes.
    const HWND tree = make(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_SHOWSELALWAYS, RECT{4, 4, 150, 120}, host, 0,
                           "SysTreeView32", 2001).hwnd();
    const HTREEITEM first = insertItem(tree, u"MA", 0);
    const HTREEITEM second = insertItem(tree, u"MINE", 1);
    ASSERT_TRUE(first && second);
    const HWND edit = make(WS_CHILD | WS_VISIBLE, RECT{160, 4, 300, 28}, host, 0, "Edit", 2002).hwnd();
    const HWND date = make(WS_CHILD | WS_VISIBLE, RECT{160, 40, 300, 64}, host, 0, "SysDateTimePick32", 2003).hwnd();
    Recorder& list = make(WS_CHILD | WS_VISIBLE, RECT{160, 80, 300, 120}, host, 0, kestrune_ui_test::kPlainClass, 2004);

    const struct {
        const char* where;
        bool floating;
    } cases[] = {{"docked", false}, {"floating", true}};
    // The order matters: the pane starts docked and is never docked again, so the floating case
    // has to come last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        if (c.floating) {
            ASSERT_NE(floatPane(p, RECT{650, 100, 1100, 400}, true), nullptr);
        }
        PumpFor(1);
        ASSERT_TRUE(IsWindowVisible(tree));

        // Selecting the first item by message gives the click something to change; in the floating
        // pass the second item would otherwise still be selected from the docked one.
        SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
        // TVM_GETITEMRECT takes the item's handle from the start of the very rectangle it then
        // fills in. TRUE asks for the bounds of the text alone, so the midpoint falls on the
        // label.
        RECT item;
        *reinterpret_cast<HTREEITEM*>(&item) = second;
        ASSERT_TRUE(SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&item)));
        uit::Click(1, onScreen(tree, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2}));
        EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), second)
            << "a click selects the tree's item";

        // Emptied in each pass, or the floating one would find the docked pass's "ab" beside its
        // own.
        SetWindowTextW(edit, u"");
        uit::Click(1, onScreen(edit, POINT{20, 12}));
        EXPECT_EQ(GetFocus(), edit) << "a click gives the edit the focus";
        uit::TypeText(u"ab");
        EXPECT_EQ(GetWindowText(edit), u"ab");

        // The 15th is set again in each pass: one step right gives the 16th, still in December.
        // Without the reset the second pass would go from 16 to 17.
        SYSTEMTIME day{};
        day.wYear = 2026;
        day.wMonth = 12;
        day.wDay = 15;
        ASSERT_TRUE(SendMessage(date, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&day)));
        RECT dr;
        GetClientRect(date, &dr);
        uit::Click(1, onScreen(date, POINT{dr.right - 6, dr.bottom / 2}));  // the drop-down arrow
        // The right arrow moves the open calendar by one day and Return accepts it and closes the
        // calendar, so the field holds the new date before it is read.
        uit::KeyPress(VK_RIGHT);
        uit::KeyPress(VK_RETURN);
        const SYSTEMTIME picked = dateOf(date);
        EXPECT_EQ(picked.wDay, 16) << "the drop-down calendar picks the next day";
        EXPECT_EQ(picked.wMonth, 12);

        // The count runs on across passes, so only the difference is checked; both a lost press
        // and a doubled one fail.
        const int before = list.count(WM_LBUTTONDOWN);
        uit::Click(1, onScreen(list.hwnd(), POINT{30, 20}));
        EXPECT_EQ(list.count(WM_LBUTTONDOWN), before + 1) << "the program's own window hears the press once";
    }
}

}  // namespace
