/*
 * Gives the layer's browser views a Qt WebEngine page. InstallWebEngineBrowser registers one
 * engine object; attach then puts a page view into the widget of a window, on a profile chosen by
 * folder. The other calls find that view again as the widget's direct child, so no table of
 * windows is kept, and they answer false where there is none. Views on the same folder share one
 * profile with its cookies, and a tracker beside each profile works out when a deletion of all
 * cookies has ended.
 */
#include "platform/ui/web/web_engine_browser.h"

#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>
#include <QtCore/QEvent>
#include <QtCore/QFileInfo>
#include <QtCore/QLibraryInfo>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtNetwork/QNetworkCookie>
#include <QtWebEngineCore/QWebEngineCookieStore>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <vector>
#include <system_error>

#include "platform/os/process.h"
#include "platform/ui/browser_view.h"
#include "platform/ui/window_table.h"

namespace platform::ui {
namespace {

QString q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// Keeps the page view on the whole of its window.
class FillHost : public QObject {
public:
    // A child of the page view, so it goes when the view does. The geometry is set once at the
    // start because the filter only reacts to later resizes.
    FillHost(QWidget* host, QWidget* view) : QObject(view), host_(host), view_(view) {
        view_->setGeometry(host_->rect());
        host_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == host_ && e->type() == QEvent::Resize) view_->setGeometry(host_->rect());
        return false;
    }

private:
    QWidget* host_;
    QWidget* view_;
};

// A profile with the cookies it holds, as the engine reports them, so that a deletion of all of them
// is known to have finished: the engine deletes in the background and says nothing when done.
class ProfileCookies : public QObject {
public:
    explicit ProfileCookies(QWebEngineProfile* profile) : profile_(profile) {
        QWebEngineCookieStore* store = profile->cookieStore();
        // Connected before loadAllCookies below, so that no stored cookie is reported unheard. A
        // cookie set again with a new value has the same key and stays one entry.
        connect(store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& c) { held_.insert(keyOf(c)); });
        connect(store, &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie& c) {
            held_.erase(keyOf(c));
            // Also reached when the last cookie goes for another reason; with nobody waiting, it
            // does nothing.
            if (held_.empty()) finishClearing();
        });
        store->loadAllCookies();  // the cookies kept on disk are reported too
    }
    QWebEngineProfile* profile() const { return profile_; }

    void clear(std::function<void()> then) {
        // Queued before the deletion starts, so the removal reports find it. An empty callback is
        // not queued, but the cookies are deleted all the same.
        if (then) waiting_.push_back(std::move(then));
        profile_->cookieStore()->deleteAllCookies();
        // With no cookie held, no removal would be reported. The callback still runs from the
        // event loop, never inside this call.
        if (held_.empty()) {
            QTimer::singleShot(0, this, [this] { finishClearing(); });
            return;
        }
        // Should a removal go unreported, the waiters still go on.
        QTimer::singleShot(kClearLimitMs, this, [this] { finishClearing(); });
    }

private:
    static constexpr int kClearLimitMs = 3000;

    // The separator keeps the fields apart: without it, name "ab" with domain "c" and name "a"
    // with domain "bc" would give the same key.
    static QByteArray keyOf(const QNetworkCookie& c) {
        return c.name() + '\x1f' + c.domain().toUtf8() + '\x1f' + c.path().toUtf8();
    }
    void finishClearing() {
        // The list is emptied before the callbacks run, since one of them may call clear again and
        // add to waiting_. A time limit that expires after the work is done finds the list empty.
        auto waiting = std::move(waiting_);
        waiting_.clear();
        for (auto& then : waiting) then();
    }

    QWebEngineProfile* profile_;
    std::set<QByteArray> held_;
    std::vector<std::function<void()>> waiting_;
};

class WebEngineBrowser : public BrowserEngine {
public:
    bool available() override {
        // A helper path set in the environment takes precedence over the toolkit's own folder.
        // Only the file and its execute permission are checked; nothing is started.
        const QByteArray configured = qgetenv("QTWEBENGINE_PROCESS_PATH");
        const QString helper = configured.isEmpty()
                                   ? QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess")
                                   : QString::fromLocal8Bit(configured);
        const QFileInfo info(helper);
        return info.isFile() && info.isExecutable();
    }

    BrowserFailure attach(HWND view, const std::string& profileFolder) override {
        detail::WindowRecord* rec = detail::lookup(view);
        auto* host = rec != nullptr ? static_cast<QWidget*>(rec->widget) : nullptr;
        if (host == nullptr) return BrowserFailure::ViewFailed;
        QWebEngineProfile* profile = profileFor(profileFolder);
        if (profile == nullptr) return BrowserFailure::ProfileFolder;
        auto* web = new QWebEngineView(host);
        // The page belongs to the view and ends with it, while the profile stays for other views.
        web->setPage(new QWebEnginePage(profile, web));
        new FillHost(host, web);
        web->show();
        return BrowserFailure::None;
    }

    bool navigate(HWND view, std::u16string_view url) override {
        QWebEngineView* web = webOf(view);
        if (web == nullptr) return false;
        // Strict parsing rejects a malformed address instead of repairing it. True means that
        // loading was started, not that it succeeded.
        const QUrl target(QString::fromUtf16(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
        if (!target.isValid()) return false;
        web->page()->load(target);
        return true;
    }

    bool reload(HWND view) override {
        QWebEngineView* web = webOf(view);
        if (web == nullptr) return false;
        web->page()->triggerAction(QWebEnginePage::Reload);
        return true;
    }

    bool deleteAllCookies(HWND view, std::function<void()> then) override {
        QWebEngineView* web = webOf(view);
        if (web == nullptr) return false;
        // Cookies belong to the profile, so this empties them for every view on the same folder.
        auto found = byProfile_.find(web->page()->profile());
        if (found == byProfile_.end()) return false;
        found->second->clear(std::move(then));
        return true;
    }

    bool setBackground(HWND view, COLORREF colour) override {
        QWebEngineView* web = webOf(view);
        if (web == nullptr) return false;
        // The lowest byte is red: 0x00336699 gives red 0x99, green 0x66, blue 0x33.
        web->page()->setBackgroundColor(QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                                               static_cast<int>((colour >> 16) & 0xFF)));
        return true;
    }

private:
    static QWebEngineView* webOf(HWND view) {
        if (!IsBrowserView(view)) return nullptr;
        detail::WindowRecord* rec = detail::lookup(view);
        auto* host = rec != nullptr ? static_cast<QWidget*>(rec->widget) : nullptr;
        return host != nullptr ? host->findChild<QWebEngineView*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }

    QWebEngineProfile* profileFor(const std::string& folder) {
        std::error_code ec;
        // The folder must exist, or this fails. Links and relative parts are resolved, so
        // different spellings of one folder share a profile.
        const std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
        if (ec) return nullptr;
        const QString path = q(canonical.string());
        auto found = profiles_.find(path);
        if (found != profiles_.end()) return found->second;
        // The storage name only has to be unique and stable for the folder.
        const QString name = QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex());
        // A profile with a storage name keeps its data on disk; one without would hold it in
        // memory only.
        auto* profile = new QWebEngineProfile(name);
        profile->setPersistentStoragePath(path);
        profile->setCachePath(path + QStringLiteral("/cache"));
        // Made after the storage path is set, because its constructor already loads the stored
        // cookies.
        auto* cookies = new ProfileCookies(profile);
        profiles_.emplace(path, profile);
        byProfile_.emplace(profile, cookies);
        return profile;
    }

    // Never deleted: a profile has to outlive every page made on it.
    std::map<QString, QWebEngineProfile*> profiles_;
    std::map<QWebEngineProfile*, ProfileCookies*> byProfile_;
};

}  // namespace

void InstallWebEngineBrowser() {
    static auto* engine = new WebEngineBrowser;  // kept to the end, with its profiles
    // Chromium does not start with its sandbox as root, so it is switched off for that user,
    // unless the variable already has a value. This has to happen before the engine launches its
    // helper process.
    if (platform::os::runsAsSuperUser() && qgetenv("QTWEBENGINE_DISABLE_SANDBOX").isEmpty())
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    InstallBrowserEngine(engine);
}

}  // namespace platform::ui
