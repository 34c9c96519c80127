#pragma once
// The UI thread's message queue and loops.
//
// PostMessage may be called from any thread: messages from one thread arrive in the order they were
// posted, and each is dispatched on the UI thread (pre-translation first, then the window procedure).
// A post to a dead window fails; a message whose window dies before it is dispatched is dropped, and
// the releaser registered for its number frees the payload it carried. A post to a null window is a
// thread message: only the application pre-translate hook sees it.
//
// SendMessage on the UI thread calls the window procedure directly; from another thread it blocks
// until the UI thread has handled it (a UI thread that waits on that thread deadlocks: never do it).
//
// PostQuitMessage ends the innermost running loop; the request stays set, so every enclosing loop
// ends as well, out to the outermost one, which returns the exit code.

#include <functional>

#include "platform/ui/types.h"

namespace platform::ui {

bool PostMessage(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT SendMessage(HWND h, UINT m, WPARAM w, LPARAM l);
void PostQuitMessage(int code);
bool IsQuitRequested();

// Dispatches what is queued without waiting; false once a quit is requested.
bool PeekAndDispatch();
// One blocking round: waits for at least one event and dispatches what is queued; false on quit.
bool PumpMessage();
// Like PumpMessage but returns after at most `ms` milliseconds even if nothing arrives.
bool PumpMessageTimeout(int ms);
// The outermost loop: runs until WM_QUIT and returns its code (clearing the request).
int RunMessageLoop();
// A nested loop: runs until `done` is true (answer 0) or a quit is requested (answer -1, the request
// kept for the enclosing loops).
int RunModalLoop(const bool& done);
int ModalLoopDepth();

// The innermost message a window procedure of this thread is handling, queued or sent, paints and
// sizes included (null outside every window procedure).
const MSG* CurrentMessage();

// CWinApp::PreTranslateMessage: sees every queued message after the window chain; true consumes it.
void SetAppPreTranslateHook(std::function<bool(MSG&)> hook);
// Frees what a message of number `m` carries when it cannot be delivered (its window died first).
void SetPostedPayloadReleaser(UINT m, void (*release)(WPARAM, LPARAM));

bool IsUiThread();
DWORD GetMessageTime();  // milliseconds of the current message
POINT GetMessagePos();   // screen position of the pointer at the current message

}  // namespace platform::ui
