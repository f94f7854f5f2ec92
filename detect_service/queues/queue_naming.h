// The names the service gives the queues of the label printers' driver.
#pragma once

#include <cstddef>
#include <string>

// Byte 11 of the configuration block.
bool IsValidResolutionCode(unsigned char code);  // 0, 1 or 2
bool IsHighResolutionCode(unsigned char code);   // 2: a 300-dpi-class printer

struct QueueNaming {
  std::string name;      // never empty when the base name is not
  bool setResolution;    // write 306 dpi into the queue's default device mode
};

// Name of list entry k (0-based) of `queueCount` queues whose printer sent
// `code`. A single queue is named after the base alone. Among several, a
// printer with an invalid code is named like a 203-dpi one, so every queue
// keeps a distinct, non-empty name.
QueueNaming NameForQueue(const std::string& baseName, int queueCount, int k, unsigned char code);

// "%s #%d": queue k of several, and the names queues are added under.
std::string NumberedName(const std::string& baseName, int k);

// Every number the service puts into a name stays below this: list entries
// (at most 256) and the numbers tried for a new queue's first name.
constexpr int kQueueNumberLimit = 1000;
// The longest name the service may form from a base name of that length.
size_t LongestQueueName(size_t baseLength);

// The traces the naming step writes for a queue.
void TraceNaming(int queueCount, unsigned char code);
