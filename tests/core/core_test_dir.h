#pragma once
// Scratch folders and file readers of the core tests (shared with the OS layer's tests).

#include "platform/os/os_test_dir.h"

using CoreTestDir = OsTestDir;
