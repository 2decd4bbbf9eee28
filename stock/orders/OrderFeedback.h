// What the trade dialogs do beside their window when an answer arrives: the
// trade sounds and the trade journal.
#pragma once

#include "win/CString.h"

#include <functional>

// Sound numbers: 0 "deal_build.wav" (a market deal), 2 "pending_order.wav"
// (a pending order placed or changed).
constexpr int kSoundDealBuild = 0;
constexpr int kSoundPendingOrder = 2;

// Writes "play %d\n", makes the number the trade-start parameters' current
// sound and, while their sound switch is on, hands "<program folder>sound/
// <file>" to the player.
void PlayTradeSound(int number);
// The player of the sound files (tests and the program's audio install one);
// by default the file is only logged.
void SetTradeSoundPlayer(std::function<void(const CString& path)> player);

// Whether "openoutput.txt" exists in the program folder (asked once per run).
bool IsTradeJournalOn();
// Tests: forget the cached answer.
void ResetTradeJournalSwitch();
// Appends "[%Y-%m-%d %H:%M:%S] 交易简述：" (local time), the line and a line break
// to "output.txt" in the program folder while the journal is on.
void AppendTradeJournal(const CString& line);
