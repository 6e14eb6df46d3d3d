// The bench programs that time the program itself (vx_startup_bench,
// vx_upkeep_bench) run it on the scripted console up to its command bar.
#pragma once

#include <functional>

#include "customer/app.h"
#include "platform/core/scripted.h"

namespace vx::bench {

// Runs the program until it waits on the command bar; `atBar` runs there,
// then the program quits. False when the bar was never reached.
inline bool runToTheBar(const std::function<void()>& atBar) {
  ScriptedBackend& con = UseScriptedConsole();
  bool reached = false;
  con.onIdle = [&] {
    if (reached) return;
    reached = true;
    atBar();
    con.type("Q");
  };
  customer::RunVendalux();
  return reached;
}

}  // namespace vx::bench
