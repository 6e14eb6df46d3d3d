// The record numbers of the current work area in its order (the open
// index's, or the table's without one), walked from the top down and from
// the bottom up.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/table/table.h"

namespace vxtest {

inline std::vector<uint32_t> WalkForward() {
  std::vector<uint32_t> seen;
  for (vx::GoTop(); !vx::dEOF(); vx::SKIP(1)) seen.push_back(vx::RecNo());
  return seen;
}

inline std::vector<uint32_t> WalkBackward() {
  std::vector<uint32_t> seen;
  for (vx::GoBottom(); !vx::dEOF() && !vx::dBOF(); vx::SKIP(-1)) seen.push_back(vx::RecNo());
  return seen;
}

}  // namespace vxtest
