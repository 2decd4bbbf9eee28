/*
 * Asks for the frame on every call, so no stale pointer is kept.
 */
#include "orders/TradeDialogHolder.h"

#include "shell/MainFrm.h"

CWnd* TradeDialogOwner() { return CMainFrame::GetMainFrame(); }
