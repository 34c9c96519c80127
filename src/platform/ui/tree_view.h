#pragma once
// The "SysTreeView32" system class: a tree of text items with buttons and lines, each item carrying
// one LPARAM of its owner, driven by the tree-view messages below and reporting a change of the
// selected item to its parent as WM_NOTIFY / TVN_SELCHANGEDW. Items are named by HTREEITEM handles
// valid until the item is deleted. UI thread only.

#include <cstdint>

#include "platform/ui/types.h"

namespace platform::ui {

struct TreeItem__;
using HTREEITEM = TreeItem__*;

inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE));

// Styles
constexpr DWORD TVS_HASBUTTONS = 0x0001, TVS_HASLINES = 0x0002, TVS_LINESATROOT = 0x0004,
                TVS_SHOWSELALWAYS = 0x0020;

// Messages
constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;     // lParam: the item, or TVI_ROOT for all
constexpr UINT TVM_EXPAND = TV_FIRST + 2;         // wParam: TVE_*, lParam: the item
constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;    // wParam: text only; lParam: RECT* whose first field holds the item
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;   // wParam: TVGN_*, lParam: the item
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;    // wParam: TVGN_CARET, lParam: the item or null for none
constexpr UINT TVM_SETITEMHEIGHT = TV_FIRST + 27; // wParam: pixels
constexpr UINT TVM_GETITEMHEIGHT = TV_FIRST + 28;
constexpr UINT TVM_SETBKCOLOR = TV_FIRST + 29;    // lParam: COLORREF
constexpr UINT TVM_SETTEXTCOLOR = TV_FIRST + 30;  // lParam: COLORREF
constexpr UINT TVM_GETITEMSTATE = TV_FIRST + 39;  // wParam: the item, lParam: the state mask
constexpr UINT TVM_SETLINECOLOR = TV_FIRST + 40;  // lParam: COLORREF
constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;   // lParam: TVINSERTSTRUCTW*; answers the new item
constexpr UINT TVM_GETITEMW = TV_FIRST + 62;      // lParam: TVITEMW* (hItem and mask set)
constexpr UINT TVM_SETITEMW = TV_FIRST + 63;

constexpr WPARAM TVE_COLLAPSE = 0x0001, TVE_EXPAND = 0x0002, TVE_TOGGLE = 0x0003;
constexpr WPARAM TVGN_ROOT = 0x0000, TVGN_NEXT = 0x0001, TVGN_PARENT = 0x0003, TVGN_CHILD = 0x0004,
                 TVGN_CARET = 0x0009;
constexpr UINT TVIF_TEXT = 0x0001, TVIF_PARAM = 0x0004, TVIF_STATE = 0x0008;
constexpr UINT TVIS_SELECTED = 0x0002, TVIS_EXPANDED = 0x0020;

struct TVITEMW {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    char16_t* pszText = nullptr;  // TVM_GETITEMW: the caller's buffer of cchTextMax characters
    int cchTextMax = 0;
    LPARAM lParam = 0;
};

struct TVINSERTSTRUCTW {
    HTREEITEM hParent = nullptr;       // null or TVI_ROOT: a top-level item
    HTREEITEM hInsertAfter = nullptr;  // TVI_LAST (or null), TVI_FIRST, or a sibling
    TVITEMW item;
};

// WM_NOTIFY
struct NMHDR {
    HWND hwndFrom = nullptr;
    uintptr_t idFrom = 0;
    UINT code = 0;
};
constexpr UINT TVN_SELCHANGEDW = static_cast<UINT>(-451);
constexpr UINT TVC_UNKNOWN = 0x0000, TVC_BYMOUSE = 0x0001, TVC_BYKEYBOARD = 0x0002;
struct NMTREEVIEWW {
    NMHDR hdr;
    UINT action = 0;  // TVC_*
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag{};
};

}  // namespace platform::ui
