/*
 * Records the current trade sound and passes its file path to a replaceable player, or to the log
 * while none is installed.
 */
#include "tradesession/TradeSound.h"

#include "core/Log.h"
#include "tradesession/TradeStartParam.h"
#include "win/AppFolder.h"

namespace {

TradeSoundPlayer& SoundPlayer()
{
    static TradeSoundPlayer s_player;
    return s_player;
}

} // namespace

void SetTradeSoundPlayer(TradeSoundPlayer player) { SoundPlayer() = std::move(player); }

void PlayTradeSound(int soundId, LPCTSTR fileName)
{
    tagTradeStartParam* param = GetTradeStartParam();
    // Set before the checks, so the number changes even when the sound is off or has no file.
    param->nCurrentSound = soundId;
    if (!param->nSoundSwitch || !fileName) return;
    const CString path = GetAppFolder() + u"sound/" + fileName;
    if (SoundPlayer())
        SoundPlayer()(path);
    else
        WriteLog(3, u"sound: %s", path);
}
