// Renaming the queues of one run, and the name each has when the run ends.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "detect_service/usb/usb_devices.h"
#include "platform/win32.h"

// A queue the naming step handled, with the block its settings come from.
struct NamedQueue {
  std::string original;  // the name the queue had when the run began
  std::string name;      // the name the queue has now
  std::string target;    // the name the naming rules give it
  std::array<unsigned char, kPrinterConfigSize> block;
  bool waitsForHolder = false;  // refused while another queue held the target
};

// Renames the open queue to `target`. False when it keeps its name: the
// spooler refused (its error in `error`) or the information did not fit
// the buffer (error 0).
bool RenameQueue(HANDLE printer, const std::string& target, DWORD* error);

// Retries the renames refused because another queue held the target, once
// that queue has moved on; queues holding each other's targets are freed by
// stepping one aside. Updates each queue's name.
void CompleteRefusedRenames(std::vector<NamedQueue>& queues);
