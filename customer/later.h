// Where the main screen hands over to functions that are not built yet.
// Each is called from exactly the place that will call the real one, with
// the arguments the real one takes, and does nothing for now; replacing a
// body here (or the call, when the function lives in another subsystem)
// is all that wiring a function in takes.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vx::customer::later {

// The last hand-over made: the function's name and its text arguments,
// so that the way there can be checked before the function exists.
struct Handover {
  std::string name;
  std::vector<std::string> args;
};
const Handover& LastHandover();
void ForgetHandover();

// The state the telephone, options and purchases
// subsystems keep for a run, set up once at start.
void InitApplicationUnits();

}  // namespace vx::customer::later
