#pragma once
// The login list's step of the start-up while it runs without its window: the remembered ticks are
// taken as they are (the simulated account ticked, and remembered, when nothing is), one login run
// logs them in while the UI thread's messages keep flowing (accounts of kinds whose interface
// libraries are missing are not started), and the step succeeds when the run ends
// with OK. What the run's box would say is written to the trace instead. UI thread.

#include <vector>

struct CTPAccount;
struct LoginRunBounds;

bool runStartupLoginList(const std::vector<CTPAccount*>& accounts);
bool runStartupLoginList(const std::vector<CTPAccount*>& accounts, const LoginRunBounds& bounds);

// The login list's window over the front end's account list, run until it ends; true for OK. Its
// column widths live under the program root; accounts of kinds whose interface libraries are missing
// are not started.
bool runLoginListWindow();
