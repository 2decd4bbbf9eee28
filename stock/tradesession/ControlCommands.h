// Commands that another process of the same user sends through the per-user
// local socket (the shell owns the socket and hands each command here):
//   0 close the trading controller
//   1 show it at the right edge of the desktop
//   3 tell the user that the trade session is not logged in (when it is not)
//   4 show the positions pane
//   5 show the swap-table panel
// None of them carries data. A command is only queued to the controller's
// window: it never carries a pointer and reaches nothing but the numbers
// above, so another process cannot hand the program an address or a text.
#pragma once

#include "win/WinTypes.h"

#include <cstdint>
#include <vector>

// True when the command was accepted (a known number with an empty payload
// and a controller to receive it); any other number or a payload is refused
// and logged.
bool HandleControlCommand(DWORD nData, const std::vector<uint8_t>& payload);
