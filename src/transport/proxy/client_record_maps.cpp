/*
 * Function-local statics build each shared map once, on first use, even when threads race.
 */
#include "transport/proxy/client_record_maps.h"

ClientAutotradeStatusMap& clientAutotradeStatusMap() {
  static ClientAutotradeStatusMap map;
  return map;
}

ClientMultilegContractMap& clientMultilegContractMap() {
  static ClientMultilegContractMap map;
  return map;
}
