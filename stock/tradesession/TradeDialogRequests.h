// The requests the trade dialogs and the positions pane send on the trading
// controller's trade session: new orders (market, pending, market close),
// modification and cancellation of a pending order, stop-loss and
// take-profit of a position, and the re-request of every list after a
// request whose answer never came. Each returns at once; the answer comes
// later through the controller. GUI thread only.
#pragma once

#include "platform/TradeRecords.h"
#include "win/WinTypes.h"

// Each is false (and nothing is sent) without a controller or a session.
bool SendPendOrder(const RAVN5_DATA_ORDER& order);
bool SendUpdateOrder(const RAVN5_DATA_ORDER& order);
// Cancels one pending order: order id, account id, request number, group id.
bool SendCancelOrder(DWORD orderId, DWORD accountId, DWORD requestNo, DWORD groupId);
// New stop-loss and take-profit of a position (0 = none); the user id is the
// store's logged-in user.
bool SendUpdatePosition(const _st_Data2_Pos& position, DWORD requestNo);

// Asks the trade server for the pending orders, positions and today's deals
// again and logs "Request all indent list.".
void RequestAllIndentList();
