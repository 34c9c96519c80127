#pragma once
// The worker base pads its indexes with the project's one cache-line constant.
#include "core/cache_line.h"
#include "backend/base/cpu_pause.h"
