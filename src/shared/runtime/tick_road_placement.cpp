/*
 * Divides the process's processors between dispatchers, broker callbacks, spinning loops and
 * everything else. placeTickRoads() computes a placement from counts alone. TickRoadProcessors
 * keeps those counts under one mutex and replans after each change; the cap, the yield flag and
 * the generation are also atomics, so they can be polled without the lock.
 */
#include "shared/runtime/tick_road_placement.h"

#include <algorithm>
#include <bit>

#include "platform/os/thread.h"

namespace {

// Eight processors give a cap of 5, four or fewer a cap of 1. The empty dispatchers list is what
// makes binds() false.
TickRoadPlacement unbound(const std::vector<int>& processors) {
  TickRoadPlacement p;
  p.shared = processors;
  p.spinCap = std::max(1, static_cast<int>(processors.size()) - 3);
  return p;
}

}  // namespace

TickRoadPlacement placeTickRoads(const std::vector<int>& processors, int roads, int loops, int sleepersPerShared,
                                 int yieldingPerShared) {
  const int n = static_cast<int>(processors.size());
  // At least 1, as sharedNeeded divides by it.
  sleepersPerShared = std::max(sleepersPerShared, 1);
  roads = std::clamp(roads, 1, kMaxTickRoads);
  loops = std::max(loops, 0);
  const int left = n - 2 * roads;
  if (left < 2) return unbound(processors);
  // The most spinners that still leave a shared processor for every `sleepersPerShared` sleeping
  // loops (at least one); spinners and shared processors together grow with the spinners.
  int spinners = std::min({loops, left - 1, kMaxSpinPlaces});
  // Rounds up. With 8 processors and one road 6 are left: 8 loops get 5 spinners, and the 3 others
  // need 1 shared processor. With 32 loops even one spinner needs 6 shared beside it, 7 in all, so
  // none spins.
  auto sharedNeeded = [&](int s) {
    return std::max(1, (loops - s + sleepersPerShared - 1) / sleepersPerShared);
  };
  while (spinners > 0 && spinners + sharedNeeded(spinners) > left) --spinners;
  TickRoadPlacement p;
  // Processors 0 to 7, one road and 8 loops: dispatcher 7, broker 6, spinners 5 down to 1, shared
  // 0.
  int top = n - 1;
  for (int r = 0; r < roads; ++r) {
    p.dispatchers.push_back(processors[static_cast<std::size_t>(top--)]);
    p.brokers.push_back(processors[static_cast<std::size_t>(top--)]);
  }
  for (int k = 0; k < spinners; ++k) p.spinners.push_back(processors[static_cast<std::size_t>(top--)]);
  p.shared.assign(processors.begin(), processors.begin() + (top + 1));
  p.spinCap = spinners;
  p.sharedYield = yieldingPerShared > 0 && loops - spinners <= yieldingPerShared * static_cast<int>(p.shared.size());
  return p;
}

TickRoadProcessors::TickRoadProcessors(std::vector<int> processors) : processors_(std::move(processors)) {
  std::lock_guard<std::mutex> lock(mutex_);
  replan();
}

void TickRoadProcessors::replan() {
  // Road r keeps its processors while roads below it come and go: the placement is made for every
  // road up to the highest claimed.
  const int roads = std::max(1, static_cast<int>(std::bit_width(roads_)));
  // The road count is the bit width of the claims: roads 0 and 2 (0b101) plan for three.
  TickRoadPlacement next =
      binding_ ? placeTickRoads(processors_, roads, loops_, sleepersPerShared_, yieldingPerShared_)
               : unbound(processors_);
  // An unchanged placement keeps its generation, so threads are not made to look again; the
  // constructor's first plan is always published.
  if (next == placement_ && generation_.load(std::memory_order_relaxed) != 0) return;
  placement_ = std::move(next);
  spinCap_.store(placement_.spinCap, std::memory_order_relaxed);
  sharedYield_.store(placement_.sharedYield, std::memory_order_relaxed);
  // Last, with release: whoever reads the new generation with acquire also sees the cap and yield
  // flag stored before it.
  generation_.fetch_add(1, std::memory_order_release);
}

int TickRoadProcessors::claimRoad() noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  const uint32_t all = (1u << kMaxTickRoads) - 1;
  if ((roads_ & all) == all) return -1;
  // The lowest clear bit: claims 0b101 give road 1. The test above ensures that it is below
  // kMaxTickRoads.
  const int road = std::countr_zero(~roads_);
  roads_ |= 1u << road;
  replan();
  return road;
}

void TickRoadProcessors::releaseRoad(int road) noexcept {
  // Checked before the shift, so the -1 of a refused claim can be passed in.
  if (road < 0 || road >= kMaxTickRoads) return;
  std::lock_guard<std::mutex> lock(mutex_);
  roads_ &= ~(1u << road);
  replan();
}

void TickRoadProcessors::loopStarted() noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  ++loops_;
  replan();
}

void TickRoadProcessors::loopStopped() noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  loops_ = std::max(0, loops_ - 1);
  replan();
}

void TickRoadProcessors::setBinding(bool on) noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  binding_ = on;
  replan();
}

void TickRoadProcessors::setSleepersPerSharedProcessor(int loops) noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  sleepersPerShared_ = loops > 0 ? loops : kSleepersPerSharedProcessor;
  replan();
}

void TickRoadProcessors::setYieldingLoopsPerSharedProcessor(int loops) noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  // Zero restores the default, while a negative number is stored as 0, which placeTickRoads()
  // takes as no yielding.
  yieldingPerShared_ = loops > 0 ? loops : loops == 0 ? kYieldingLoopsPerSharedProcessor : 0;
  replan();
}

int TickRoadProcessors::dispatcherProcessor(int road) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return road >= 0 && road < static_cast<int>(placement_.dispatchers.size())
             ? placement_.dispatchers[static_cast<std::size_t>(road)]
             : -1;
}

int TickRoadProcessors::brokerProcessor(int road) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return road >= 0 && road < static_cast<int>(placement_.brokers.size())
             ? placement_.brokers[static_cast<std::size_t>(road)]
             : -1;
}

// A place can lie beyond the current plan, as when a replan left fewer spinners; it then gets -1.
// The lock is needed because replan() replaces the vectors.
int TickRoadProcessors::spinnerProcessor(int place) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return place >= 0 && place < static_cast<int>(placement_.spinners.size())
             ? placement_.spinners[static_cast<std::size_t>(place)]
             : -1;
}

std::vector<int> TickRoadProcessors::sharedProcessors() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Unbound gives an empty list, not the full one, matching what confineCurrentThread() takes as
  // every processor.
  return placement_.binds() ? placement_.shared : std::vector<int>{};
}

TickRoadPlacement TickRoadProcessors::placement() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return placement_;
}

TickRoadProcessors& processTickRoads() {
  // The allowed processors are read once, at the first call.
  static TickRoadProcessors roads(platform::os::allowedProcessors());
  return roads;
}

void bindCurrentThread(int processor) noexcept {
  // A negative number leaves the thread's present affinity as it is.
  if (processor >= 0) platform::os::setCurrentThreadAffinity(processor);
}

void confineCurrentThread(const std::vector<int>& processors) noexcept {
  platform::os::setCurrentThreadProcessors(processors);
}
