/*
 * Runs posted tasks on one thread per lane, in posting order within a lane and independently
 * between lanes. Each lane's mutex guards its queue and stop flag.
 */
#include "transport/command_lanes.h"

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
  // Flags every lane before joining any, so the lanes drain side by side and not one after
  // another.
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
      // Tested after the wait, so a stopping lane leaves only once its queue is empty.
      if (lane.tasks.empty()) return;
      task = std::move(lane.tasks.front());
      lane.tasks.pop_front();
    }
    // Runs unlocked, so post() can queue more meanwhile.
    task();
  }
}
