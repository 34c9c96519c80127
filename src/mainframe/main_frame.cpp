/*
 * Runs the main window: caption row, workspace tabs, workspace hosts and status row. createFrame
 * registers the frame as the current instance and creates the window; onCreate restores the
 * workspaces and hooks the frame into the client proxy. windowProc then hands messages to the
 * handlers, and a one-second timer repaints the client area. The status row's click areas are
 * computed while painting, so a click is tested against the last paint. Popups, workspace files
 * and similar work go through mainFrameServices(), and callbacks that run later look the frame up
 * again with instance().
 */
#include "mainframe/main_frame.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "app/app_settings.h"
#include "app/kestrune_app.h"
#include "app/service_endpoints.h"
#include "app/main_frame_poster.h"
#include "app/program_title.h"
#include "app/tracked_timers.h"
#include "app/web_service_client.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "core/trace_print.h"
#include "core/trace_print_utf8.h"
#include "mainframe/after_login.h"
#include "mainframe/exit_questions.h"
#include "mainframe/frame_menus.h"
#include "mainframe/frame_messages.h"
#include "mainframe/frame_metrics.h"
#include "mainframe/frame_pane_services.h"
#include "mainframe/frame_workspaces.h"
#include "mainframe/pane_openers.h"
#include "mainframe/status_notice_line.h"
#include "mainframe/workspace_drag_tracker.h"
#include "platform/gfx/dc.h"
#include "platform/os/code_page.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/monitors.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/timers.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"
#include "transport/proxy/sender_records.h"
#include "transport/proxy/typed_sub.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/floating_frame.h"
#include "ui/docking/theme_manager.h"
#include "ui/docking/workspace.h"
#include "ui/docking/workspace_catalog.h"
#include "ui/docking/workspace_layout_file.h"

namespace pui = platform::ui;
namespace gfx = platform::gfx;
using pui::LPARAM;
using pui::LRESULT;
using pui::POINT;
using pui::RECT;
using pui::UINT;
using pui::WPARAM;
using tillerbay::UiNotice;
using ui::docking::QKWorkspace;
using ui::docking::QKWorkspaceList;

namespace {

// Set before the window exists and cleared when it is gone or could not be made; read it through
// instance(), which also asks for a live window.
CMainFrame* g_frame = nullptr;
constexpr UINT kContextMenuMessage = 0x007B;


// The built-in services. The lambdas fetch the frame when they are called, not when they are made,
// since the set can be built before a frame exists; root is static so that they can use it without
// a capture.
MainFrameServices defaultServices() {
  MainFrameServices s;
  // The workspace files live under the frame's root folder.
  static const auto root = [] { return CMainFrame::instance() ? CMainFrame::instance()->rootDir() : std::string(); };
  s.restoreWorkspaces = [](pui::HWND frame) {
    ui::docking::WorkspaceStartHooks hooks;
    hooks.installCallbacks = [](QKWorkspace& ws) {
      if (CMainFrame* f = CMainFrame::instance()) f->installWorkspaceCallbacks(ws);
    };
    ui::docking::restoreWorkspacesAtStart(root(), frame, hooks);
  };
  s.makeWorkspaceKey = [] { return ui::docking::makeUniqueWorkspaceKey(); };
  s.saveWorkspaceCatalog = [] { ui::docking::snapshotWorkspaceCatalog(root()); };
  s.duplicateWorkspaceFiles = [](const std::string& from, const std::string& to) {
    return ui::docking::duplicateWorkspaceFiles(root(), from, to);
  };
  s.deleteWorkspaceFiles = [](const std::string& key) {
    std::error_code ec;
    std::filesystem::remove(ui::docking::layoutFilePath(root(), key), ec);
    ui::docking::deletePaneStateFolder(std::filesystem::path(root()) / "data" / "window" / key);
  };
  // The popup's owner is the active window (the application's main window when none is).
  s.confirm = [](pui::HWND, const std::u16string& title, const std::u16string& text, bool twoButtons,
                 std::function<void()> onConfirmed) {
    // The popup reports a different result for its confirming button in each form, so the expected
    // one is fixed here. Any other result runs nothing.
    const int32_t confirming = twoButtons ? ui::controls::ConfirmYes : ui::controls::ConfirmOk;
    ui::controls::CPopupConfirmWnd::show(
        platform::os::utf16ToGbk(title).c_str(), platform::os::utf16ToGbk(text).c_str(), twoButtons ? 2 : 0,
        [confirming, onConfirmed = std::move(onConfirmed)](int32_t result) {
          if (result == confirming && onConfirmed) onConfirmed();
        });
  };
  s.floatPane = [](ui::docking::QKDockingPane* pane, const RECT& screen) {
    QKWorkspace* ws = QKWorkspaceList::instance().current;
    if (ws == nullptr) return;
    // A pane that cannot float is docked instead, so that it is never left hidden.
    const pui::HWND frame = CMainFrame::instance() ? CMainFrame::instance()->hwnd() : nullptr;
    ui::docking::FloatingFrame* floated = ws->manager.floatPane(pane, fitFloatRect(frame, screen), true);
    if (floated == nullptr) {
      ws->manager.dockPane(pane, nullptr, 0.5f);
      return;
    }
    std::vector<pui::HWND> others;
    for (ui::docking::FloatingFrame* f : ws->manager.floats())
      if (f != nullptr && f != floated) others.push_back(f->frameWindow());
    bringNewFloatForward(frame, floated->frameWindow(), pane->hwnd(), others);
  };
  s.toast = [](const std::u16string& title, const std::u16string& text, int, bool) {
    TracePrint("[toast] %s: %s\n", wideToUtf8(title.c_str()), wideToUtf8(text.c_str()));
  };
  s.clientStrategies = [] {
    ClientStrategyList out;
    // Each strategy is copied, so the list can be kept and read after the walk over the client's
    // records has ended.
    forEachClientFutureStrategy(
        [&](const FutureStrategy* strategy) { out.push_back(std::make_shared<const FutureStrategy>(*strategy)); });
    return out;
  };
  return s;
}

int textWidthW(gfx::DC& dc, const std::u16string& t) {
  pui::SIZE s{0, 0};
  dc.GetTextExtentPoint32W(t.data(), static_cast<int>(t.size()), &s);
  return s.cx;
}

std::u16string fromGbk(const std::string& gbk) {
  std::u16string out;
  platform::os::gbkToUtf16(gbk, out);
  return out;
}

}  // namespace

// Fills the shared set in place. A hook with a built-in default falls back to it when left empty,
// and does so on each call: a second install that omits confirm brings the default back rather
// than keeping the first one's. Hooks without a default, from showAbout to reversedViewChanged,
// are taken as given and may be empty.
void installMainFrameServices(MainFrameServices services) {
  MainFrameServices d = defaultServices();
  MainFrameServices& s = mainFrameServices();
  s.restoreWorkspaces = services.restoreWorkspaces ? services.restoreWorkspaces : d.restoreWorkspaces;
  s.makeWorkspaceKey = services.makeWorkspaceKey ? services.makeWorkspaceKey : d.makeWorkspaceKey;
  s.saveWorkspaceCatalog = services.saveWorkspaceCatalog ? services.saveWorkspaceCatalog : d.saveWorkspaceCatalog;
  s.duplicateWorkspaceFiles =
      services.duplicateWorkspaceFiles ? services.duplicateWorkspaceFiles : d.duplicateWorkspaceFiles;
  s.deleteWorkspaceFiles = services.deleteWorkspaceFiles ? services.deleteWorkspaceFiles : d.deleteWorkspaceFiles;
  s.confirm = services.confirm ? services.confirm : d.confirm;
  s.floatPane = services.floatPane ? services.floatPane : d.floatPane;
  s.toast = services.toast ? services.toast : d.toast;
  s.showAbout = services.showAbout;
  s.handleTradingHotkey = services.handleTradingHotkey;
  s.bindDirectOrderPane = services.bindDirectOrderPane;
  s.frontChartContract = services.frontChartContract;
  s.startReconcile = services.startReconcile;
  s.reversedViewChanged = services.reversedViewChanged;
  s.clientStrategies = services.clientStrategies ? services.clientStrategies : d.clientStrategies;
}

MainFrameServices& mainFrameServices() {
  // Built with the defaults at first use, so the services work before anything is installed.
  static MainFrameServices services = defaultServices();
  return services;
}

CMainFrame::CMainFrame()
    : domHover_([this](uint64_t domId) {
        // Without a window the post reports failure, and DomHoverPrices tries again at the next
        // publish.
        return hwnd() != nullptr && pui::PostMessage(hwnd(), kDomHoverPriceMessage, static_cast<pui::WPARAM>(domId), 0);
      }) {
  root_ = std::filesystem::current_path().generic_string();
}

CMainFrame::~CMainFrame() {
  if (g_frame == this) QKClientProxy::setStaleDataPopup(nullptr);
  tabBar_.cancelRename();
  releaseStrategyMarketData();
  releaseLoginWatch();
  if (g_frame == this) g_frame = nullptr;
}

// Null until the window exists and again once it is gone, so a caller that gets a frame can use
// its window.
CMainFrame* CMainFrame::instance() { return g_frame != nullptr && g_frame->hwnd() != nullptr ? g_frame : nullptr; }

bool CMainFrame::createFrame(const RECT& rect, bool maximise, std::function<void()> onClose) {
  onClose_ = std::move(onClose);
  if (!pui::IsClassRegistered(kMainFrameClass)) {
    static const pui::COLORREF background = 0x00201C1A;
    pui::WNDCLASS cls;
    cls.name = kMainFrameClass;
    cls.style = pui::CS_DBLCLKS;
    cls.background = &background;
    pui::RegisterClass(cls);
  }
  // Has to come before create: onCreate runs inside it, and the services it calls find the frame
  // and its root folder through instance().
  g_frame = this;
  if (!create(kMainFrameClass, u"", pui::WS_OVERLAPPEDWINDOW | pui::WS_CLIPCHILDREN, 0, rect, nullptr)) {
    g_frame = nullptr;
    return false;
  }
  pui::ShowWindow(hwnd(), maximise ? pui::SW_SHOWMAXIMIZED : pui::SW_SHOW);
  pui::UpdateWindow(hwnd());
  return true;
}

int CMainFrame::onCreate() {
  // A command refused because another client changed its data: the themed popup, which leaves the
  // UI thread running (the command that was refused may be waited on inside a click).
  QKClientProxy::setStaleDataPopup([](const char* title, const char* text) {
    ui::controls::CPopupConfirmWnd::show(utf8ToAcpString(title).c_str(), utf8ToAcpString(text).c_str(), 0, {}, 0);
  });
  const float s = frameUiScale();
  lastScale_ = s;
  caption_ = CaptionBar{};
  caption_.owner = hwnd();
  const int bar = frameBarHeight();
  // Each button starts at the right edge of the one before it, so the positions follow the text
  // widths.
  RECT r = caption_.addTextButton(kSystemMenuItem, u"系统", 10, bar);
  r = caption_.addTextButton(kTradingMenuItem, u"交易", r.right, bar);
  caption_.addTextButton(kOptionsMenuItem, u"期权", r.right, bar);
  readQuickToolbarFile();
  rebuildQuickToolbar();
  RECT client;
  pui::GetClientRect(hwnd(), &client);
  caption_.addGlyphButton(kQuickToolbarGlyphItem, 395, client.right, bar);

  // Before the first pane is made.
  installFramePaneBaseServices([] { return CMainFrame::instance() ? CMainFrame::instance()->hwnd() : nullptr; },
                               [] { return CMainFrame::instance() ? CMainFrame::instance()->rootDir() : std::string(); },
                               [](int delta) {
                                 // A depth rather than a flag, so that overlapping modal
                                 // operations keep WM_ENABLE suppressed until the last one ends.
                                 if (CMainFrame* f = CMainFrame::instance()) f->enableSuppressDepth += delta;
                               });
  // Restoring can create panes, so the pane services above have to be in place; the layout call
  // then fits the hosts between the two rows.
  mainFrameServices().restoreWorkspaces(hwnd());
  layoutWorkspaceHosts();
  tabBar_.renameCallback = [this](int index, const std::u16string& title) { return renameWorkspace(index, title); };
  // A replay that ran before the frame stood lost its reload broadcast: the restored charts of the
  // simulated exchange take it now.
  if (QKClientProxy* proxy = clientProxy(); proxy != nullptr && proxy->getReplayClockTime() > 0) reloadPaperCtpChartPanes();
  setTrackedTimer(hwnd(), kHousekeepingTimer, 1000);
  pui::SetWindowTextW(hwnd(), programTitle().c_str());
  subscribeStrategyMarketData();
  watchLogins();
  return 0;
}

const char* CMainFrame::tickWindowClass() const { return kMainFrameClass; }

void CMainFrame::subscribeStrategyMarketData() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  // Strategies the full broadcasts bring later are subscribed by the proxy with the frame as handler.
  proxy->setStrategyMdHandler(this);
  // Strategies the client already holds are subscribed here, since the handler alone serves the
  // later ones.
  forEachClientFutureStrategy([&](const FutureStrategy* strategy) {
    proxy->subscribeStrategyMd(strategy, this);
    TracePrint("Subscribed strategy: %lld\n", static_cast<long long>(strategy->id));
  });
}

// The proxy must not keep the frame as a handler once it closes or goes away.
void CMainFrame::releaseStrategyMarketData() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  // Another object may have become the handler since; only the frame's own registration is
  // withdrawn.
  if (proxy->strategyMdHandler() == this) proxy->setStrategyMdHandler(nullptr);
  proxy->ticks().unsubscribeTicksForHandler(this);
}

// Each login of a trading account runs the after-login work; accounts already logged in when the
// frame appears get it once it stands. The proxy holds every account that logged in as still logging
// in until a post-login handler takes it: the frame's takes them (the work itself follows the account
// list's login push), so that the account pane lets the next log-in go.
void CMainFrame::watchLogins() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  proxy->setPostLoginHandler([](const ContractTables::AccountList&) {});
  // The frame's address is the key under which releaseLoginWatch removes the listener; both must
  // use the same value.
  proxy->listeners().setSlot(reinterpret_cast<TypedSub::Key>(this), kSlotAccountList, [](const void* record) {
    const auto* update = static_cast<const QKAccountListUpdate*>(record);
    if (update == nullptr || update->kind != 1 || update->accountId[0] == '\0') return;
    std::string id(update->accountId, strnlen(update->accountId, sizeof update->accountId));
    // The id is copied and the work posted, so nothing depends on the record after the callback
    // returns. The frame is fetched on arrival because it may have closed in between.
    QKClientProxy::postToUiThread([id] {
      if (CMainFrame* frame = CMainFrame::instance()) afterAccountsLoggedIn(frame, {id});
    });
  });
  // Read after the listener is set, so an account that logs in between the two steps is still
  // picked up.
  std::vector<std::string> already = proxy->loggedInAccounts();
  if (!already.empty())
    QKClientProxy::postToUiThread([already] {
      if (CMainFrame* frame = CMainFrame::instance()) afterAccountsLoggedIn(frame, already);
    });
}

void CMainFrame::releaseLoginWatch() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  proxy->setPostLoginHandler({});
  proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(this));
}

void CMainFrame::layoutWorkspaceHosts() {
  const auto& list = QKWorkspaceList::instance();
  if (list.workspaces().empty() || hwnd() == nullptr) return;
  RECT client;
  pui::GetClientRect(hwnd(), &client);
  const int bar = frameBarHeight();
  for (const auto& ws : list.workspaces()) {
    if (workspaceFloats(*ws) || ws->manager.hwnd() == nullptr) continue;
    // The host fills what the two rows leave: a client area 900 high with rows of 36 gives top 36
    // and height 828, ending at 864 where the status row starts. The height is held at 0 when the
    // window is lower than both rows. Floating workspaces have a window of their own and are
    // passed over.
    pui::MoveWindow(ws->manager.hwnd(), 0, bar, client.right, std::max(0, client.bottom - 2 * bar), true);
  }
}

void CMainFrame::invalidateStatusRow() {
  if (hwnd() == nullptr) return;
  RECT client;
  pui::GetClientRect(hwnd(), &client);
  const RECT row{0, client.bottom - frameBarHeight(), client.right, client.bottom};
  pui::InvalidateRect(hwnd(), &row, false);
}

RECT CMainFrame::tabStripRect() const {
  RECT client{};
  pui::GetClientRect(hwnd(), &client);
  const float s = frameUiScale();
  const int bar = frameBarHeight();
  const CaptionItem* help = caption_.find(kHelpMenuItem);
  // Item rectangles are relative to the bar, hence origin.x. Without the help button the strip
  // starts at 22 at scale 1. On the right, a client width of 1200 with rows of 36 ends it at 1200
  // - 8 - 72 - 8 + 4 = 1116. In a very narrow window the right edge can fall below the left, and
  // then no point lies in the strip.
  const int left = help != nullptr ? caption_.origin.x + help->rect.right + scaledLength(12, s) : 10 + scaledLength(12, s);
  const int right = client.right - 2 * scaledLength(4, s) - 2 * bar - scaledLength(8, s) + 4;
  return RECT{left, 0, right, bar};
}

void CMainFrame::paint() {
  pui::PaintScope ps(hwnd());
  if (!ps.valid()) return;
  gfx::DC& dc = ps.dc();
  const float s = frameUiScale();
  const int bar = frameBarHeight();
  const auto& theme = ui::docking::QKThemeManager::instance().current();
  RECT client;
  pui::GetClientRect(hwnd(), &client);
  // Stays outside the client area when the cursor position cannot be read, so it falls on no
  // button.
  POINT cursor{-1, -1};
  if (pui::GetCursorPos(&cursor)) pui::ScreenToClient(hwnd(), &cursor);

  dc.FillRect(client, ui::docking::getThemeSolidBrush(theme.captionBackground));
  caption_.paint(&dc, cursor);
  const gfx::HGDIOBJ separator = ui::docking::getThemePen(1, theme.frameBorder);
  const gfx::HGDIOBJ oldPen = dc.SelectObject(separator);
  dc.MoveToEx(0, scaledLength(35, s), nullptr);
  dc.LineTo(client.right, scaledLength(35, s));
  dc.SelectObject(oldPen);
  tabBar_.paint(&dc, hwnd(), tabStripRect(), cursor);
  dc.SelectObject(separator);
  dc.MoveToEx(0, client.bottom - scaledLength(35, s), nullptr);
  dc.LineTo(client.right, client.bottom - scaledLength(35, s));
  dc.SelectObject(oldPen);

  // Status row.
  const gfx::HGDIOBJ oldFont = dc.SelectObject(frameFont(2));
  gfx::TEXTMETRICW tm{};
  const int th = dc.GetTextMetricsW(&tm) ? tm.tmHeight : 16;
  const int textTop = client.bottom - bar + (bar - th) / 2;
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextColor(0xFFFFFF);
  const int rightEdge = client.right - scaledLength(10, s);
  const std::u16string clock = u"    本机时间: " + fromGbk(nowBeijingText());
  const int clockW = textWidthW(dc, clock);
  dc.TextOutW(rightEdge - clockW, textTop, clock.data(), static_cast<int>(clock.size()));

  const int icon = scaledLength(20, s);
  // The icon is placed from the clock's measured width, so it shifts when the text gets wider:
  // with rightEdge 1190, a clock 180 wide and an icon of 20 it starts at 986 and ends at 1006, 4
  // short of the clock text.
  const int iconLeft = rightEdge - icon - clockW - 4;
  const RECT sound{iconLeft, textTop + (th - icon) / 2, iconLeft + icon, textTop + (th - icon) / 2 + icon};
  soundRect_ = RECT{sound.left - 2, sound.top - 2, sound.right + 2, sound.bottom + 2};
  {
    // The speaker: a box and a cone; crossed out while alert sounds are off.
    const bool on = appSettings().playSoundWhenTrade != 0;
    const gfx::HGDIOBJ pen = dc.SelectObject(ui::docking::getThemePen(1, 0xFFFFFF));
    const int w = icon, x = sound.left, y = sound.top;
    // Polyline does not close the figure, so the seventh point repeats the first. With w = 20 the
    // box spans x 3 to 6 and the cone widens to y 2 to 17 at x 12.
    const POINT cone[7] = {{x + w / 6, y + w / 3},     {x + w / 3, y + w / 3}, {x + 3 * w / 5, y + w / 8},
                           {x + 3 * w / 5, y + 7 * w / 8}, {x + w / 3, y + 2 * w / 3}, {x + w / 6, y + 2 * w / 3},
                           {x + w / 6, y + w / 3}};
    dc.Polyline(cone, 7);
    if (!on) {
      dc.MoveToEx(x + 2 * w / 3 + 1, y + w / 3, nullptr);
      dc.LineTo(x + w - 1, y + 2 * w / 3);
      dc.MoveToEx(x + w - 1, y + w / 3, nullptr);
      dc.LineTo(x + 2 * w / 3 + 1, y + 2 * w / 3);
    }
    dc.SelectObject(pen);
  }

  QKClientProxy* proxy = clientProxy();
  bool tradingUp = false, marketUp = false;
  if (proxy != nullptr) {
    // The proxy counts the links that are down: a lamp is lit while something of its kind is up.
    LinkSummary links{};
    proxy->getLinkSummary(&links);
    const auto loggedIn = static_cast<int32_t>(proxy->loggedInAccounts().size());
    // With 3 accounts logged in and 2 trading links down the lamp is lit, with 3 down it is dark;
    // with nobody logged in 0 > 0 keeps it dark. The market lamp needs an account logged in and
    // smallestMdDownKind at -1.
    tradingUp = loggedIn > links.tradeDownCount;
    marketUp = loggedIn > 0 && links.smallestMdDownKind == -1;
  }
  // Draws the lamp at left with its label ending 10 scaled units before it, and writes a click
  // area around both to hit for onLButtonDown.
  auto lamp = [&](int left, const std::u16string& label, bool lit, RECT* hit) {
    const int sz = scaledLength(10, s);
    const RECT l{left, textTop + scaledLength(5, s), left + sz, textTop + scaledLength(5, s) + sz};
    dc.FillRect(l, ui::docking::getThemeSolidBrush(lit ? 0x00C040 : 0x404040));
    const int lw = textWidthW(dc, label);
    const int labelRight = left - scaledLength(10, s);
    dc.TextOutW(labelRight - lw, textTop, label.data(), static_cast<int>(label.size()));
    *hit = RECT{labelRight - lw - scaledLength(2, s), textTop - scaledLength(2, s), left + scaledLength(12, s),
                textTop + th + scaledLength(2, s)};
  };
  // The lamps are measured from the right edge, not from the clock, so they stay put when its
  // width changes. At scale 1 and rightEdge 1190 the trading lamp is at 840, the market lamp at
  // 750, and the account label ends at 640.
  const int l1 = rightEdge - scaledLength(350, s);
  lamp(l1, u"交易:", tradingUp, &tradeLampRect_);
  const int l2 = (l1 - scaledLength(10, s)) - scaledLength(80, s);
  lamp(l2, u"行情:", marketUp, &mdLampRect_);
  if (const std::u16string text = statusAccountLabel(); !text.empty()) {
    const int x = (l2 - scaledLength(10, s)) - scaledLength(100, s);
    dc.TextOutW(x - textWidthW(dc, text), textTop, text.data(), static_cast<int>(text.size()));
  }
  if (lastNotice_) {
    const std::string line = statusNoticeLine(*lastNotice_);
    // A COLORREF has red in its lowest byte: level 2 is drawn in yellow and level 3 in red.
    dc.SetTextColor(lastNotice_->level == 2 ? 0x00FFFF : lastNotice_->level == 3 ? 0x0000FF : 0xFFFFFF);
    dc.TextOutA(30, textTop, line.c_str(), static_cast<int>(line.size()));
  }
  dc.SelectObject(oldFont);
}

std::u16string CMainFrame::statusAccountLabel() const {
  if (clientProxy() == nullptr) return {};
  const std::u16string name = accountDisplayName(getSoleLoggedInAccount());
  return name.empty() ? std::u16string() : u"账户: " + name;
}

void CMainFrame::onTimer(uintptr_t id) {
  // Tested before the id, so once systemCloseStarted is set whichever timer fires is stopped and
  // none of the periodic work runs.
  if (systemCloseStarted.load() != 0) {
    pui::KillTimer(hwnd(), id);
    return;
  }
  if (id != kHousekeepingTimer) return;
  pui::InvalidateRect(hwnd(), nullptr, false);
  purgeDeletedTriggerLines(static_cast<int64_t>(std::time(nullptr)));
  if (!webToken().empty()) strategySync().onTimerTick(std::time(nullptr), appSettings().strategySyncToWeb != 0);
}

// Can take three passes. A question that applies is shown and the method returns with the window
// still open; a yes sets its flag and posts WM_CLOSE, and the next pass goes on to the other
// question or to the close itself. A refusal sets no flag, so that question can come up again at
// the next attempt.
void CMainFrame::onClose() {
  if (closing_) return;
  // The two exit questions; a confirmed one is not asked again, and the close starts over.
  // The answer comes later, after the popup is gone: the frame is looked up again then.
  const ClientStrategyList strategies = mainFrameServices().clientStrategies();
  const pui::HWND self = hwnd();
  auto answered = [self](bool CMainFrame::*flag) {
    return [self, flag] {
      CMainFrame* f = CMainFrame::instance();
      // A frame created since under another window handle must not be closed by an old answer.
      if (f == nullptr || f->hwnd() != self) return;
      f->*flag = true;
      pui::PostMessage(self, pui::WM_CLOSE, 0, 0);
    };
  };
  if (!autoTradeQuestionAnswered_) {
    if (const auto q = autoTradeExitQuestion(strategies)) {
      mainFrameServices().confirm(hwnd(), u"退出确认", *q, true, answered(&CMainFrame::autoTradeQuestionAnswered_));
      return;
    }
  }
  if (!copyTradingQuestionAnswered_) {
    if (const auto q = copyTradingExitQuestion(strategies)) {
      mainFrameServices().confirm(hwnd(), u"退出确认", *q, true, answered(&CMainFrame::copyTradingQuestionAnswered_));
      return;
    }
  }
  // Set before the callbacks below, so a WM_CLOSE that arrives during them returns at once.
  closing_ = true;
  pui::KillTimer(hwnd(), kHousekeepingTimer);
  tabBar_.cancelRename();
  if (onClose_) onClose_();
  releaseStrategyMarketData();
  releaseLoginWatch();
  // Last, because destroying the window reaches postNcDestroy, which may delete the frame.
  destroyWindow();
}

void CMainFrame::postNcDestroy() {
  if (g_frame == this) g_frame = nullptr;
  // A program frame must come from new and owns itself; after this no member may be touched. Other
  // frames stay with whoever created them.
  if (programFrame_) delete this;
}

void CMainFrame::showError(const std::u16string& text, const std::u16string& title) {
  mainFrameServices().confirm(hwnd(), title, text, false, nullptr);
}

void CMainFrame::onLButtonDown(POINT p) {
  const WorkspaceTabHit hit = tabBar_.hitTest(p);
  auto& list = QKWorkspaceList::instance();
  switch (hit.kind) {
    case WorkspaceTabHit::Tab: {
      // Read before selectWorkspace changes the current one: onLButtonUp renames only a tab that
      // was already current when pressed.
      pressedOnCurrent_ = list.current == list.workspaces()[hit.index].get();
      tabBar_.cancelRename();
      selectWorkspace(hit.index);
      draggedTab_ = hit.index;
      dragStarted_ = false;
      pressPoint_ = p;
      // With the capture, moves and the release reach the frame even outside its window, which
      // dragging a tab out to float needs.
      pui::SetCapture(hwnd());
      return;
    }
    case WorkspaceTabHit::CloseBox:
      tabBar_.cancelRename();
      confirmCloseWorkspace(hit.index);
      return;
    case WorkspaceTabHit::AddButton:
      tabBar_.cancelRename();
      addWorkspace();
      return;
    case WorkspaceTabHit::ListButton:
      tabBar_.cancelRename();
      showWorkspaceListMenu(p);
      return;
    default:
      break;
  }
  if (rectContains(soundRect_, p)) {
    appSettings().playSoundWhenTrade = appSettings().playSoundWhenTrade != 0 ? 0 : 1;
    saveConfigJson();
    pui::InvalidateRect(hwnd(), nullptr, false);
    return;
  }
  if (rectContains(tradeLampRect_, p) || rectContains(mdLampRect_, p)) {
    openMultiAccountManagementPane();
    return;
  }
  caption_.hitTestClick(p);
}

void CMainFrame::onMouseMove(POINT p) {
  // Without a pressed tab, or once the capture is elsewhere, a move only repaints so that hover
  // highlights follow the mouse.
  if (draggedTab_ < 0 || pui::GetCapture() != hwnd()) {
    pui::InvalidateRect(hwnd(), nullptr, false);
    return;
  }
  if (!dragStarted_) {
    // A small movement still counts as a click: with a system drag distance of 4, a move of (4, 3)
    // starts nothing and (5, 0) starts the drag. Once started, coming back near the press point
    // does not end it.
    if (std::abs(p.x - pressPoint_.x) <= pui::GetSystemMetrics(pui::SM_CXDRAG) &&
        std::abs(p.y - pressPoint_.y) <= pui::GetSystemMetrics(pui::SM_CYDRAG))
      return;
    dragStarted_ = true;
    if (!tracker_) tracker_ = std::make_unique<CWorkspaceDragTracker>();
    tracker_->ensureCreated(hwnd());
  }
  // Inside the strip the tab is being reordered and an insertion mark is set; outside it is being
  // floated and the tracker window follows the pointer. Each branch switches the other's sign off.
  if (rectContains(tabBar_.stripRect(), p)) {
    if (tracker_) tracker_->hide();
    tabBar_.insertionIndex = tabBar_.insertionIndexAt(p.x);
  } else {
    tabBar_.insertionIndex = -1;
    POINT screen = p;
    pui::ClientToScreen(hwnd(), &screen);
    if (tracker_) tracker_->showAt(hwnd(), screen);
  }
  pui::InvalidateRect(hwnd(), nullptr, false);
}

void CMainFrame::cancelTabDrag() {
  // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED then finds no drag in onCaptureLost and
  // returns.
  draggedTab_ = -1;
  if (pui::GetCapture() == hwnd()) pui::ReleaseCapture();
  if (tracker_) tracker_->hide();
  tabBar_.insertionIndex = -1;
}

void CMainFrame::onLButtonUp(POINT p) {
  if (draggedTab_ < 0) return;
  const int dragged = draggedTab_;
  const bool started = dragStarted_;
  draggedTab_ = -1;  // cleared first: releasing the capture below must not cancel anything
  cancelTabDrag();
  // A drag ends in a reorder inside the strip or in a floating workspace at the pointer outside
  // it; a plain click on the tab that was already current starts a rename.
  if (started) {
    if (rectContains(tabBar_.stripRect(), p)) {
      moveWorkspaceTo(dragged, tabBar_.insertionIndexAt(p.x));
    } else {
      POINT screen = p;
      pui::ClientToScreen(hwnd(), &screen);
      floatWorkspace(dragged, &screen);
    }
  } else if (pressedOnCurrent_) {
    const WorkspaceTabHit hit = tabBar_.hitTest(p);
    // The release has to be on the tab that was pressed; the index is then checked against the
    // list, which can have become shorter since the press.
    if (hit.kind == WorkspaceTabHit::Tab && hit.index == dragged) {
      const auto& list = QKWorkspaceList::instance().workspaces();
      if (dragged < static_cast<int>(list.size())) tabBar_.beginRename(hwnd(), dragged, list[dragged]->title);
    }
  }
  pui::InvalidateRect(hwnd(), nullptr, false);
}

void CMainFrame::onCaptureLost() {
  // Comes when something else takes the mouse in mid-drag: the drag is dropped and the tab stays
  // where it was.
  if (draggedTab_ < 0) return;
  draggedTab_ = -1;
  if (tracker_) tracker_->hide();
  tabBar_.insertionIndex = -1;
  pui::InvalidateRect(hwnd(), nullptr, false);
}

LRESULT CMainFrame::windowProc(UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case pui::WM_CREATE:
      return onCreate();
    case pui::WM_ERASEBKGND:
      // Claims the background as erased; paint fills the whole client area, so an erase first
      // would only flicker.
      return 1;
    case pui::WM_PAINT:
      paint();
      return 0;
    case pui::WM_TIMER:
      onTimer(static_cast<uintptr_t>(w));
      return 0;
    case pui::WM_CLOSE:
      onClose();
      return 0;
    case pui::WM_DESTROY:
      tabBar_.cancelRename();
      if (tracker_) tracker_->destroy();
      if (programFrame_) pui::PostQuitMessage(0);
      break;
    case pui::WM_SIZE: {
      RECT client;
      pui::GetClientRect(hwnd(), &client);
      caption_.alignGlyphs(client.right);
      layoutWorkspaceHosts();
      pui::InvalidateRect(hwnd(), nullptr, false);
      return 0;
    }
    case pui::WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(l);
      TracePrintUtf8("[UIScale] 主框架换屏 dpi=%u, 按建议矩形 %d,%d %dx%d 重排\n", static_cast<unsigned>(pui::HIWORD(w)),
                     suggested ? suggested->left : 0, suggested ? suggested->top : 0,
                     suggested ? suggested->right - suggested->left : 0,
                     suggested ? suggested->bottom - suggested->top : 0);
      if (suggested != nullptr)
        pui::SetWindowPos(hwnd(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                          suggested->bottom - suggested->top, pui::SWP_NOACTIVATE | pui::SWP_NOZORDER);
      const float now = frameUiScale();
      // The rectangles are already at the last scale, so the factor is the ratio: from 1.5 to 2.0
      // they grow by 1.33, not by 2.
      if (lastScale_ > 0 && now != lastScale_) caption_.rescale(now / lastScale_);
      lastScale_ = now;
      layoutWorkspaceHosts();
      pui::InvalidateRect(hwnd(), nullptr, false);
      return 0;
    }
    case pui::WM_ENABLE:
      if (enableSuppressDepth > 0) return 0;
      break;
    case pui::WM_COMMAND:
      if (pui::LOWORD(w) == kRenameEditorId) {
        if (pui::HIWORD(w) == pui::EN_KILLFOCUS) tabBar_.commitRename();  // the editor cleans its own input
      }
      return 0;
    case pui::WM_LBUTTONDOWN:
      onLButtonDown(POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
      return 0;
    // Reaches the frame because its class has CS_DBLCLKS. The button-up that follows finds no
    // pressed tab and does nothing.
    case pui::WM_LBUTTONDBLCLK: {
      const WorkspaceTabHit hit = tabBar_.hitTest(POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
      const auto& list = QKWorkspaceList::instance().workspaces();
      if (hit.kind == WorkspaceTabHit::Tab && hit.index < static_cast<int>(list.size()))
        tabBar_.beginRename(hwnd(), hit.index, list[hit.index]->title);
      return 0;
    }
    case pui::WM_RBUTTONDOWN: {
      const POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
      const WorkspaceTabHit hit = tabBar_.hitTest(p);
      if (hit.kind == WorkspaceTabHit::Tab || hit.kind == WorkspaceTabHit::CloseBox) {
        tabBar_.cancelRename();
        showWorkspaceTabMenu(hit.index, p);
      }
      return 0;
    }
    case pui::WM_MOUSEMOVE:
      onMouseMove(POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
      return 0;
    case pui::WM_LBUTTONUP:
      onLButtonUp(POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
      return 0;
    case pui::WM_CAPTURECHANGED:
      onCaptureLost();
      return 0;
    // The tab menu opens on WM_RBUTTONDOWN; the context-menu message is dropped here so that it
    // does not reach the default handling.
    case kContextMenuMessage:
      return 0;
    default:
      if (handleCustomMessage(m, w, l)) return 0;
      break;
  }
  return defWindowProc(m, w, l);
}
