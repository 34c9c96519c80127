#pragma once
// Where the clients of the maker's web service find their base addresses and the signed-in user's web
// token. The bases are the back end's WebServiceHosts (API_HOST_URL, AUTH_HOST_URL, DATA_HOST_URL of
// conf/config.json): the authentication and data bases fall back to the API base when empty. The token
// comes from webToken() (service_endpoints.h), which the sign-in fills; tests may install another source.

#include <string>

// AUTH_HOST_URL, else API_HOST_URL.
std::string authServiceBase();
// DATA_HOST_URL, else API_HOST_URL.
std::string dataServiceBase();

// True when `base` is empty: no address of that service is configured, so the caller sends nothing.
// The first refusal of each `service` (a constant text) writes one trace line.
bool serviceAddressMissing(const std::string& base, const char* service);

using WebTokenSource = std::string (*)();
// Installs the reader of the signed-in user's token (null: always empty); returns the previous one.
WebTokenSource setWebTokenSource(WebTokenSource source) noexcept;
// The installed source's token, or empty.
std::string currentWebToken();
