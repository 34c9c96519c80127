#pragma once
// The back end's start-up and shut-down. The back end is a set of process-wide services; bootstrap
// brings them up in a fixed order (database and ID sequences, watchdog, background database thread,
// roots, total log, trace file, notices, node options, configuration, handlers, the eight market-data
// dispatcher threads) and backendShutdown takes them down in stages, each logged through logShutStage.

#include <functional>
#include <string>

struct NodeOption;

// Brings the back end up with the program database at databasePath; returns when the eight dispatcher
// threads run. Configuration problems are reported and start-up continues; failure to start a thread
// raises the standard resource error.
void bootstrap(const std::string& databasePath);
// Takes the back end down once; a second call does nothing.
void backendShutdown();
bool backendBooted() noexcept;

// "%s 止损=%d ..." with the eleven node options; an empty or null prefix becomes "[NodeOption]".
std::string formatNodeTradeOptions(const char* prefix, const NodeOption& option);

// Web-service hosts the clients of the maker's service use; conf/config.json may replace them.
struct WebServiceHosts {
  std::string api;
  std::string auth;
  std::string data;
};
WebServiceHosts webServiceHosts();
void setWebServiceHosts(const WebServiceHosts& hosts);
// Reads API_HOST_URL, AUTH_HOST_URL and DATA_HOST_URL from <root>/conf/config.json; a missing or
// unreadable file, or an empty value, changes nothing.
void applyConfigJsonHosts(const std::string& root);

// The base path of the K-line disk cache ("<root>/data/kline"), set by bootstrap.
std::string klineDiskCacheBasePath();

// Optional start-up steps of layers that install themselves (the local replay's CSV profiles).
void setCsvProfileLoader(std::function<void(const char* root)> loader);

// A step of a layer above that must end before the account workers go (the auto-trade build
// service's join); run by backendShutdown once, right before the workers are destroyed.
void setBeforeWorkersStopStep(std::function<void()> step);

// Bounds of the shut-down waits (each logged when it passes).
struct ShutdownTimeouts {
  int64_t commandDrainMs = 30'000;
  int64_t dbWriterDrainMs = 30'000;
};
void setShutdownTimeouts(const ShutdownTimeouts& t);
