/*
 * Function-local statics run each probe on first use, even under concurrent calls.
 */
#include "core/cpu_features.h"

#include "platform/os/cpu.h"

bool cpuHasAvx() {
    static const bool has = platform::os::probeCpuAvx();
    return has;
}

bool cpuHasSse2() {
    static const bool has = platform::os::probeCpuSse2();
    return has;
}
