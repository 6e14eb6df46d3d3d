/*
 * Keeps the latest hand-over in one static slot; the next note overwrites it, so read LastHandover
 * before another hand-over is made.
 */
#include "customer/later.h"

namespace vx::customer::later {

namespace {

Handover& last() {
  static Handover h;
  return h;
}

void note(std::string name, std::vector<std::string> args = {}) { last() = Handover{std::move(name), std::move(args)}; }

}  // namespace

const Handover& LastHandover() { return last(); }
void ForgetHandover() { last() = Handover{}; }

void InitApplicationUnits() { note("InitApplicationUnits"); }

}  // namespace vx::customer::later
