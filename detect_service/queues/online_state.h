// Marking the driver's queues offline when no printer stands behind them,
// and online again when one does.
#pragma once

#include "detect_service/queues/queue_scan.h"

enum class OnlineChange { None, MarkedOffline, BroughtOnline };

// A queue whose Position is above the number of valid printers is marked
// offline; the others are brought online with their status reset. Says
// which of the two the spooler took.
OnlineChange UpdateOnlineState(const QueueEntry& entry, int enablePrinterNum);
