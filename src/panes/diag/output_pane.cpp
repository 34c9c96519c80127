/*
 * Holds a bounded list of notices and mirrors it as coloured lines in a read-only rich edit
 * control. Notices arrive one at a time by window message or in bulk from the tail of an account's
 * log file, whose lines are parsed into the same entry type. The level filter applies only when
 * lines are shown, so entries below it stay in the list. A single new entry is appended to the
 * view, while a trim or a log load rebuilds the view from the list. Formatting, appending and key
 * handling are free functions that work on any log view handle.
 */
#include "panes/diag/output_pane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "app/app_settings.h"
#include "app/kestrune_app.h"
#include "app/ui_scale.h"
#include "backend/account_log.h"
#include "core/china_time.h"
#include "core/trace_print.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "ui/docking/pane_accounts.h"
#include "ui/docking/pane_type_registry.h"
#include "core/text_util.h"

namespace panes::diag {

namespace pui = platform::ui;
using tillerbay::UiNotice;

namespace {

// "调试", "信息", "警告", "错误" (GBK)
constexpr const char* kLevelWords[4] = {"\xB5\xF7\xCA\xD4", "\xD0\xC5\xCF\xA2", "\xBE\xAF\xB8\xE6",
                                        "\xB4\xED\xCE\xF3"};
// "微软雅黑"
constexpr char16_t kDefaultFace[] = u"\u5FAE\u8F6F\u96C5\u9ED1";

// The size must be at least 1, since size - 1 would wrap at 0. A 10-byte source in an 8-byte
// buffer keeps 7 bytes and the terminator.
void copyCut(char* dst, size_t size, const std::string& src) {
    const size_t n = std::min(src.size(), size - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

// Splits at tabs, dropping empty fields.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    // The last field has no tab after it, so the line's end stands in for one; start then moves
    // past the end and the loop stops.
    while (start <= line.size()) {
        size_t tab = line.find('\t', start);
        if (tab == std::string::npos) tab = line.size();
        if (tab > start) out.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    return out;
}

// A child control that frees itself with its window.
class OwnedChild : public pui::Window {
public:
    // Instances must come from new, and once the window exists nothing else may delete them.
    void postNcDestroy() override { delete this; }
};

}  // namespace

// Expects time, level and text. Because empty fields are dropped, a line with an empty text has
// two fields and is refused. On false, out is untouched.
bool parseOperationLogLine(const std::string& raw, UiNotice& out) {
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    const std::vector<std::string> f = fields(line);
    if (f.size() != 3) return false;
    // Lines with either mark in the text are kept out of the pane.
    if (f[2].find("[SLOW-PERIODIC]") != std::string::npos || f[2].find("[SLOW-EVENT]") != std::string::npos)
        return false;
    out = UiNotice{};
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // All six numbers must be read. A plain number such as an epoch time fills only the first, so
    // the other branch takes it; text without a leading number gives 0 there.
    if (std::sscanf(f[0].c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) == 6)
        out.time = makeTimeAtZone(y, mo, d, h, mi, s, kChinaZoneOffset);
    else
        out.time = std::atoll(f[0].c_str());
    // An unknown level word counts as 1, while levelWord still keeps the word from the file.
    out.level = 1;
    // Both spellings are accepted: the GBK word for a warning and the digit 2 each give level 2.
    for (int i = 0; i < 4; ++i)
        if (f[1] == kLevelWords[i] || f[1] == std::to_string(i)) out.level = i;
    copyCut(out.levelWord, sizeof out.levelWord, f[1]);
    copyCut(out.text, sizeof out.text, f[2]);
    return true;
}

bool readLastLines(const std::string& path, int n, std::vector<std::string>& out) {
    out.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Only the tail is read: back from the end in blocks until n line ends are behind the start.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    std::streamoff from = size;
    std::string tail;
    while (from > 0) {
        const std::streamoff step = std::min<std::streamoff>(4096, from);
        from -= step;
        // Each earlier block goes in front of the tail, so the text stays in file order.
        std::string block(static_cast<size_t>(step), '\0');
        in.seekg(from);
        in.read(block.data(), step);
        tail.insert(0, block);
        // One line end more than n is needed because the first line may be cut. With n = 2, a tail
        // of "xx", "a" and "b", each with its line end, has three; "xx" is dropped and two whole
        // lines remain.
        const auto ends = std::count(tail.begin(), tail.end(), '\n');
        if (ends > n) break;
    }
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < tail.size()) {
        size_t end = tail.find('\n', start);
        if (end == std::string::npos) end = tail.size();
        lines.push_back(tail.substr(start, end - start));
        start = end + 1;
    }
    // When the reading reached the file's start, the first line is whole and stays.
    if (from > 0 && !lines.empty()) lines.erase(lines.begin());  // a partial first line
    const size_t keep = std::min(lines.size(), static_cast<size_t>(n));
    out.assign(lines.end() - static_cast<std::ptrdiff_t>(keep), lines.end());
    return true;
}

std::string formatOutputLine(const UiNotice& e) {
    // A level outside 0 to 3 gets an empty word instead of reading past the table.
    const char* word = e.level >= 0 && e.level <= 3 ? kLevelWords[e.level] : "";
    const std::string line = std::string(formatMonthDayTime(e.time)) + " " + word + ": " + e.text;
    // The line end is added after the cut, so a shortened line still ends properly.
    return cutMarked(line, 1197, true) + "\r\n";
}

// The low byte is red, so 0x00FFFF is yellow for warnings and 0x0000FF is red for errors; other
// levels are white.
pui::COLORREF outputLevelColour(int32_t level) {
    if (level == 2) return 0x00FFFF;
    if (level == 3) return 0x0000FF;
    return 0xFFFFFF;
}

CDockingOutputWnd::CDockingOutputWnd() = default;
CDockingOutputWnd::~CDockingOutputWnd() = default;

// Read from the settings on each call, so a changed level applies to the next notice, while lines
// already shown stay until the next refill.
int CDockingOutputWnd::minimumLevel() const { return appSettings().displayOutputLevel; }

pui::LRESULT CDockingOutputWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
    switch (m) {
        case pui::WM_CREATE:
            return onCreate(w, l);
        case tillerbay::kUiNoticeMessage: {
            // The message's lParam carries a heap object whose ownership passes to this pane;
            // taking it at once frees it on every path.
            std::unique_ptr<UiNotice> notice(reinterpret_cast<UiNotice*>(l));
            if (notice) {
                LocalTimeOfDay now{};
                getLocalTimeOfDay(&now);
                // The time of arrival replaces whatever time the sender filled in.
                notice->time = now.seconds;
                append(std::move(notice));
            }
            return 0;
        }
        case pui::WM_SIZE: {
            const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
            // The handle is null until onCreate has made the view. The low and high words of
            // lParam are the new client width and height.
            if (logView_ != nullptr)
                pui::SetWindowPos(logView_, nullptr, 0, 0, pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l),
                                  pui::SWP_NOZORDER | pui::SWP_NOACTIVATE);
            return r;
        }
        case pui::WM_SETFOCUS:
            // Passing the focus on makes key messages carry the view's handle, which
            // handleLogViewKey requires.
            if (logView_ != nullptr) pui::SetFocus(logView_);
            return 0;
        default:
            return CDockingWndZRBase::windowProc(m, w, l);
    }
}

pui::LRESULT CDockingOutputWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
    // Returning -1 from WM_CREATE makes the creation of the window fail.
    if (OnCreate(w, l) == -1) return -1;
    pui::RECT rc;
    pui::GetClientRect(hwnd(), &rc);
    // After a successful create the child belongs to its window, so only the handle is kept.
    auto* view = new OwnedChild;
    if (!view->create("RichEdit20W", u"",
                      pui::WS_CHILD | pui::WS_VISIBLE | pui::WS_VSCROLL | pui::ES_MULTILINE | pui::ES_READONLY |
                          pui::ES_AUTOVSCROLL,
                      0, pui::RECT{0, 0, pui::Width(rc), pui::Height(rc)}, hwnd(), kLogViewId)) {
        delete view;
        return -1;
    }
    logView_ = view->hwnd();
    pui::SendMessage(logView_, pui::EM_EXLIMITTEXT, 0, 4194304);
    pui::SendMessage(logView_, pui::EM_SETBKGNDCOLOR, 0, 0x000000);
    pui::CHARFORMAT2W cf;
    cf.dwMask = pui::CFM_BOLD | pui::CFM_ITALIC | pui::CFM_FACE | pui::CFM_SIZE | pui::CFM_COLOR;
    cf.crTextColor = 0xFFFFFF;
    std::copy(std::begin(kDefaultFace), std::end(kDefaultFace), cf.szFaceName);
    // The height is in twips, 1440 to the inch, from pixels at 96 to the inch: 12 pixels give 180
    // twips, which is 9 points.
    cf.yHeight = std::max(1, uiFontSize()) * 1440 / 96;
    pui::SendMessage(logView_, pui::EM_SETCHARFORMAT, pui::SCF_DEFAULT, reinterpret_cast<pui::LPARAM>(&cf));
    pui::ShowWindow(logView_, pui::SW_SHOW);
    // Comes after the view exists, because loading the log fills it.
    readSoleAccountLog();
    return 0;
}

void CDockingOutputWnd::onAfterLogin() {
    CDockingWndZRBase::onAfterLogin();
    // A pane that opened before the account had logged in shows the lines the log had before it.
    if (!accountLogRead_) readSoleAccountLog();
}

void CDockingOutputWnd::readSoleAccountLog() {
    const std::vector<std::string> accounts = ui::docking::loggedInAccountIds();
    // With no account or several, no single log fits. The flag stays unset, so a later login can
    // try again.
    if (accounts.size() != 1) return;
    // Set before the file is opened, so a log that cannot be read is not tried again at the next
    // login.
    accountLogRead_ = true;
    const std::string path = accountLogPath(appRootDir(), accounts[0].c_str());
    if (!path.empty()) loadAccountLog(path);
}

void CDockingOutputWnd::loadAccountLog(const std::string& path) {
    std::vector<std::string> lines;
    if (!readLastLines(path, kLogTailLines, lines)) {
        TracePrint("\xB4\xF2\xBF\xAA\xC8\xD5\xD6\xBE\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC\xA3\xA1 %s\n", path.c_str());
        return;
    }
    // The file's lines come first; notices that reached the pane before they were read follow them.
    std::deque<std::unique_ptr<UiNotice>> later = std::move(entries_);
    // Puts the moved-from list into a known empty state before it is filled again.
    entries_.clear();
    // The log file is UTF-8; the entries hold the system code page.
    for (const std::string& line : lines) {
        auto e = std::make_unique<UiNotice>();
        // Converted before parsing, because the level words are compared as GBK bytes. Refused
        // lines are dropped.
        if (parseOperationLogLine(platform::os::utf8ToGbk(line), *e)) entries_.push_back(std::move(e));
    }
    for (auto& e : later) entries_.push_back(std::move(e));
    while (entries_.size() > kMaxEntries) entries_.pop_front();
    // Rebuilt after the trim, so the view shows only entries that are still in the list.
    refill();
}

void CDockingOutputWnd::append(std::unique_ptr<UiNotice> entry) {
    // The reference stays valid after the move, since only the pointer changes hands and the
    // notice stays where it is.
    const UiNotice& e = *entry;
    entries_.push_back(std::move(entry));
    if (entries_.size() > kMaxEntries) {
        // Bounded: the oldest batch goes and the view is rebuilt from what stays.
        entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(kTrimBatch));
        // Removing a whole batch means this rebuild happens once per batch and not for every
        // notice past the limit. The refill also shows the new entry, so the return keeps it from
        // appearing twice.
        refill();
        return;
    }
    if (e.level >= minimumLevel()) show(e);
}

void CDockingOutputWnd::refill() {
    if (logView_ == nullptr) return;
    pui::SetWindowTextW(logView_, u"");
    // Read once, so the same level filters the whole rebuild.
    const int minimum = minimumLevel();
    for (const auto& e : entries_)
        if (e->level >= minimum) show(*e);
    pui::InvalidateRect(logView_, nullptr, true);
}

void CDockingOutputWnd::show(const UiNotice& entry) {
    if (logView_ != nullptr) appendLogViewLine(logView_, formatOutputLine(entry), entry.level);
}

bool CDockingOutputWnd::preTranslateMessage(pui::MSG& msg) {
    // Handled ahead of the base class, which does not see a key that the log view used.
    if (handleLogViewKey(logView_, msg)) return true;
    return CDockingWndZRBase::preTranslateMessage(msg);
}

// The optional room callback gets the view, the text length and the context, and returns how many
// characters may be added.
void appendLogViewLine(pui::HWND view, const std::string& lineGbk, int32_t level,
                       std::size_t (*room)(pui::HWND, std::size_t, void*), void* context) {
    if (view == nullptr) return;
    std::u16string text;
    // Text that is not valid GBK is left out as a whole, not shown in part.
    if (!platform::os::gbkToUtf16(lineGbk, text, platform::os::InvalidInput::Fail)) return;
    // Counts UTF-16 units, not the bytes of the GBK line.
    if (text.size() > 1300) text.resize(1300);
    // The view shows "\r\n" as one line end.
    if (text.size() >= 2 && text[text.size() - 2] == u'\r') text.erase(text.size() - 2, 1);
    if (room != nullptr) {
        const std::size_t fits = room(view, text.size(), context);
        // Cuts from the front: if 80 of 100 characters fit, the first 20 go and the end of the
        // line survives.
        if (fits < text.size()) text.erase(0, text.size() - fits);
    }
    const pui::LRESULT length = pui::SendMessage(view, pui::WM_GETTEXTLENGTH, 0, 0);
    // An empty selection at the end makes the insert append; otherwise it would replace whatever
    // the user had selected.
    pui::SendMessage(view, pui::EM_SETSEL, static_cast<pui::WPARAM>(length), length);
    pui::CHARFORMAT2W cf;
    cf.dwMask = pui::CFM_COLOR;
    cf.crTextColor = outputLevelColour(level);
    // The colour is set on the empty selection first, so the text inserted next takes it and
    // earlier lines keep theirs.
    pui::SendMessage(view, pui::EM_SETCHARFORMAT, pui::SCF_SELECTION, reinterpret_cast<pui::LPARAM>(&cf));
    // The 0 means that the insertion cannot be undone.
    pui::SendMessage(view, pui::EM_REPLACESEL, 0, reinterpret_cast<pui::LPARAM>(text.c_str()));
    // Posted and not sent, so the scroll happens when the message loop reaches it, after the
    // insertion.
    pui::PostMessage(view, pui::WM_VSCROLL, pui::SB_BOTTOM, 0);
}

bool handleLogViewKey(pui::HWND view, const pui::MSG& msg) {
    // GetKeyState is negative while a key is held, so 0 or more means Ctrl is up.
    if (view == nullptr || msg.hwnd != view || msg.message != pui::WM_KEYDOWN || pui::GetKeyState(pui::VK_CONTROL) >= 0)
        return false;
    if (msg.wParam == pui::VK_INSERT || msg.wParam == 'C') {
        pui::SendMessage(view, pui::WM_COPY, 0, 0);
        return true;
    }
    if (msg.wParam == 'A') {
        // From 0 to -1 selects the entire text.
        pui::SendMessage(view, pui::EM_SETSEL, 0, -1);
        return true;
    }
    return false;
}

void registerOutputPaneType() {
    // The lambda creates a pane only when it is called; the caller receives a bare pointer.
    ui::docking::registerPaneType(kOutputPaneType, [] { return new CDockingOutputWnd; }, true, false);
}

}  // namespace panes::diag
