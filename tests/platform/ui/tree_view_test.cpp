// The "SysTreeView32" class: items inserted last with their data, expansion and its state, selecting
// none, a click reported to the parent as TVN_SELCHANGEDW with the item's data, deleting all without
// notifications, stale handles refused, and the colours and item height it draws with.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gfx/image.h"
#include "platform/ui/application.h"
#include "platform/ui/paint.h"
#include "platform/ui/tree_view.h"
#include "ui_fixture.h"

namespace kestrune_ui_test {
namespace {

using TreeViewTest = UiTest;

// Appends an item as the parent's last child and returns its handle, or null when the tree refuses
// the parent. The mask names text and data as the only item fields filled in; the others stay
// unset.
HTREEITEM insert(HWND tree, HTREEITEM parent, const char16_t* text, LPARAM data) {
    TVINSERTSTRUCTW ins;
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    ins.item.pszText = const_cast<char16_t*>(text);
    ins.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

// Reads an item's data back. The message answers zero for a handle the tree refuses, and -999 then
// stands for "no such item": the items stored here carry -1, 0 or 1, so the two can't be mixed up.
LPARAM dataOf(HWND tree, HTREEITEM item) {
    TVITEMW it;
    it.mask = TVIF_PARAM;
    it.hItem = item;
    return SendMessage(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)) ? it.lParam : -999;
}

bool expanded(HWND tree, HTREEITEM item) {
    return SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) & TVIS_EXPANDED;
}

TEST_F(TreeViewTest, TreeItemsKeepTheirDataExpandAndReportClicksToTheParent) {
    Recorder& frame = top(RECT{100, 100, 400, 400});
    std::vector<LPARAM> seenSelections;
    frame.handler = [&](UINT m, WPARAM, LPARAM l, LRESULT&) {
        // The notification's record lives only during the call.
        if (m == WM_NOTIFY && reinterpret_cast<const NMHDR*>(l)->code == TVN_SELCHANGEDW) {
            const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(l);
            EXPECT_EQ(nm->hdr.idFrom, 2001u);
            // A null new item means that nothing is selected, recorded as -1. The group items
            // carry -1 as well, but none of them is selected in this test, so here -1 can mean
            // only an empty selection.
            seenSelections.push_back(nm->itemNew.hItem ? nm->itemNew.lParam : -1);
        }
        return false;
    };
    Recorder& tree = make(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                              TVS_SHOWSELALWAYS,
                          RECT{10, 10, 210, 280}, frame.hwnd(), 0, "SysTreeView32", 2001);
    const HWND t = tree.hwnd();
    char cls[16];
    GetClassNameA(t, cls, 16);
    EXPECT_STREQ(cls, "SysTreeView32");
    SendMessage(t, WM_SETREDRAW, FALSE, 0);
    const HTREEITEM a = insert(t, TVI_ROOT, u"系统公式", -1);
    const HTREEITEM a1 = insert(t, a, u"指标公式", -1);
    const HTREEITEM ma = insert(t, a1, u"MA", 0);
    const HTREEITEM b = insert(t, TVI_ROOT, u"用户公式", -1);
    const HTREEITEM b1 = insert(t, b, u"指标公式", -1);
    const HTREEITEM mine = insert(t, b1, u"MINE", 1);
    ASSERT_TRUE(a && a1 && ma && b && b1 && mine);
    EXPECT_EQ(SendMessage(t, TVM_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(t, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(a))), b)
        << "appended last";
    EXPECT_EQ(dataOf(t, ma), 0);
    EXPECT_EQ(dataOf(t, mine), 1);
    EXPECT_EQ(dataOf(t, b), -1);
    // Opening all four groups and then closing the first inner one leaves five rows in view: a,
    // a1, b, b1 and mine. The item to be clicked has to be among them, while ma is hidden.
    for (HTREEITEM n : {a, a1, b, b1}) SendMessage(t, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(n));
    SendMessage(t, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(a1));
    EXPECT_TRUE(expanded(t, a));
    EXPECT_FALSE(expanded(t, a1));
    SendMessage(t, TVM_SETITEMHEIGHT, 26, 0);
    EXPECT_EQ(SendMessage(t, TVM_GETITEMHEIGHT, 0, 0), 26);
    SendMessage(t, TVM_SETBKCOLOR, 0, 0x1E1E1E);
    SendMessage(t, TVM_SETTEXTCOLOR, 0, 0xD2D2D2);
    SendMessage(t, TVM_SELECTITEM, TVGN_CARET, 0);
    SendMessage(t, WM_SETREDRAW, TRUE, 0);
    UpdateWindow(t);
    uit::PumpFor(10);

    // The rectangle serves both ways: TVM_GETITEMRECT takes the item's handle from its first
    // bytes, then overwrites it with the bounds. TRUE asks for the text's bounds alone, so their
    // middle is a point on the text.
    RECT r;
    *reinterpret_cast<HTREEITEM*>(&r) = mine;
    ASSERT_TRUE(SendMessage(t, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
    EXPECT_EQ(r.bottom - r.top, 26);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(t, &p);
    uit::Click(1, p);
    EXPECT_EQ(seenSelections, std::vector<LPARAM>{1}) << "the click reports the item's data";
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(t, TVM_GETNEXTITEM, TVGN_CARET, 0)), mine);
    SendMessage(t, TVM_SELECTITEM, TVGN_CARET, 0);
    EXPECT_EQ(seenSelections, (std::vector<LPARAM>{1, -1})) << "selecting none is reported too";
    EXPECT_EQ(SendMessage(t, TVM_GETNEXTITEM, TVGN_CARET, 0), 0);

    const std::string path = uit::OutputPath("tree_view_colours.png");
    ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{100, 100, 400, 400}));
    auto shot = platform::gfx::Image::loadPng(path);
    ASSERT_TRUE(shot.has_value());
    std::remove(path.c_str());
    // Picture point (150, 250) lies inside the tree, which covers x 10 to 210 and y 10 to 280
    // there. Five rows of 26 take 130 pixels and end near y 141, well above it. The mask drops the
    // top byte, and with three equal channels their order doesn't matter.
    EXPECT_EQ(shot->pixel(150, 250) & 0xFFFFFF, 0x1E1E1Eu) << "the background colour below the items";

    // Deleting with nothing selected couldn't show that the notification is held back, so an item
    // is selected first. That selection reports 0, which the clear removes before the deletion.
    SendMessage(t, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(ma));
    seenSelections.clear();
    EXPECT_TRUE(SendMessage(t, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
    EXPECT_TRUE(seenSelections.empty()) << "deleting all reports nothing";
    EXPECT_EQ(SendMessage(t, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(dataOf(t, mine), -999) << "a deleted item's handle is refused";
    EXPECT_FALSE(SendMessage(t, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a)));
    EXPECT_EQ(insert(t, ma, u"orphan", 3), nullptr) << "no insert under a deleted parent";
}

}  // namespace
}  // namespace kestrune_ui_test
