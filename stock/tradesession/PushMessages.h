// Notices pushed by the message server: a push type and a JSON text, parsed
// into a notice record and shown in the notice pop-up when it is of a shown
// type and in the trade side's language.
#pragma once

#include "tradesession/TradeWindows.h"

#include <string>

// Parses a pushed JSON text. False, with the reason logged, for a text that
// is not JSON, has no "data" object, or whose fields have the wrong kind or
// are missing (a title or a description is needed); the record then keeps
// its defaults.
bool ParsePushMessage(const std::string& text, tagPushNotice& notice);

// What the controller does with a push (message 0x5C8): types 1 and 2 are
// shown, unless the latest-notice page is visible or the notice's language
// is not the trade language (0, 1, 2). Returns whether it was shown.
bool HandlePushMessage(int type, const std::string& text, int language);
