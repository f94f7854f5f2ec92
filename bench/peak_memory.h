// The process's peak resident memory so far, in KiB: what a request or a
// floor run adds to it is the memory it needed at its peak.
#pragma once

long PeakMemoryKb();
