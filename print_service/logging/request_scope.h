// Which request the current thread is working on, so that every line it
// logs meanwhile carries the request's number, and how long it has taken.
#pragma once

#include "log_file/log_text.h"

namespace orvi {

// Starts a request on this thread: a new number, its time from now.
void BeginRequest();
// Starts one unless this thread is in a request already (a request the
// server refused before it was routed).
void EnsureRequest();

// The milliseconds since this thread's request began (starting one first
// when there is none).
long long RequestMilliseconds();
// Ends this thread's request: its lines carry the thread again.
void EndRequest();

// The request this thread works on, else the thread itself.
LogSource CurrentLogSource();

}  // namespace orvi
