// Where the history stores (bars, ticks, time-sharing days) send their
// requests: the history library through the data-source adapter. Tests and
// benchmarks install a sink of their own.
#pragma once

#include "platform/KDataInterface.h"

#include <cstdint>

// The history records (tick request, received bars, ticks and days) are
// declared with the library interface.

class IHistoryRequestSink
{
public:
    virtual ~IHistoryRequestSink() = default;
    // False when no history library is there to ask.
    virtual bool IsAvailable() const = 0;
    virtual int RequestKLine(const tagKKLineRequest& req) = 0;
    virtual int RequestUptrend(const tagKUptrendRequest& req) = 0;
    virtual int RequestTick(const tagKTickRequest& req) = 0;
    // Cancels an outstanding history request (at the library that has it).
    virtual int Cancel(const tagKCancelRequest& req) = 0;
    virtual int ClearData(const tagKClearData& req) = 0;
};

// The installed sink (the adapter's unless a test installed one); never null.
IHistoryRequestSink* GetHistoryRequestSink();
// Installs a sink (not owned); null restores the adapter's.
void SetHistoryRequestSink(IHistoryRequestSink* sink);

// The newest bar time the program already holds, for the history library to
// send only what is newer.
inline void KLineRequestSetNewest(tagKKLineRequest& req, uint32_t newest) { req.nNewestTime = newest; }
