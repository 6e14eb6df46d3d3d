/*
 * Keeps one listener pointer for the whole process, null until installed; it is not owned here.
 */
#include "platform/core/activity.h"

namespace vx {

namespace {
ActivityListener*& slot() {
  static ActivityListener* l = nullptr;
  return l;
}
}  // namespace

void SetActivityListener(ActivityListener* listener) { slot() = listener; }
ActivityListener* GetActivityListener() { return slot(); }

}  // namespace vx
