#pragma once
// The browser engine of the "KsWebView" windows on the toolkit's web engine. One engine profile per
// profile folder (the folder's canonical path), kept for the life of the process, so the views of one
// folder share their cookies and storage and every other folder has its own. The engine runs its pages
// in helper processes; when the helper program is not installed the engine is not available.
//
// Running as the super-user, the engine's sandbox is turned off (the engine refuses to start in it
// then). Call before the first view starts; UI thread.

namespace platform::ui {

void InstallWebEngineBrowser();

}  // namespace platform::ui
