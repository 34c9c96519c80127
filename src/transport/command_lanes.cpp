#include "transport/command_lanes.h"

#include <cstdint>

#include "transport/command_entry.h"

CommandLanes::CommandLanes() {
  for (int i = 0; i < kLaneCount; ++i) lanes_.push_back(std::make_unique<Lane>());
  for (auto& lane : lanes_) {
    Lane* l = lane.get();
    lane->thread = std::thread([this, l] { run(*l); });
  }
}

CommandLanes::~CommandLanes() { stop(); }

bool CommandLanes::post(int lane, std::function<void()> task) {
  if (lane < 0 || lane >= kLaneCount) return false;
  Lane& l = *lanes_[static_cast<std::size_t>(lane)];
  {
    std::lock_guard<std::mutex> lock(l.mutex);
    if (l.stopping || l.tasks.size() >= kLaneCapacity) return false;
    l.tasks.push_back(std::move(task));
  }
  l.wake.notify_one();
  return true;
}

void CommandLanes::stop() {
  for (auto& lane : lanes_) {
    {
      std::lock_guard<std::mutex> lock(lane->mutex);
      lane->stopping = true;
    }
    lane->wake.notify_one();
  }
  for (auto& lane : lanes_)
    if (lane->thread.joinable()) lane->thread.join();
}

void CommandLanes::run(Lane& lane) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(lane.mutex);
      lane.wake.wait(lock, [&] { return lane.stopping || !lane.tasks.empty(); });
      if (lane.tasks.empty()) return;
      task = std::move(lane.tasks.front());
      lane.tasks.pop_front();
    }
    task();
  }
}

int CommandLanes::laneFor(const QKCommand& command) noexcept {
  if (command.code == 120 || command.code == 121) return 1;
  if (isNodeCommandCode(command.code) || command.code == 200 || command.code == 201) return 0;
  uint32_t h = 2166136261u;  // FNV-1a of the account id
  for (const char* p = command.accountId; *p && p < command.accountId + sizeof command.accountId; ++p)
    h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  return 2 + static_cast<int>(h % kAccountLanes);
}
