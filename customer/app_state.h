// Program-wide state of the main screen that the customer subsystem's
// screens read and set.
#pragma once

#include <string>
#include <vector>

namespace vx::customer {

inline constexpr const char* StartIndexLabel = "CUSTOMER         ";
constexpr int AppointmentSlots = 75;

struct MainState {
  std::string indexLabel = StartIndexLabel;  // the active order, after "INDEX: "
  char lastCommand = ' ';  // letter of the previous command-bar choice
  bool suppressAdd = false;  // the form's display mode never turns into add mode
  bool firstForm = false;    // set once the form has blanked row 1
  std::vector<std::string> appointments;  // working store of the appointment lists
  std::string lastPickedDate;  // of the last date lookup or calendar, display format
};

MainState& Main();

}  // namespace vx::customer
