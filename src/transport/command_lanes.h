#pragma once
// The threads that carry synchronous commands off the command server's I/O thread, so that a worker
// that does not answer holds up only its own lane and never the socket, other clients or pings.
//
// The command entry picks the lane of a command (commandLaneFor): 0 node-wide and market-data
// commands, 1 account start and stop (which may take two minutes), 2 account commands that name no
// served account, 3.. one lane per account slot, so that a hung worker holds up only its own
// account's commands. Each lane is one thread with a bounded queue of
// kLaneCapacity tasks; post() returns false when the lane's queue is full or the lanes are stopped,
// and the caller answers the command itself. stop() lets each lane finish the tasks it holds.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>


class CommandLanes {
 public:
  static constexpr int kNodeLane = 0;
  static constexpr int kLifecycleLane = 1;
  static constexpr int kUnservedLane = 2;
  static constexpr int kFirstAccountLane = 3;
  static constexpr int kAccountLanes = 32;
  static constexpr int kLaneCount = kFirstAccountLane + kAccountLanes;
  static constexpr std::size_t kLaneCapacity = 256;

  CommandLanes();
  ~CommandLanes();
  CommandLanes(const CommandLanes&) = delete;
  CommandLanes& operator=(const CommandLanes&) = delete;

  bool post(int lane, std::function<void()> task);
  void stop();

 private:
  struct Lane {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;  // guarded by mutex
    bool stopping = false;                    // guarded by mutex
    std::thread thread;
  };
  void run(Lane& lane);
  std::vector<std::unique_ptr<Lane>> lanes_;
};
