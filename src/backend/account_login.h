#pragma once
// The login of one account, on a login thread of its own: the market-data gate of its exchange kind,
// the kind's market-data link, the trader login, the exchange and instrument load, and the creation,
// registration and set-up of the account's worker. Progress and result reach the front end as
// connection events (100 connecting, 101 connected, 102 failed) and the account-state event 110.
//
// A stop command that arrives while the login runs cancels it: the thread checks between its stages
// and the account does not come up afterwards.

#include <functional>
#include <string>

struct CTPAccount;
class ManagedAccountWorker;

using LoginProgress = std::function<void(const char* utf8Text)>;

// Finds an account: the back end's registry (loading it when absent) or, with cachedOnly, its cache
// alone. Installed by the back end at start-up; tests install their own.
using AccountLookup = std::function<CTPAccount*(const char* accountId, bool cachedOnly)>;
void setAccountLookup(AccountLookup lookup);
CTPAccount* lookupAccount(const char* accountId, bool cachedOnly);

// The last step of an account's stop, after its worker is destroyed: its ledger lets go of the
// account's contract table and the table's memory is returned.
void releaseStoppedAccountContracts(const char* accountId);

// Destroys an account's worker: its ordered teardown, its slot freed once no command router holds it
// (when it was registered), off the market data, deleted, the account's contracts released; a
// registered account's removal is published as event 110 of kind 2 so that every front end drops it.
class AccountWorker;
void retireAccountWorker(AccountWorker* worker, const char* accountId, bool registered);

// Sends the text to the progress function (even when empty) and writes a non-empty text as an info
// line of the total log for the account.
void reportLoginProgress(const CTPAccount* account, const LoginProgress& progress, const char* utf8Text);

// What a login thread asks of the lifecycle that started it. The lifecycle keeps the bookkeeping of
// the login threads and hands these in when it starts one, so the login never reaches back into it.
struct LoginThreadControl {
  // True when a stop asked to cancel the account's login.
  std::function<bool(const std::string& accountId)> cancelRequested;
  // Takes the account out of the accounts that are logging in; true when a stop asked to cancel it.
  std::function<bool(const std::string& accountId)> finish;
  // Tears down the account's running worker; false when there was nothing to tear down.
  std::function<bool(const std::string& accountId)> tearDown;
};

// The whole login sequence; the running worker, or null (the reason was the last progress text).
// Between its stages it asks `control` whether a stop cancelled the login.
ManagedAccountWorker* loginAccount(CTPAccount& account, const LoginProgress& progress,
                                   const LoginThreadControl& control);

// The body of a login thread for one account (account id, exchange kind); ends by taking the id out of
// the accounts that are logging in (through `control`).
void runLoginThread(std::string accountId, int exchangeType, LoginThreadControl control);
