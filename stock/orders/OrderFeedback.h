// What the trade dialogs do beside their window when an answer arrives: the
// trade sounds and the trade journal.
#pragma once

#include "win/CString.h"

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

// Whether "openoutput.txt" exists in the program folder (asked once per run).
bool IsTradeJournalOn();
// Tests: forget the cached answer.
void ResetTradeJournalSwitch();
// Appends "[%Y-%m-%d %H:%M:%S] 交易简述：" (local time), the line and a line break
// to "output.txt" in the program folder while the journal is on.
void AppendTradeJournal(const CString& line);
