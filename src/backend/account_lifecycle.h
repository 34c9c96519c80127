#pragma once
// The account-lifecycle commands (120 start, 121 stop), the bookkeeping of the login threads, the
// run state of an account, the simulated back-test switch, and the teardown of every worker at
// back-end shut-down. The simulated accounts (PAPERCTP and the further ones of conf/backend.json, all
// on the local simulated CTP) log in and run beside each other but never beside a real account.
//
// The login-threads lock guards the accounts that are logging in, their login threads and their
// cancel requests; it is held only for short bookkeeping, never across a login. Finished login threads
// are joined (at the next start of the account or at shut-down), never detached.

#include <string>

#include "shared/records/wire_records.h"

inline constexpr const char* kPaperAccountId = "PAPERCTP";

// The handler installed in the transport for commands 120 and 121.
QKResponse handleAccountLifecycleCommand(const QKCommand& command);
QKResponse StartAccount(const QKCommand& command);
QKResponse StopAccount(const QKCommand& command);

// Shut-down step: closes the lifecycle guard, joins every login thread, tears down every worker.
void destroyAllAccountWorkers();

// 0 not running, 1 logging in, 2 running.
int getAccountRunState(const char* accountId);

// Enables (always accepted) or disables the simulated back-test accounts; disabling is refused with
// the reason while a simulated account logs in or runs.
bool setLocalBacktestEnabled(bool enable, std::string& reason);

// Handed to the login thread (LoginThreadControl in backend/account_login.h).
bool loginCancelRequested(const std::string& accountId);
// Takes the account out of the accounts that are logging in; true when a stop asked to cancel it
// meanwhile (the caller then tears down what the login brought up).
bool finishLoginThread(const std::string& accountId);
// Tears down the account's running worker (clearAll, unregistration, destruction) unless another
// party is already doing it; false when there was nothing to tear down.
bool tearDownAccountWorker(const std::string& accountId);

// Installs the lifecycle handler into the transport slot and the configured market-data anchors into
// the anchor election, and reopens the lifecycle guard an earlier shut-down closed. Called by the
// back end's start-up.
void installAccountLifecycle();

// Test aid: waits until no login thread runs, then joins the finished ones.
void joinFinishedLoginThreadsForTest();
// Test aid: reopens the lifecycle guard after destroyAllAccountWorkers.
void resetAccountLifecycleForTest();
