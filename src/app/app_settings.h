#pragma once
// The front end's user and trading options: one process-wide AppSettings, read from conf/config.json
// below the working directory by FontInit and written by saveConfigJson; the drawing-tool favourites
// live in conf/draw_tool_favorites.json.
//
// Saving rules: nothing is written before FontInit has run in this process (a mode that stops before
// reading the settings leaves the file alone); a save merges the program's keys into the document on
// disk, so keys the program does not know (and the three service hosts) are kept; the file is replaced
// through a temporary file, a flush and a rename. A file on disk that does not parse is kept beside the
// new one ("config.json.unreadable-<time>") rather than overwritten.
//
// The object belongs to the UI thread: panes change it there and the shut-down saves it there.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "db/node_option.h"

// One workspace of the catalogue conf/workspaces.json, in tab order.
struct WorkspaceCatalogEntry {
  std::string key;
  std::string name;  // UTF-8
  bool floatingHost = false;
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // the floating window's normal rectangle
  bool maximized = false;
};

struct AppSettings {
  std::string currentAccountId;
  std::string currentWorkspaceKey = "default";
  std::vector<WorkspaceCatalogEntry> workspaceCatalog;  // at most 16 entries
  int32_t loginRememberUserName = 0;
  int32_t loginAutoSignIn = 0;
  std::string loginLastUserName;
  // 1: the local user is signed in without the sign-in window (no maker's service to sign in to).
  int32_t loginLocalUser = 0;
  int32_t displayOutputLevel = 1;  // lowest notice level shown: 0 debug .. 3 error
  NodeOption nodeOption;
  int32_t nodeOptionInitialized = 0;  // this computer's NodeOption is authoritative
  int32_t strategyProfitIncludesHistoryFee = 0;
  int32_t strategySyncToWeb = 0;
  bool simulatedBacktestEnabled = false;
  std::string backtestCsvPath;
  std::string backtestCsvProfile;
  int32_t displayTradeNumberLimit = 20;
  int32_t displayCloseHorizontalLine = 1;
  int32_t klineLengthToConvertToLine = 500;
  double optionInterestRate = 0.02;
  int32_t displayHiddenFunctions = 0;
  int32_t playSoundWhenTrade = 1;
  // 1: the diagnostic log, logs/trace.log, is written (it is also written while the environment
  // variable KESTRUNE_DEBUG_OUTPUT is set); 0: diagnostics reach no file.
  int32_t diagnosticLog = 0;
  std::string drawToolFavorites;
  // Hot-key codes: virtual-key code, bit 16 Ctrl, bit 17 Shift, bit 18 Alt; 0 no key.
  int32_t domHotkeyBuy = 65574;        // Ctrl+Up
  int32_t domHotkeySell = 65576;       // Ctrl+Down
  int32_t domHotkeyCancel = 32;        // Space
  int32_t domHotkeyPriceMode = 65572;  // Ctrl+Home
  int32_t hotkeyReverseView = 81;      // Q
  int32_t domHotkeyAddTickInc = 0;
  int32_t domHotkeyAddTickDec = 0;
  std::string apiHost;
  std::string authHost;
  std::string dataHost;
  // The update service ("UPDATE_HOST_URL", read only): the update check and the agent ask it in place of
  // the built-in update endpoint; an address that is not https is refused by the check.
  std::string updateHost;
  // The base of the interface-library downloads ("INTERFACE_DOWNLOAD_URL", read only); only an https
  // address is fetched from. Empty (none configured): nothing is downloaded.
  std::string interfaceDownloadHost;
  // The investor-service site of the futures margin monitoring centre; opened only as an https address.
  std::string investorServiceUrl = "https://investorservice.cfmmc.com/";
  // The embedded browser's start address ("browser_start_url", read only); only an https address is
  // opened. Empty: none.
  std::string browserStartUrl;
};

// The process-wide settings, at their defaults until FontInit.
AppSettings& appSettings();

// Reads conf/config.json and conf/draw_tool_favorites.json of the working directory into the settings,
// puts the service hosts in force and sets the UI font size. Never fails: a missing or broken file or a
// value of the wrong type leaves the affected settings as they were.
void FontInit();
// Writes conf/config.json (see the saving rules above). Failures are traced, never raised.
void saveConfigJson();
// Whether the diagnostic log is wanted: KESTRUNE_DEBUG_OUTPUT is set, or conf/config.json's
// "diagnostic_log" is 1 (read from the file, so it may be asked before FontInit).
bool diagnosticLogWanted();
// Puts the "diagnostic_log" setting in force at once: opens logs/trace.log of the working directory
// when it (or KESTRUNE_DEBUG_OUTPUT) asks for it, closes it otherwise.
void applyDiagnosticLogSetting();
// Whether FontInit has run in this process (and saveConfigJson therefore writes).
bool configJsonLoaded() noexcept;

void loadDrawToolFavorites();
void saveDrawToolFavorites();

// The message font height in pixels at 96 DPI as the window system reports it, or 0 when unknown. The
// UI layer installs the provider; without one the height is unknown.
void setMessageFontHeightProvider(std::function<int32_t()> provider);

// Program-start state (defaults, not loaded, UI font size 13); tests use it between cases.
void resetAppSettingsForTest();
