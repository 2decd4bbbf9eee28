/*
 * Checks a command from another process against the known numbers and an empty payload, then posts
 * it to the trading controller's window.
 */
#include "tradesession/ControlCommands.h"

#include "core/Log.h"
#include "tradesession/ControllerTypes.h"
#include "tradesession/GoldTraderDlg.h"

bool HandleControlCommand(DWORD nData, const std::vector<uint8_t>& payload)
{
    const bool known = nData == 0 || nData == 1 || nData == 3 || nData == 4 || nData == 5;
    if (!known || !payload.empty()) {
        WriteLog(1, u"Control command refused: data=%u, payload=%d bytes", nData, static_cast<int>(payload.size()));
        return false;
    }
    CGoldTraderDlg* dlg = GetGoldTraderDlg();
    // A controller without a window cannot receive a posted message, so the command is refused and
    // logged.
    if (!dlg || !dlg->m_hWnd) {
        WriteLog(1, u"Control command %u: no trading controller", nData);
        return false;
    }
    // Queued, so that it runs on the GUI thread whatever thread delivers it.
    return dlg->PostMessage(WM_TRADE_CONTROL, nData, 0) != FALSE;
}
