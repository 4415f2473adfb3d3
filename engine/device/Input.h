#pragma once
// The controller records of the pads.
//
// Placeholder until the devices are built: there are no controllers to print.
class Input {
 public:
  // Prints the debug block of each connected controller on the debug overlay.
  static void PrintControllerInfo();
};
