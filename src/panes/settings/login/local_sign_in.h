#pragma once
// The sign-in step while the program runs without the maker's account service: the local user is
// signed in, and the interface libraries are checked as after any sign-in (on a thread of its own
// while the UI thread's messages keep flowing); the libraries still missing are named in the trace and
// remembered for the login run. Returns the user id. UI thread.

#include <string>

std::string runLocalSignIn();
