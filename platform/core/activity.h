// How the table layer tells the screen toolkit of its work without
// knowing the screen: every record read or written ticks the activity
// indicator, and every record read moves the progress scale. The toolkit
// installs the listener; with none installed nothing is shown.
#pragma once

#include <cstdint>

namespace vx {

class ActivityListener {
 public:
  virtual ~ActivityListener() = default;
  // A record was read or written (turns the activity indicator).
  virtual void tick() = 0;
  // Record recNo of recCount was read (moves the progress scale).
  virtual void recordRead(uint32_t recNo, uint32_t recCount) = 0;
};

void SetActivityListener(ActivityListener* listener);
ActivityListener* GetActivityListener();

// platform/core/locks.h: leases on locks are let go now and then during
// long work, so that no other program waits long for one.
void ReleaseIdleLocks();
extern uint32_t activityTicks;

inline void ActivityTick() {
  if ((++activityTicks & 255) == 0) ReleaseIdleLocks();
  if (auto* l = GetActivityListener()) l->tick();
}
inline void ActivityRecordRead(uint32_t recNo, uint32_t recCount) {
  if (auto* l = GetActivityListener()) l->recordRead(recNo, recCount);
}

}  // namespace vx
