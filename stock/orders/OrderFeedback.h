// What the trade dialogs play beside their window when an answer arrives:
// the trade sounds.
#pragma once

#include "tradesession/TradeSound.h"

// Sound numbers: 0 "deal_build.wav" (a market deal), 2 "pending_order.wav"
// (a pending order placed or changed).
constexpr int kSoundDealBuild = 0;
constexpr int kSoundPendingOrder = 2;
// 1 "deal_close.wav" (a close answered), 3 "pl_set.wav" (stops answered).
constexpr int kSoundDealClose = 1;
constexpr int kSoundStopsSet = 3;

// The ticket's sound of that number (see PlayTradeSound of the trade sounds).
void PlayTradeSound(int number);

