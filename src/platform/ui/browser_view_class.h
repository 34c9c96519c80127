#pragma once
// The class name of the layer's browser view (browser_view.h), apart so the window table can list it.

namespace platform::ui {

inline constexpr char kBrowserViewClass[] = "KsWebView";

}  // namespace platform::ui
