#pragma once
// The addresses of the maker's web services and the web token of the signed-in user. The effective
// bases live with the back end (WebServiceHosts): the back end's start-up and the settings reader
// replace them from conf/config.json; the API base starts at the built-in endpoint.

#include <string>

// The maker's service endpoint used while conf/config.json names no API host.
inline constexpr const char* kMakerServiceEndpoint = "https://api.kestrune.com";

// Puts the built-in endpoint in force when no API base is set yet (start-up initialisation).
void ensureDefaultServiceEndpoints();

// The web token of the maker's account service: empty until a sign-in succeeds.
std::string webToken();
void setWebToken(std::string token);
