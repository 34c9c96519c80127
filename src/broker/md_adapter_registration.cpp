/*
 * Registers for kinds 1 and 3 a factory that builds the adapter and hands it the library's entry
 * point, cast from void* to that build's create function type.
 */
#include "broker/md_adapter_registration.h"

#include "broker/md_links.h"
#include "broker/qk_openctp_md_api.h"
#include "broker/qk_sopt_md_api.h"

void registerOpenctpAndSoptMdAdapters() {
  registerMdAdapterFactory(1, [](int, void* createFn) -> QKMdApi* {
    auto* api = new QKOpenctpMdApi();
    api->setSdkCreateFn(reinterpret_cast<CreateFtdcMdApiFn>(createFn));
    return api;
  });
  registerMdAdapterFactory(3, [](int, void* createFn) -> QKMdApi* {
    auto* api = new QKSoptMdApi();
    api->setSoptCreateFn(reinterpret_cast<SoptMdApiFactory>(createFn));
    return api;
  });
}
