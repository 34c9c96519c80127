#pragma once
// The worker base pads its indexes with the project's one cache-line constant.
#include "core/cache_line.h"
#include "shared/runtime/cpu_pause.h"
