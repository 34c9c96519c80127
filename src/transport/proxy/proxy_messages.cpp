/*
 * Posts window messages through the UI-thread poster, fetched anew on each call; a missing poster,
 * a missing window or a failed post gives false.
 */
#include "transport/proxy/proxy_messages.h"

#include "transport/proxy/ui_thread_poster.h"

bool postProxyMessage(uint32_t message, uintptr_t wParam, void* lParam) {
  UiThreadPoster* poster = uiThreadPoster();
  return poster && poster->windowExists() && poster->post(message, wParam, lParam);
}

bool postProxyMessageIfWindow(uint32_t message, uintptr_t wParam, void* lParam) {
  return postProxyMessage(message, wParam, lParam);
}
