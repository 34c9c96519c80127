#pragma once
// The user signed in to the maker's account service, process-wide: filled by the sign-in step, read
// by the start-up and the panes (the user id owns the trading accounts and indicators). The web token
// lives with the service endpoints (webToken). Any thread; a copy is handed out.

#include <string>

struct SignedInUser {
  std::string userId;
  std::string email;
  std::string userName;  // UTF-8
  std::string mobile;
};

SignedInUser signedInUser();
void setSignedInUser(SignedInUser user);
