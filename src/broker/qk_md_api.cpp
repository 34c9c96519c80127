/*
 * Defines the shared link-down flags, which all start at zero.
 */
#include "broker/qk_md_api.h"

std::atomic<uint8_t> mdLinkDown[kMdExchangeKinds]{};
