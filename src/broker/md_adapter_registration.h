#pragma once
// The market-data adapters of the CTP builds that the link builder does not create itself: kind 1
// (openctp, QKOpenctpMdApi over the plain CTP factory) and kind 3 (stock options, QKSoptMdApi over the
// ctp_sopt factory). Installed with registerMdAdapterFactory once at back-end start-up.

void registerOpenctpAndSoptMdAdapters();
