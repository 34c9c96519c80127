#pragma once
// The main frame's small popups on the popup base: the toast of a notice (a fired trigger line, the
// session-close reminder) and the about popup. Toasts show without taking the focus and never block
// the workspace operations the way other popups do; one that closes by itself goes after 15 s. Toasts
// that close by themselves stack up from the bottom-right corner of the work area, sticky ones in its
// middle; at most five of either kind are open, the oldest going first. UI thread.

#include <string>
#include <vector>

#include "platform/ui/types.h"
#include "ui/controls/popup_wnd.h"

inline constexpr int kToastLifetimeMs = 15'000;
inline constexpr int kToastsPerGroup = 5;

class CNoticeToastPopup : public ui::controls::CPopupWndBase {
 public:
  // Shows the toast near the owner's monitor; null when its window could not be made.
  static CNoticeToastPopup* show(const std::u16string& title, const std::u16string& text, int level, bool autoClose,
                                 platform::ui::HWND owner);
  // The toasts on screen, oldest first.
  static std::vector<CNoticeToastPopup*> openToasts();

  const std::u16string& text() const { return text_; }
  int level() const { return level_; }
  bool autoClose() const { return autoClose_; }

  CNoticeToastPopup();
  ~CNoticeToastPopup() override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

 protected:
  void paintBody(platform::gfx::DC& dc, const platform::ui::RECT& body) override;

 private:
  static void restack(bool autoClose);

  std::u16string text_;
  int level_ = 0;
  bool autoClose_ = true;
};

// The about popup: the program's name and version, closed by its close button or Esc.
class CAboutPopup : public ui::controls::CPopupWndBase {
 public:
  static CAboutPopup* show(platform::ui::HWND owner);
  static CAboutPopup* openOne();
  ~CAboutPopup() override;
  // The program's title, as the main frame shows it ("Kestrune v1.80").
  static std::u16string versionText();
  // A click anywhere on the popup closes it.
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

 protected:
  void paintBody(platform::gfx::DC& dc, const platform::ui::RECT& body) override;
};
