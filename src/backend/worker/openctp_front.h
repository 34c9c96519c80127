#pragma once
// The markers by which a market-data front address is recognised as the openctp simulation
// environment: a host name and a host address with its port prefix. Both are settings (defaults
// below); an address that contains either marker belongs to openctp.

#include <string>

struct OpenctpFrontMarkers {
  std::string hostName = "openctp.cn";
  std::string hostAddress = "121.37.80.177:";
};

void setOpenctpFrontMarkers(OpenctpFrontMarkers markers);
OpenctpFrontMarkers openctpFrontMarkers();
// False for a null or empty address.
bool isOpenctpFront(const char* mdAddress);
