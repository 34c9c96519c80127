// Base ports of the loopback servers for a workstation a test starts in its own process. The
// program's defaults (18443 and 18444, ten further ports each) are shared by every workstation on
// the machine, and a machine running several suites at once can take all of them: a test process
// takes a block of its own, chosen by its process id, below the system's range of outgoing ports.

#pragma once

#include "platform/os/process.h"

namespace test_support {

struct LoopbackPorts {
  int command;  // the command server's base port (it tries ten further ports)
  int stream;   // the stream server's, past the command server's block
};

inline LoopbackPorts ownLoopbackPorts() {
  const int block = static_cast<int>(platform::os::currentProcessId() % 900);
  const int base = 10000 + block * 24;
  return {base, base + 12};
}

}  // namespace test_support
