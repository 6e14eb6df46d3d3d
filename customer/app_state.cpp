/*
 * Keeps the single MainState that callers share, built on first use.
 */
#include "customer/app_state.h"

namespace vx::customer {

MainState& Main() {
  static MainState state;
  return state;
}

}  // namespace vx::customer
