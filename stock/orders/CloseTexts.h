// Language text numbers of the close dialog and the stop-loss/take-profit
// dialog.
#pragma once

#include "win/WinTypes.h"

constexpr UINT kPcTextOk = 23711;
constexpr UINT kPcTextCancel = 23714;
constexpr UINT kPcTextCaption = 31018;
constexpr UINT kPcTextTitle = 14000; // "Close position"
constexpr UINT kPcTextLoading = 69000; // product data still loading
constexpr UINT kPcTextNoQuote = 69001; // no price of the position's side yet
constexpr UINT kPcTextBatchTitle = 69002;
constexpr UINT kPcTextBack = 69003;
constexpr UINT kPcTextSelected = 69004; // "%d selected"
constexpr UINT kPcTextNoneTicked = 69005;
constexpr UINT kPcTextGone = 69006; // the position no longer exists
constexpr UINT kPcTextSentAt = 69008; // the close result before its deal: the price sent
constexpr UINT kSlTextTitle = 62006;
constexpr UINT kSlTextStopLoss = 46162;
constexpr UINT kSlTextTakeProfit = 46165;
constexpr UINT kSlTextNotSet = 43141;
constexpr UINT kSlTextNothing = 23735; // nothing to change
constexpr UINT kSlTextDone = 69007; // stops set
constexpr UINT kSlTextFailed = 46255; // stops not set (the title of a refusal)
// A ticked stop box whose text is no number above 0 (both stop dialogs).
constexpr UINT kSlTextBadStopLoss = 69009;
constexpr UINT kSlTextBadTakeProfit = 69010;
