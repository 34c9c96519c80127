#pragma once
// The popup window base of the front end: a self-drawn top-level with its own border, caption, title
// and close button around a body the derived popup paints; dragging by the caption; closing by the
// close button or Esc (with the popup's veto) through message 0x8105 (wParam: the result code); the
// re-enabling of a disabled owner; a nested modal loop with a result code; placement on the owner's
// monitor. Three forms: framed, thin frame (a one-pixel frame, the body covers the window, a light
// close button over it) and child mode (embedded, no frame, no close handling).
//
// Popups live on the heap and delete themselves after their window is gone. UI thread.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/window.h"
#include "ui/controls/widgets/round_button.h"

namespace platform::gfx {
class DC;
}

namespace ui::controls {

constexpr platform::ui::UINT kPopupCloseMessage = 0x8105;

class QKPopupWnd : public platform::ui::Window {
public:
    QKPopupWnd();
    ~QKPopupWnd() override;

    bool create(const char16_t* title, platform::ui::HWND owner);
    void placeCentered(int clientWidth, int clientHeight, platform::ui::HWND anchor);
    // Runs until the popup closes (its result) or the application quits (the result so far). The
    // popup lets go of the loop's result and done slots before this returns.
    int32_t runModalLoop();

    int borderWidth() const;
    int captionHeight() const;
    platform::ui::RECT bodyRect() const;
    int captionTextWidth(platform::gfx::DC* dc) const;

    // Disables the owner while the popup is shown; it is enabled and activated again at the close.
    void disableOwner(platform::ui::HWND owner);
    // The common tail of a dialog's show: the owner (when it is another enabled window) is disabled
    // until the close, the popup comes to the front and the focus goes to `focus` (the popup when null).
    void presentOwned(platform::ui::HWND owner, platform::ui::HWND focus = nullptr);
    // Buttons and keys: once per popup and only when mayClose agrees, stores the code for a running
    // modal loop and posts 0x8105 with it.
    void closeWithResult(int32_t code);
    // Whether the popup holds the input: its owner is disabled for it, or a modal loop runs for it.
    bool holdsInput() const;

    std::u16string title;
    bool childMode = false;
    bool thinFrame = false;
    bool closing = false;
    int32_t* resultSlot = nullptr;
    bool* loopDoneSlot = nullptr;
    bool closeHot = false;
    bool leaveTracked = false;
    platform::ui::HWND disabledOwner = nullptr;
    platform::ui::RECT captionRect{0, 0, 0, 0};
    platform::ui::RECT closeRect{0, 0, 0, 0};

    platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;
    bool preTranslateMessage(platform::ui::MSG& msg) override;
    void postNcDestroy() override { delete this; }

protected:
    virtual void paintBody(platform::gfx::DC& dc, const platform::ui::RECT& body) = 0;
    virtual void layoutBody(const platform::ui::RECT& /*body*/) {}
    virtual std::function<void()> closeAction(int32_t /*result*/) { return {}; }
    virtual bool mayClose(int /*reason*/) { return true; }
    virtual void refreshFonts() {}

    // Close button or Esc: asks mayClose, then posts 0x8105 with 0.
    void userClose();

private:
    void paint();
    void giveOwnerBack();
    int s(int length96) const;
};

// Button colours of the dialogs: the first button (OK, Yes) and the others.
inline constexpr RoundButtonColors primaryButtonColors{0xCC7A00, 0xE0911C, 0xAA6400, 0x3E3C3C, 0xFFFFFF,
                                                       0xFFFFFF, 0xFFFFFF, 0x6E6E6E, 0xCC7A00, 0x000000};
inline constexpr RoundButtonColors secondaryButtonColors{0x000000, 0x363434, 0x3E3C3C, 0x000000, 0xCC7A00,
                                                         0xCC7A00, 0xCC7A00, 0x6E6E6E, 0xCC7A00, 0x000000};

class CPopupWndBase : public QKPopupWnd {
public:
    bool createWithTitle(const char* gbkTitle, platform::ui::HWND owner);
    // The sign-in window: a thin frame, no owner, a taskbar entry, the window name "Kestrune 登录".
    bool createAppWindow();
    std::string titleText;

protected:
    void refreshFonts() override;
};

// Popup objects in existence (never below 0).
int& openPopupCount();
// Whether a popup that holds the input (see QKPopupWnd::holdsInput) is open.
bool inputHoldingPopupOpen();

}  // namespace ui::controls
