// The trade sounds: every trade window plays its sounds through here, so
// there is one switch, one current-sound value and one player.
#pragma once

#include "win/CString.h"

#include <functional>

// Writes "play %d\n", makes the number the trade-start parameters' current
// sound and, while their sound switch is on, hands "<program folder>sound/
// <file>" to the player (a null file plays nothing).
void PlayTradeSound(int soundId, LPCTSTR fileName);
// The player of the sound files (tests and the program's audio install one);
// by default the file is only logged.
using TradeSoundPlayer = std::function<void(const CString& path)>;
void SetTradeSoundPlayer(TradeSoundPlayer player);
