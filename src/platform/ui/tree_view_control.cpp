// The "SysTreeView32" system class on the toolkit's tree widget: one column of text items filling the
// window's client area, each carrying an LPARAM, with the window system's tree-view messages and the
// selection-change notification to the parent. Handles are the items themselves; the tree keeps the
// set of its live items so that a stale handle is answered as unknown, never followed.
#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QVariant>
#include <QtGui/QFont>
#include <QtGui/QPalette>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItem>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gfx/gdi_objects.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/system_classes.h"
#include "platform/ui/tree_view.h"

namespace platform::ui::detail {
namespace {

// Where each item keeps its owner's LPARAM, stored as a 64-bit integer.
constexpr int kDataRole = Qt::UserRole;

// Rows of the height the owner set (0: the font's).
class RowHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int height = 0;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        if (height > 0) s.setHeight(height);
        return s;
    }
};

// What the tree keeps beside the widget.
class TreeState : public QObject {
public:
    // Made a child of the tree widget, so it lives exactly as long as the tree whose events and
    // items it follows.
    TreeState(HWND h, QObject* parent) : QObject(parent), hwnd(h) {}
    HWND hwnd;
    // Every item inserted and not yet deleted, at all levels. It is what handles are checked
    // against, so inserting and deleting must keep it in step with the widget.
    QSet<QTreeWidgetItem*> items;
    RowHeightDelegate* rows = nullptr;
    COLORREF lineColour = 0;
    bool quiet = false;        // deleting: no notifications
    bool programmatic = false; // TVM_SELECTITEM: the change is not the user's
    // The current item as last seen by notifySelection. Caret and selected-state queries answer
    // from it, and it becomes itemOld of the next notification, so it must never point at a
    // deleted item.
    QTreeWidgetItem* lastCurrent = nullptr;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Focus that reaches the tree widget directly, as by a click, is carried over to the
        // layer's window. The GetFocus test keeps this from repeating when the layer already has
        // it there; the event itself goes on to the widget.
        if (e->type() == QEvent::FocusIn && GetFocus() != hwnd) SetFocus(hwnd);
        return false;
    }
};

// The tree is found through the host's focus proxy, which createTreeViewControl sets. Null before
// that, or when the proxy is no tree widget.
QTreeWidget* treeOf(WindowRecord& rec) {
    auto* host = static_cast<QWidget*>(rec.widget);
    return host ? qobject_cast<QTreeWidget*>(host->focusProxy()) : nullptr;
}

constexpr const char* kStateProperty = "ksTreeState";

// The property holds an untyped pointer, so only a TreeState may ever be stored under this name.
TreeState* stateOf(QTreeWidget* t) {
    return t ? static_cast<TreeState*>(t->property(kStateProperty).value<void*>()) : nullptr;
}

HTREEITEM handleOf(QTreeWidgetItem* item) { return reinterpret_cast<HTREEITEM>(item); }

// Compares the address only and reads nothing through the handle. The TVI_* markers are never in
// the set and so give null, which means callers have to test for them separately.
QTreeWidgetItem* itemOf(TreeState& s, HTREEITEM h) {
    auto* item = reinterpret_cast<QTreeWidgetItem*>(h);
    return item != nullptr && s.items.contains(item) ? item : nullptr;
}

QColor qcolour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Deleting an item deletes its whole subtree, so the children are dropped from the set as well.
// Must run while the item is still alive, because it walks the child list.
void forget(TreeState& s, QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i) forget(s, item->child(i));
    s.items.remove(item);
    if (s.lastCurrent == item) s.lastCurrent = nullptr;
}

// Takes over only the fields named in the mask; the others keep their values. A null text pointer
// also leaves the text as it was.
void fillItem(QTreeWidgetItem* out, const TVITEMW& in) {
    if ((in.mask & TVIF_TEXT) && in.pszText) out->setText(0, QString::fromUtf16(in.pszText));
    if (in.mask & TVIF_PARAM) out->setData(0, kDataRole, QVariant::fromValue<qlonglong>(in.lParam));
}

void notifySelection(QTreeWidget* t, TreeState& s, QTreeWidgetItem* now) {
    QTreeWidgetItem* before = s.lastCurrent;
    // Updated before the quiet test, so silent changes are tracked too, and before the message is
    // sent, so a parent that asks for TVGN_CARET while handling it gets the new item.
    s.lastCurrent = now;
    if (s.quiet || before == now) return;
    WindowRecord* rec = lookup(s.hwnd);
    if (!rec || !rec->parent || rec->destroying) return;
    NMTREEVIEWW nm;
    nm.hdr.hwndFrom = s.hwnd;
    nm.hdr.idFrom = rec->id;
    nm.hdr.code = TVN_SELCHANGEDW;
    nm.action = s.programmatic ? TVC_UNKNOWN : TVC_BYMOUSE;
    nm.itemOld.hItem = handleOf(before);
    nm.itemOld.mask = TVIF_PARAM;
    // Reads the previous item, which is why forget clears lastCurrent when that item goes.
    nm.itemOld.lParam = before ? before->data(0, kDataRole).toLongLong() : 0;
    nm.itemNew.hItem = handleOf(now);
    nm.itemNew.mask = TVIF_PARAM;
    nm.itemNew.lParam = now ? now->data(0, kDataRole).toLongLong() : 0;
    (void)t;
    // The record lives on this stack frame; the parent may use the pointer only while it handles
    // the message.
    SendMessage(rec->parent, WM_NOTIFY, static_cast<WPARAM>(rec->id), reinterpret_cast<LPARAM>(&nm));
}

QTreeWidgetItem* nextItem(QTreeWidget* t, TreeState& s, WPARAM how, HTREEITEM from) {
    QTreeWidgetItem* item = itemOf(s, from);
    switch (how) {
    case TVGN_ROOT: return t->topLevelItemCount() > 0 ? t->topLevelItem(0) : nullptr;
    case TVGN_CARET: return s.lastCurrent;
    case TVGN_CHILD:
        // The first top-level item counts as the first child of the root, whether that is named by
        // null or by TVI_ROOT.
        if (from == nullptr || from == TVI_ROOT) return t->topLevelItemCount() > 0 ? t->topLevelItem(0) : nullptr;
        return item && item->childCount() > 0 ? item->child(0) : nullptr;
    case TVGN_PARENT: return item ? item->parent() : nullptr;
    case TVGN_NEXT: {
        if (!item) return nullptr;
        QTreeWidgetItem* parent = item->parent();
        // The position is looked up on every call, as items store none. With three siblings, the
        // one at index 1 gives index 2; the one at index 2 gives null, because 2 + 1 reaches the
        // count.
        const int i = parent ? parent->indexOfChild(item) : t->indexOfTopLevelItem(item);
        const int n = parent ? parent->childCount() : t->topLevelItemCount();
        if (i + 1 >= n) return nullptr;
        return parent ? parent->child(i + 1) : t->topLevelItem(i + 1);
    }
    default: return nullptr;
    }
}

}  // namespace

void createTreeViewControl(WindowRecord& rec, const CREATESTRUCTW& cs) {
    auto* host = static_cast<QWidget*>(rec.widget);
    if (!host) return;
    auto* t = new QTreeWidget(host);
    t->setColumnCount(1);
    t->setHeaderHidden(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    // Without TVS_LINESATROOT, top-level items get no expand mark.
    t->setRootIsDecorated((cs.style & TVS_LINESATROOT) != 0);
    t->setFrameShape(QFrame::NoFrame);
    auto* state = new TreeState(rec.handle, t);
    t->setProperty(kStateProperty, QVariant::fromValue<void*>(state));
    state->rows = new RowHeightDelegate(t);
    t->setItemDelegate(state->rows);
    // The one path by which the widget's own changes of current item, by the user or by code,
    // reach notifySelection.
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [t, state](QTreeWidgetItem* now, QTreeWidgetItem*) {
        notifySelection(t, *state, now);
    });
    // cs.cx and cs.cy measure the whole window, so the insets come off: 200 wide with insets of 2
    // on both sides leaves 196. A window smaller than its insets gives 0, not a negative size.
    t->setGeometry(rec.inset.left, rec.inset.top, std::max(0, cs.cx - rec.inset.left - rec.inset.right),
                   std::max(0, cs.cy - rec.inset.top - rec.inset.bottom));
    t->installEventFilter(state);
    host->setFocusProxy(t);
    t->show();
}

LRESULT treeViewClassProc(WindowRecord& rec, UINT m, WPARAM w, LPARAM l) {
    QTreeWidget* t = treeOf(rec);
    TreeState* s = stateOf(t);
    // Messages that arrive before the tree has been made get the default handling.
    if (!t || !s) return defaultProc(rec, m, w, l);
    switch (m) {
    case WM_SIZE:
        // WM_SIZE carries the client size, so here the insets only shift the position and are not
        // subtracted again.
        t->setGeometry(rec.inset.left, rec.inset.top, LOWORD(static_cast<uintptr_t>(l)), HIWORD(static_cast<uintptr_t>(l)));
        return 0;
    case WM_SETREDRAW:
        t->setUpdatesEnabled(w != 0);
        if (w != 0) t->viewport()->update();
        return 0;
    case WM_SETFONT: {
        rec.font = reinterpret_cast<void*>(w);
        gfx::LOGFONTW lf;
        // wParam is the address of an HFONT, not the handle's own value. An unreadable font leaves
        // the tree's font unchanged, though rec.font is already replaced.
        const auto* font = reinterpret_cast<const gfx::HFONT*>(w);
        if (font && gfx::GetObjectLogFont(*font, &lf)) {
            QFont f(QString::fromUtf16(lf.lfFaceName));
            // The sign of lfHeight is dropped: -12 and 12 both give 12 pixels, and 0 keeps the
            // default size.
            if (lf.lfHeight != 0) f.setPixelSize(std::abs(lf.lfHeight));
            if (lf.lfWeight >= 600) f.setBold(true);
            t->setFont(f);
        }
        return 0;
    }
    case TVM_INSERTITEMW: {
        const auto* ins = reinterpret_cast<const TVINSERTSTRUCTW*>(l);
        if (!ins) return 0;
        QTreeWidgetItem* parent = ins->hParent == nullptr || ins->hParent == TVI_ROOT ? nullptr : itemOf(*s, ins->hParent);
        // An unknown parent is refused before the item is allocated, so nothing has to be freed.
        if (ins->hParent != nullptr && ins->hParent != TVI_ROOT && !parent) return 0;
        auto* item = new QTreeWidgetItem;
        fillItem(item, ins->item);
        // The default is to append. A sibling at index 1 gives position 2. A sibling under another
        // parent has index -1 here, which gives 0, and the range test below turns that into an
        // append; only TVI_FIRST may keep 0.
        const int count = parent ? parent->childCount() : t->topLevelItemCount();
        int at = count;
        if (ins->hInsertAfter == TVI_FIRST) at = 0;
        else if (QTreeWidgetItem* after = itemOf(*s, ins->hInsertAfter))
            at = (parent ? parent->indexOfChild(after) : t->indexOfTopLevelItem(after)) + 1;
        if (at <= 0 || at > count) at = ins->hInsertAfter == TVI_FIRST ? 0 : count;
        // Should the insertion change the current item, lastCurrent follows but the parent hears
        // nothing.
        s->quiet = true;
        if (parent) parent->insertChild(at, item);
        else t->insertTopLevelItem(at, item);
        s->quiet = false;
        s->items.insert(item);
        return reinterpret_cast<LRESULT>(item);
    }
    case TVM_DELETEITEM: {
        // Null clears the tree just as TVI_ROOT does.
        const auto h = reinterpret_cast<HTREEITEM>(l);
        s->quiet = true;
        if (h == TVI_ROOT || h == nullptr) {
            t->clear();
            s->items.clear();
            s->lastCurrent = nullptr;
        } else if (QTreeWidgetItem* item = itemOf(*s, h)) {
            // The order matters: forget still reads the item and its children, and the delete then
            // takes the item out of the widget together with its subtree.
            forget(*s, item);
            delete item;
        } else {
            s->quiet = false;
            return FALSE;
        }
        // The widget may have moved the current item to a neighbour. That one is adopted silently,
        // so the next notification names it as the old item.
        s->lastCurrent = t->currentItem();
        s->quiet = false;
        return TRUE;
    }
    case TVM_EXPAND: {
        QTreeWidgetItem* item = itemOf(*s, reinterpret_cast<HTREEITEM>(l));
        if (!item) return FALSE;
        // TVE_EXPAND opens, TVE_TOGGLE reverses the present state, and any other value closes.
        const bool open = w == TVE_EXPAND || (w == TVE_TOGGLE && !item->isExpanded());
        item->setExpanded(open);
        return TRUE;
    }
    case TVM_GETITEMSTATE: {
        QTreeWidgetItem* item = itemOf(*s, reinterpret_cast<HTREEITEM>(w));
        if (!item) return 0;
        UINT state = 0;
        if (item->isExpanded()) state |= TVIS_EXPANDED;
        if (item == s->lastCurrent) state |= TVIS_SELECTED;
        // An expanded, selected item has 0x22; with the mask 0x20 the answer is 0x20.
        return static_cast<LRESULT>(state & static_cast<UINT>(l));
    }
    case TVM_SELECTITEM: {
        if (w != TVGN_CARET) return FALSE;
        const auto h = reinterpret_cast<HTREEITEM>(l);
        QTreeWidgetItem* item = itemOf(*s, h);
        // A null handle is a request to select nothing, while a non-null one that is unknown is
        // refused.
        if (h != nullptr && !item) return FALSE;
        // currentItemChanged fires inside setCurrentItem, so the flag has to span the calls for
        // the notification to carry TVC_UNKNOWN. The extra notifySelection below sends no second
        // message, as it finds the selection already recorded.
        s->programmatic = true;
        if (item) {
            t->setCurrentItem(item);
        } else {
            t->clearSelection();
            t->setCurrentItem(nullptr);
            notifySelection(t, *s, nullptr);  // the widget may hold no current item already
        }
        s->programmatic = false;
        return TRUE;
    }
    case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(nextItem(t, *s, w, reinterpret_cast<HTREEITEM>(l)));
    case TVM_GETITEMW: case TVM_SETITEMW: {
        auto* item = reinterpret_cast<TVITEMW*>(l);
        QTreeWidgetItem* it = item ? itemOf(*s, item->hItem) : nullptr;
        if (!it) return FALSE;
        if (m == TVM_SETITEMW) {
            fillItem(it, *item);
            return TRUE;
        }
        if (item->mask & TVIF_PARAM) item->lParam = it->data(0, kDataRole).toLongLong();
        if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
            const QString text = it->text(0);
            // One place is held back for the terminator: a buffer of 4 receives "Hel" and a zero
            // from "Hello". Lengths count UTF-16 units.
            const size_t n = std::min(static_cast<size_t>(text.size()), static_cast<size_t>(item->cchTextMax) - 1);
            std::memcpy(item->pszText, text.utf16(), n * sizeof(char16_t));
            item->pszText[n] = 0;
        }
        if (item->mask & TVIF_STATE)
            item->state = (it->isExpanded() ? TVIS_EXPANDED : 0) | (it == s->lastCurrent ? TVIS_SELECTED : 0);
        return TRUE;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(s->items.size());
    case TVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(l);
        if (!r) return FALSE;
        HTREEITEM h;
        // The caller's RECT brings the handle in its first bytes and takes the result in the same
        // memory, so the handle is copied out before anything is written. A pointer can be wider
        // than one field, hence the byte copy.
        std::memcpy(&h, r, sizeof h);
        QTreeWidgetItem* item = itemOf(*s, h);
        if (!item) return FALSE;
        QRect q = t->visualItemRect(item);
        // An item with no row laid out, such as one under a collapsed parent, has no rectangle.
        if (q.isEmpty()) return FALSE;
        const QPoint origin = t->viewport()->mapTo(static_cast<QWidget*>(rec.widget), QPoint(0, 0));
        // From viewport coordinates to those of the host, then to the client area by taking off
        // the insets. QRect's right and bottom are inclusive, so RECT needs one more: left 0 and
        // width 100 give right() 99, stored as 100.
        q.translate(origin - QPoint(rec.inset.left, rec.inset.top));
        *r = RECT{q.left(), q.top(), q.right() + 1, q.bottom() + 1};
        return TRUE;
    }
    case TVM_SETITEMHEIGHT: {
        // Answers the height set before, 0 if none was. The new one is at least 1, because 0 would
        // mean the font's height to the delegate.
        const LRESULT before = s->rows->height;
        s->rows->height = std::max(1, static_cast<int>(static_cast<intptr_t>(w)));
        // Rows already laid out keep their old height until the layout asks the delegate again.
        t->doItemsLayout();
        return before;
    }
    case TVM_GETITEMHEIGHT: return s->rows->height > 0 ? s->rows->height : t->fontMetrics().height();
    case TVM_SETBKCOLOR: case TVM_SETTEXTCOLOR: {
        QPalette p = t->palette();
        const QColor c = qcolour(static_cast<COLORREF>(l));
        // Each colour goes into two palette roles, for the item area and for the widget around it.
        if (m == TVM_SETBKCOLOR) {
            p.setColor(QPalette::Base, c);
            p.setColor(QPalette::Window, c);
        } else {
            p.setColor(QPalette::Text, c);
            p.setColor(QPalette::WindowText, c);
        }
        t->setPalette(p);
        return 0;
    }
    case TVM_SETLINECOLOR: {
        // The toolkit's style draws the branch marks itself; the colour is kept for the owner.
        const LRESULT before = static_cast<LRESULT>(s->lineColour);
        s->lineColour = static_cast<COLORREF>(l);
        return before;
    }
    default: return defaultProc(rec, m, w, l);
    }
}

}  // namespace platform::ui::detail
