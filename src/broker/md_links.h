#pragma once
// The market-data link of each exchange kind: at most one logged-in QKMdApi per kind, shared by every
// account of the kind, bound as the primary of the kind's dispatcher. Built once by the first login of
// the kind (init_exchange_md, under mdSetupMutex), replaceable by a link of another account of the kind
// (switchMarketDataSource), taken down at shut-down (stopAllMarketDataLinks). Stopping an account
// never takes its kind's link down.
//
// Ownership: a link is held by shared ownership. The link table holds one reference and the
// dispatcher's link functions hold another, so an adapter replaced by a switch stays alive until the
// dispatcher thread has dropped its old functions. The last owner releases and destroys the adapter,
// except during back-end shut-down, when the adapter is abandoned (its broker threads may still run).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "broker/qk_md_api.h"

// The account a link is built for. The password lives here only for the call and is never logged.
struct MdLoginRecord {
  char broker_id[33] = {};
  char investor_id[44] = {};
  char password[44] = {};
  char md_front[64] = {};
  char md_dll[512] = {};  // market-data interface library path; empty when the account has none
};

// Creates the adapter of a kind whose adapter lives outside this file (openctp 1, stock options 3,
// the local replay 4). sdkCreateFn is the library's create function (null for kind 4). Installed at
// start-up by the layer that owns the adapter.
using MdAdapterFactory = std::function<QKMdApi*(int kind, void* sdkCreateFn)>;
void registerMdAdapterFactory(int kind, MdAdapterFactory factory);

// Serialises link creation and instrument loading across login threads.
std::mutex& mdSetupMutex();

// Creates, initialises and logs in an adapter; waits up to 10 s for the login. Null on failure
// (reported once through reportMdInitFailure).
std::shared_ptr<QKMdApi> build_and_login(int kind, const MdLoginRecord& record);
// Builds the kind's link once and binds it as the dispatcher's primary. A refused binding is a
// failure: the new link is released and false returned.
bool init_exchange_md(int kind, const MdLoginRecord& record);
// Replaces the kind's link by one built for another account; on failure the old link keeps running.
bool switchMarketDataSource(int kind, const MdLoginRecord& record, std::string& reason);
// Shut-down: unbinds and releases every link, frees the instrument tables and the account copies.
void stopAllMarketDataLinks();
void reportMdInitFailure(int kind, const MdLoginRecord& record, const char* reason);

bool hasMarketDataLink(int kind);
std::shared_ptr<QKMdApi> marketDataLink(int kind);
// The investor id whose credentials the kind's current link uses (empty when none).
std::string marketDataAccountName(int kind);

// Published after a successful switch: (investor id, kind, state 3). Installed by the back end.
using MdAccountStateHook = std::function<void(const char* accountId, int kind, int state)>;
void setMdAccountStateHook(MdAccountStateHook hook);
// Run first by stopAllMarketDataLinks (the back end stops its watchdog there when it still runs).
void setMdLinksStopPreStep(std::function<void()> step);

// Test settings: the market-data login wait (10 s by default).
void setMdLoginWaitMsForTest(int milliseconds);
