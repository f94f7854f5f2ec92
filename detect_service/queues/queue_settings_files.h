// A queue's settings files follow its name. Left behind under a name no
// queue has, they would be taken for the settings of whatever queue gets
// that name later: another printer, with another resolution.
#pragma once

#include <vector>

#include "detect_service/queues/queue_rename.h"

// Moves "<original>.ini" and ".bin" of every queue the run renamed to its
// new name, replacing what lies there; queues that swapped names swap files.
void MoveRenamedQueuesSettings(const std::vector<NamedQueue>& queues);

// Removes the settings files of a queue the run deleted.
void RemoveQueueSettings(const char* name);
