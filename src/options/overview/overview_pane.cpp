/*
 * Hosts the four volatility views in one docking window and feeds them from data_. A product
 * arrives from the picker or from saved state, and setUnderlying() hands it to data_ and
 * reattaches the views to its chain. Data messages then run through data_ to the views'
 * recompute(), and a repaint follows. Painting goes the other way: renderFrame() lets the active
 * view draw its 3-D part, and drawOverlay() adds the flat parts, header and progress. busy_,
 * painting_ and paneMutex_ keep a product change and a frame apart.
 */
#include "options/overview/overview_pane.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "app/command_result_notice.h"
#include "app/ui_scale.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "chart/engine/render/d3d_pane_surface.h"
#include "contract/frontend_account_list.h"
#include "core/trace_print_utf8.h"
#include "options/overview/overview_views.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/timers.h"
#include "platform/ui/window.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/popups/product_select_items.h"
#include "ui/controls/popups/product_select_wnd.h"
#include "ui/docking/pane_accounts.h"
#include "ui/docking/pane_binding_json.h"
#include "ui/docking/pane_link.h"
#include "ui/docking/pane_type_registry.h"

namespace pui = platform::ui;
using options::SubViewPoint;
using options::SubViewRect;
using tillerbay::ZRContract;

namespace {

constexpr int kOverviewLayerKey = 1;
constexpr std::size_t kMaxAccountIdLength = 32;

// A steady clock, so setting the system time neither stalls nor hurries the one-second check in
// onTimer().
std::uint64_t tickCountMs() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// The coordinates are read as signed values, so a point above the window has a negative y; the
// mouse handlers test for that.
SubViewPoint pointOf(pui::LPARAM l) {
    return SubViewPoint{static_cast<float>(pui::GET_X_LPARAM(l)), static_cast<float>(pui::GET_Y_LPARAM(l))};
}

// Cuts text that is too long and still ends it with a zero; null becomes an empty string.
void copyText(char* out, std::size_t size, const char* text) { std::snprintf(out, size, "%s", text != nullptr ? text : ""); }

}  // namespace

CDockingOptionUnderlyingOverviewWnd::CDockingOptionUnderlyingOverviewWnd(options::OverviewDataSources sources)
    : data_(std::move(sources)) {
    setPaneType(kPaneType);
    rememberFloatingGeometry = true;
    data_.interestRate = 0.02;
}

// The data source is closed first so that it stops working for a window that is going away. The
// views go next, while the surface they draw on still exists.
CDockingOptionUnderlyingOverviewWnd::~CDockingOptionUnderlyingOverviewWnd() {
    data_.close();
    subViews_.clear();
    surface_.reset();
}

float CDockingOptionUnderlyingOverviewWnd::headerHeight() const {
    return static_cast<float>(chart::engine::getScaledMetric(chart::engine::UiMetric{chart::engine::RowHeight, 0}));
}

tillerbay::D3DWindowContext* CDockingOptionUnderlyingOverviewWnd::renderContext() const {
    return surface_ ? surface_->context() : nullptr;
}

float CDockingOptionUnderlyingOverviewWnd::zoom() const {
    return surface_ && surface_->context() ? surface_->context()->fovScale : 1.0f;
}

int CDockingOptionUnderlyingOverviewWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
    if (OnCreate(w, l) == -1) return -1;
    data_.bindWindow(hwnd());
    const float scale = std::max(1.0f, uiScale());
    // A surface that fails to start is dropped but the window is still created, so code that draws
    // must test surface_ for null.
    surface_ = std::make_unique<tillerbay::D3DPaneSurface>(hwnd());
    if (!surface_->init(scale)) {
        surface_.reset();
        return 0;
    }
    // The callback holds a bare this; it stays valid because the surface belongs to this window
    // and is reset in its destructor.
    surface_->compositor().registerLayer("overview", kOverviewLayerKey,
                                         [this](tillerbay::D3DWindowContext* ctx, const platform::gfx::RectF&, bool) {
                                             drawOverlay(ctx);
                                         });
    return 0;
}

void CDockingOptionUnderlyingOverviewWnd::subscribe() {
    tabTitles_ = {"选择合约", "波动率", "期限结构", "偏度", "曲面"};
    // Zero-sized rectangles until the first paint: they can be indexed, but no click lands in
    // them.
    tabRects_.assign(tabTitles_.size(), SubViewRect{0, 0, 0, 0});
    // The order of the views matters: view i belongs to tab i + 1, because tab 0 is the product
    // button, and smileView() expects the smile at index 3.
    subViews_ = options::makeOverviewSubViews();
    for (auto& view : subViews_) view->attach(this);
    activateSubView(0);
    refreshTitle();
}

void CDockingOptionUnderlyingOverviewWnd::unsubscribe() {
    if (hwnd() != nullptr) pui::KillTimer(hwnd(), options::kDataTimerId);
    if (QKClientProxy* proxy = clientProxy()) proxy->ticks().unsubscribeTicksForHandler(this);
    data_.close();
}

void CDockingOptionUnderlyingOverviewWnd::onTick(const QKTick&) {
    // The tick's content is not read here; it just marks the pane for drawing. During a product
    // change even that is skipped.
    if (!busy_) setDirty();
}

bool CDockingOptionUnderlyingOverviewWnd::mayClose() {
    // A running load refuses the close and is asked to stop, so a later attempt can succeed once
    // loading() has turned false.
    if (data_.loading()) {
        data_.requestDayBarStop();
        return false;
    }
    return true;
}

void CDockingOptionUnderlyingOverviewWnd::flushWindowState() {
    data_.close();
    CDockingWndZRBase::flushWindowState();
}

void CDockingOptionUnderlyingOverviewWnd::activateSubView(int index) {
    // A bad index leaves the current view active, which also covers a call made before subscribe()
    // has created the views.
    if (index < 0 || index >= static_cast<int>(subViews_.size())) return;
    for (auto& view : subViews_) view->active = false;
    activeIndex_ = index;
    subViews_[static_cast<std::size_t>(index)]->active = true;
    if (stateActive()) saveWindowState();
    repaint();
}

void CDockingOptionUnderlyingOverviewWnd::selectExpiry(int index) { data_.selectExpiry(index); }

options::COptionSubView_IVSmile* CDockingOptionUnderlyingOverviewWnd::smileView() const {
    // Null until subscribe() has filled the list, so callers test the result.
    return subViews_.size() >= 4 ? options::asSmileView(subViews_[3].get()) : nullptr;
}

void CDockingOptionUnderlyingOverviewWnd::openSmileOnExpiry(int expiry) {
    activateSubView(3);
    if (options::COptionSubView_IVSmile* smile = smileView()) options::showSmileExpiry(*smile, expiry);
    repaint();
}

// Switches the pane to a product under paneMutex_, so that no frame is drawn while the chain is
// being replaced. Passing the product already shown skips the reload but still refreshes the title
// and starts the data timer. A null product is not handed to data_, which keeps what it has.
void CDockingOptionUnderlyingOverviewWnd::setUnderlying(const ZRContract* product) {
    std::lock_guard<std::mutex> lock(paneMutex_);
    if (busy_) return;
    busy_ = true;
    data_.busy = true;
    // A choice made by the user replaces a saved product still waiting to be restored; otherwise
    // the next check would switch the pane back to the saved one.
    if (!applyingPending_) pendingProduct_ = Json::Value(Json::objectValue);
    const ZRContract* current = data_.product();
    const bool same = current != nullptr && product != nullptr && current->sameAs(product);
    if (!same) {
        if (QKClientProxy* proxy = clientProxy()) proxy->ticks().unsubscribeTicksForHandler(this);
        // The views let go of the chain before setProduct() may change it, and get the pointer and
        // their title buttons back afterwards.
        for (auto& view : subViews_) {
            view->chain = nullptr;
            view->buildTitleButtons(nullptr);
        }
        if (product != nullptr) data_.setProduct(*product);
        for (auto& view : subViews_) {
            view->chain = data_.product() != nullptr ? data_.chain() : nullptr;
            view->buildTitleButtons(data_.product());
        }
    }
    refreshTitle();
    if (hwnd() != nullptr) {
        // Posted and not sent, so it is handled after this method has returned and released the
        // mutex.
        pui::PostMessage(hwnd(), ui::docking::kDockLayoutChangedMessage, 0, 0);
        if (data_.product() != nullptr) startTrackedTimer(options::kDataTimerId, options::kDataTimerMs);
    }
    busy_ = false;
    data_.busy = false;
    // While a saved product is being applied the save is left to applyPendingProduct():
    // pendingProduct_ is still filled here, and saveState() would write it in place of the new
    // product.
    if (!applyingPending_ && stateActive()) saveWindowState();
    repaint();
}

void CDockingOptionUnderlyingOverviewWnd::refreshTitle() {
    const ZRContract* p = data_.product();
    std::string name;
    if (p != nullptr) {
        const bool multiLeg = p->multilegContractClass >= 0 && p->longName[0] != '\0';
        // Contract names are held in GBK, while title_ is UTF-8 and the window wants UTF-16, hence
        // the two conversions.
        const char* gbk = multiLeg ? p->longName : p->contractName;
        name = "-" + platform::os::gbkToUtf8(gbk);
    }
    title_ = "波动率分析" + name;
    setTitle(platform::os::utf8ToUtf16(title_));
}

void CDockingOptionUnderlyingOverviewWnd::linkOptionContract(const char* code, std::uint32_t kind) {
    const ZRContract* p = data_.product();
    // Without an account the linked panes could not tell which login the option belongs to, so
    // nothing is broadcast and a trace line is left.
    if (p == nullptr || p->accountId[0] == '\0') {
        TracePrintUtf8("[ACCT-INVARIANT] 期权概览联动: 产品未带账户, 不联动 contract=%s\n", code != nullptr ? code : "");
        return;
    }
    ZRContract option(code, kind);
    // The option takes its exchange type, user and account from the product; code and kind alone
    // do not carry them.
    option.exchange_type = p->exchange_type;
    copyText(option.userId, sizeof option.userId, p->userId);
    copyText(option.accountId, sizeof option.accountId, p->accountId);
    // The context is given the address of a local contract, so it must not be kept beyond this
    // broadcast.
    const ui::docking::PaneLinkContext context(this, &option, nullptr);
    ui::docking::broadcastPaneLink(hwnd(), context, ui::docking::kLinkCharts | ui::docking::kLinkDoms);
}

void CDockingOptionUnderlyingOverviewWnd::openProductPicker() {
    if (hwnd() == nullptr) return;
    std::vector<ui::controls::ProductSelectItem> items;
    if (clientProxy() != nullptr) items = ui::controls::buildExchangeSelectItems(true, nullptr);
    if (items.empty()) {
        // Nothing to choose from: the user hears why instead of a click that does nothing.
        std::unique_ptr<UiNotice> notice = makeUiNotice(
            2, platform::os::utf8ToGbk(clientProxy() == nullptr ? "选择产品: 后台尚未连接, 没有可选的期权产品"
                                                                : "选择产品: 已登录账户的合约表中没有期权产品")
                   .c_str());
        if (noticeServices().postToMainWindow) noticeServices().postToMainWindow(notice);
        return;
    }
    const ZRContract* p = data_.product();
    // The popup opens at the lower left corner of the product tab as last drawn, converted from
    // client to screen coordinates.
    pui::POINT anchor{static_cast<int>(tabRects_[0].left), static_cast<int>(tabRects_[0].bottom)};
    pui::ClientToScreen(hwnd(), &anchor);
    // Reading the first item is allowed because an empty list has returned above, and it must
    // happen before the list is moved into show().
    const int kind = p != nullptr ? static_cast<int>(p->exchange_type) : items.front().exchangeKind;
    ui::controls::CPopupProductSelectWnd::show(
        this, "underlying", anchor, std::move(items), kind, accountId_.c_str(), p != nullptr ? p->exchange : "",
        p != nullptr ? p->contract : "",
        [this](int32_t k, const char* code, const char* name, const char*, const char* account) {
            onProductPicked(k, code, name, account);
        });
}

void CDockingOptionUnderlyingOverviewWnd::onProductPicked(int exchangeKind, const char* code, const char* name,
                                                          const char* accountId) {
    if (code == nullptr || code[0] == '\0') return;
    // Set before setUnderlying(), whose state save writes accountId_ along with the product.
    accountId_ = accountId != nullptr ? accountId : "";
    // Exchange kind 3 makes a stock contract and any other kind a future.
    ZRContract product(code, exchangeKind == 3 ? tillerbay::kContractStock : tillerbay::kContractFuture);
    product.exchange_type = static_cast<std::uint32_t>(exchangeKind);
    copyText(product.contractName, sizeof product.contractName, name != nullptr && name[0] != '\0' ? name : code);
    copyText(product.product, sizeof product.product, code);
    if (!accountId_.empty() && clientProxy() != nullptr) {
        copyText(product.accountId, sizeof product.accountId, accountId_.c_str());
        if (const CTPAccount* a = tillerbay::findAccountById(accountId_.c_str()))
            copyText(product.userId, sizeof product.userId, a->user_id);
    }
    // A running load is told to stop through its cancel token; the product is applied at once.
    data_.requestDayBarStop();
    setUnderlying(&product);
}

// Tries to restore the product from saved state and returns whether it was applied. On failure
// pendingProduct_ stays filled, so onTimer() tries again and a save in the meantime still writes
// it.
bool CDockingOptionUnderlyingOverviewWnd::applyPendingProduct() {
    if (pendingProduct_.empty() || applyingPending_ || busy_ || closing()) return false;
    std::int64_t strategyId = 0;
    std::int32_t legIndex = -1;
    std::unique_ptr<ZRContract> contract = ui::docking::readBindingJson(pendingProduct_, strategyId, legIndex);
    if (!contract || strategyId != 0) return false;
    // Tells setUnderlying() that this is a restore, so it neither clears pendingProduct_ nor saves
    // the state itself.
    applyingPending_ = true;
    setUnderlying(contract.get());
    applyingPending_ = false;
    if (data_.product() == nullptr) return false;
    // Cleared before the save, so that the state is written from the product now held by data_.
    pendingProduct_ = Json::Value(Json::objectValue);
    if (stateActive()) saveWindowState();
    return true;
}

void CDockingOptionUnderlyingOverviewWnd::saveState(Json::Value& state) {
    CDockingWndZRBase::saveState(state);
    Json::Value overview(Json::objectValue);
    overview["accountId"] = accountId_;
    overview["tab"] = activeIndex_;
    const ZRContract* p = data_.product();
    // The waiting product comes first: if the pane closes before the restore succeeds, the saved
    // choice is written back and not lost. A product without an account is stored as an empty
    // object, which loads as nothing pending.
    if (!pendingProduct_.empty())
        overview["product"] = pendingProduct_;
    else if (p != nullptr && p->accountId[0] != '\0')
        overview["product"] = ui::docking::writeBindingJson(p, 0, -1);
    else
        overview["product"] = Json::Value(Json::objectValue);
    state["optionOverview"] = overview;
}

void CDockingOptionUnderlyingOverviewWnd::loadState(const Json::Value& state) {
    CDockingWndZRBase::loadState(state);
    // A state that is not an object is replaced by a null value, so an old or damaged layout ends
    // at the next test with the defaults kept.
    const Json::Value& overview = state.isObject() ? state["optionOverview"] : Json::Value::nullSingleton();
    if (!overview.isObject()) return;
    const Json::Value& account = overview["accountId"];
    // An account id longer than 32 bytes is ignored and the present one stays.
    if (account.isString() && account.asString().size() <= kMaxAccountIdLength) accountId_ = account.asString();
    const Json::Value& tab = overview["tab"];
    // The tab is checked against the views that exist, so subscribe() has to run before this for
    // the saved tab to take effect.
    if (tab.isInt() && tab.asInt() >= 0 && tab.asInt() < static_cast<int>(subViews_.size())) activateSubView(tab.asInt());
    if (overview["product"].isObject()) pendingProduct_ = overview["product"];
    applyPendingProduct();
}

void CDockingOptionUnderlyingOverviewWnd::layout(int width, int height) {
    width_ = width;
    height_ = height;
    const float h = headerHeight();
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    stripRect_ = {0, 0, W, h};
    // A square as high as the header at the right end, its left edge cut to a whole pixel: width
    // 800 and height 30 give 770 to 800, and the content starts at y = 31.
    groupButtonRect_ = {static_cast<float>(static_cast<int>(W - h)), 0, static_cast<float>(static_cast<int>(W - h)) + h, h};
    contentRect_ = {0, h + 1, W, H};
    tillerbay::D3DWindowContext* ctx = surface_ ? surface_->context() : nullptr;
    // Hidden views are laid out too, so switching tabs needs no new layout.
    for (auto& view : subViews_) view->layout(ctx, contentRect_);
    repaint();
}

void CDockingOptionUnderlyingOverviewWnd::repaint() {
    setDirty();
    if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

std::string CDockingOptionUnderlyingOverviewWnd::emptyHint() const {
    if (data_.product() != nullptr) return {};
    return "尚未选择期权产品: 点左上角[选择产品], 选一个期权品种后这里显示它的波动率、期限结构、偏度与曲面";
}

// Draws from back to front: the active view, the hint when there is no product, then the header
// and the progress bar, which cover whatever the view drew beneath them.
void CDockingOptionUnderlyingOverviewWnd::drawOverlay(tillerbay::D3DWindowContext* ctx) {
    for (auto& view : subViews_)
        if (view->active) view->paint(ctx, contentRect_, false);
    if (const std::string hint = emptyHint(); !hint.empty())
        chart::engine::d2dDrawTextAt(ctx, hint.c_str(),
                                     chart::engine::PointF{(contentRect_.left + contentRect_.right) / 2,
                                                       (contentRect_.top + contentRect_.bottom) / 2},
                                     0x969696, ctx->bodyFormat.get(), 0, 0, 0);
    options::OverviewHeader header;
    header.strip = stripRect_;
    header.groupButton = groupButtonRect_;
    header.height = headerHeight();
    const ZRContract* p = data_.product();
    header.texts.push_back(p != nullptr ? p->contract : "选择产品");
    for (std::size_t i = 1; i < tabTitles_.size(); ++i) header.texts.push_back(tabTitles_[i]);
    // Shifted by one because tab 0 is the product button and has no view.
    header.activeTab = activeIndex_ + 1;
    header.hover = hoverPos_;
    if (!accountId_.empty()) header.accountName = platform::os::gbkToUtf8(ui::docking::accountDisplayName(accountId_));
    header.linkGroup = linkGroup();
    // Keeps the rectangles just drawn for onButtonDown() and the product popup; a new product code
    // can change the tab widths.
    tabRects_ = options::drawOverviewHeader(ctx, header, static_cast<float>(width_));
    options::drawOverviewProgress(ctx, SubViewRect{0, 0, static_cast<float>(width_), static_cast<float>(height_)},
                                  data_.progress(), data_.progressText());
}

bool CDockingOptionUnderlyingOverviewWnd::renderFrame() {
    // busy_ is tested before the lock on purpose: setUnderlying() sets it while holding this
    // non-recursive mutex, so a paint nested in it on the same thread returns here and does not
    // deadlock.
    if (!surface_ || busy_ || painting_) return false;
    std::lock_guard<std::mutex> lock(paneMutex_);
    painting_ = true;
    surface_->compositor().markAllDirty();
    const bool presented = surface_->renderFrame([this](tillerbay::D3DWindowContext& ctx) {
        for (auto& view : subViews_)
            if (view->active) view->paint(&ctx, contentRect_, true);
    });
    // A changed count means the surface made its device anew, so the views have to recreate what
    // they held on the old one. This waits until the frame is finished.
    if (surface_->rebuilds() != surfaceRebuilds_) {
        surfaceRebuilds_ = surface_->rebuilds();
        for (auto& view : subViews_) view->rebuildDeviceResources(surface_->context());
    }
    painting_ = false;
    return presented;
}

void CDockingOptionUnderlyingOverviewWnd::paintDirect2D(ui::docking::D2DHwndSurface& target, const pui::RECT&, bool d3dPass) {
    // The first pass renders the frame; the second copies the finished picture onto the window's
    // Direct2D target.
    if (d3dPass) {
        renderFrame();
        return;
    }
    if (surface_ && target.target() != nullptr) surface_->presentOnto(*target.target());
}

void CDockingOptionUnderlyingOverviewWnd::onMouseMove(pui::LPARAM l) {
    const SubViewPoint p = pointOf(l);
    // Stored even for a point above the window, so that the next paint no longer highlights a
    // header tab.
    hoverPos_ = p;
    if (p.y < 0) return;
    for (auto& view : subViews_) view->onMouseMove(0, p);
    lastMousePoint_ = p;
    repaint();
}

pui::LRESULT CDockingOptionUnderlyingOverviewWnd::onButtonDown(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
    const SubViewPoint p = pointOf(l);
    if (p.y < 0) return CDockingWndZRBase::windowProc(m, w, l);
    pui::SetFocus(hwnd());
    lastMousePoint_ = p;
    // Clicks on the header end here, including those between tabs, and do not reach the active
    // view.
    if (p.y >= stripRect_.top && p.y < stripRect_.bottom) {
        const int tab = options::hitOverviewTab(tabRects_, p);
        if (tab == 0) {
            openProductPicker();
        } else if (tab >= 1 && tab <= 3) {
            activateSubView(tab - 1);
        } else if (tab == 4) {
            activateSubView(3);
            // The view keeps its expiry 1-based; 0 (none) asks for every expiry.
            if (options::COptionSubView_IVSmile* smile = smileView()) selectExpiry(options::smileSelectedExpiry(*smile) - 1);
        }
        repaint();
        return 0;
    }
    if (activeIndex_ >= 0 && activeIndex_ < static_cast<int>(subViews_.size()))
        subViews_[static_cast<std::size_t>(activeIndex_)]->onButtonDown(static_cast<std::uint32_t>(w), p);
    repaint();
    return 0;
}

pui::LRESULT CDockingOptionUnderlyingOverviewWnd::onWheel(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
    if (busy_) return 1;
    const int delta = pui::GET_WHEEL_DELTA_WPARAM(w);
    if (tillerbay::D3DWindowContext* ctx = surface_ ? surface_->context() : nullptr) {
        // One wheel notch of 120 changes the scale by 0.1: scrolling forward takes 1.0 to 0.9. The
        // clamp keeps it from reaching zero or turning negative.
        ctx->fovScale = std::clamp(ctx->fovScale - static_cast<float>(delta) / 1200.0f, 0.1f, 5.0f);
        ctx->refreshCameraProjection();
    }
    if (activeIndex_ >= 0 && activeIndex_ < static_cast<int>(subViews_.size()))
        subViews_[static_cast<std::size_t>(activeIndex_)]->onMouseWheel(static_cast<std::uint32_t>(pui::LOWORD(w)),
                                                                       static_cast<std::int16_t>(delta), pointOf(l));
    repaint();
    return CDockingWndZRBase::windowProc(m, w, l);
}

void CDockingOptionUnderlyingOverviewWnd::onDataChangedMessage(pui::LPARAM l) {
    // data_ has to take in the change first, since the views recompute from its chain. An l of 0
    // asks them for a full recompute.
    data_.onDataChanged(l);
    for (auto& view : subViews_) view->recompute(l == 0);
    repaint();
}

void CDockingOptionUnderlyingOverviewWnd::onTimer(std::uintptr_t id) {
    if (closing()) return;
    const std::uint64_t now = tickCountMs();
    // Runs for any timer id, because the data timer is started only once there is a product, and a
    // pending product has to be retried before that. Several timers together still give at most
    // one try per second.
    if (now >= nextPendingCheck_) {
        nextPendingCheck_ = now + 1000;
        applyPendingProduct();
    }
    if (id == options::kDataTimerId) {
        data_.onDataTimer();
        repaint();
    }
}

pui::LRESULT CDockingOptionUnderlyingOverviewWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
    // Applies this window's scale for the whole message, so the handlers below read the right
    // uiScale().
    const UiScaleScope scale(hwnd());
    switch (m) {
    case pui::WM_CREATE:
        return onCreate(w, l);
    case pui::WM_SIZE: {
        const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
        const float s = std::max(1.0f, uiScale());
        const int width = pui::LOWORD(static_cast<pui::WPARAM>(l)), height = pui::HIWORD(static_cast<pui::WPARAM>(l));
        // The surface gets the size divided by the scale: 1500 pixels at 1.5 become 1000. A scale
        // below 1 counts as 1, as in onCreate().
        if (surface_) {
            surface_->onSize(static_cast<int>(w), static_cast<int>(static_cast<float>(width) / s),
                             static_cast<int>(static_cast<float>(height) / s), s);
        }
        layout(width, height);
        return r;
    }
    case pui::WM_MOUSEMOVE: {
        onMouseMove(l);
        return CDockingWndZRBase::windowProc(m, w, l);
    }
    case pui::WM_MOUSELEAVE:
        repaint();
        return CDockingWndZRBase::windowProc(m, w, l);
    case pui::WM_LBUTTONDOWN:
        return onButtonDown(m, w, l);
    case pui::WM_LBUTTONUP: {
        const SubViewPoint p = pointOf(l);
        if (p.y < 0) return CDockingWndZRBase::windowProc(m, w, l);
        if (activeIndex_ >= 0 && activeIndex_ < static_cast<int>(subViews_.size()))
            subViews_[static_cast<std::size_t>(activeIndex_)]->onButtonUp(static_cast<std::uint32_t>(w), p);
        return 0;
    }
    case pui::WM_MOUSEWHEEL:
        return onWheel(m, w, l);
    case pui::WM_TIMER:
        onTimer(static_cast<std::uintptr_t>(w));
        // The data timer is used up here; other timers go on to the base class.
        if (w == options::kDataTimerId) return 0;
        break;
    case 0x810:
    case ui::docking::kDockLayoutChangedMessage:
        return 0;
    case options::kDataChangedMessage:
        onDataChangedMessage(l);
        return 0;
    case options::kSnapshotsReadyMessage:
        data_.onSnapshotsReady();
        setDirty();
        return 0;
    default:
        break;
    }
    return CDockingWndZRBase::windowProc(m, w, l);
}

namespace options {

// The factory creates a new pane on each call, using the constructor's default data sources.
void registerOptionOverviewPaneType() {
    ui::docking::registerPaneType(
        CDockingOptionUnderlyingOverviewWnd::kPaneType, [] { return new CDockingOptionUnderlyingOverviewWnd; }, true,
        false);
}

}  // namespace options
