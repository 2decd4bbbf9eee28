// The askers of the order side. Each trade dialog registers its own with
// the requests it sends (CTradeData::AddRequest), so that the answers reach
// it whether or not it is the window in front. They forward to the dialog
// when it exists (the dialogs live for the process once created).
#pragma once

#include "tradesession/TradeWindows.h"

ITradeRequestSink* OrderTicketRequestSink();
ITradeRequestSink* FlashPanelRequestSink();
ITradeRequestSink* CloseDialogRequestSink();
ITradeRequestSink* StopsDialogRequestSink();
