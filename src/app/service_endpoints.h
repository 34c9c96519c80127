#pragma once
// The web token of the signed-in user. The addresses of the maker's web services live with the back
// end (WebServiceHosts): the back end's start-up and the settings reader set them from conf/config.json.
// No address is built in: while the file names none, every base is empty and no request is sent.

#include <string>

// The web token of the maker's account service: empty until a sign-in succeeds.
std::string webToken();
void setWebToken(std::string token);
