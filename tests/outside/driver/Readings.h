// Readings of what the program shows that several journeys take: the demo
// log-in link, the positions panel's tabs and figures, the status bar's
// newest trade event, the texts of the program's language tables.
#pragma once

#include "driver/Census.h"
#include "driver/Names.h"
#include "driver/Program.h"

#include <optional>
#include <string>
#include <vector>

namespace outside {

// Texts one to a line, indented, for a failure's message.
std::string Listed(const std::vector<std::string>& texts);

// The link a web page gives to log the demo account in at once.
inline const char* const kDemoUrlLogin = "zivadi5://rgs/?login_name=demo01&pwd=Demo#2024&account_type=demo&lang=zh_CN&";
// The same link as the web side enciphers it: the items zero-padded to whole
// blocks, AES-128 in ECB mode with the program's key, as hexadecimal text.
// Its first 32 digits are the block "login_name=demo0", the next 32
// "1&pwd=Demo#2024&".
inline const char* const kDemoCipherLogin =
    "zivadi5://rgs/?3856A9DA32C66EFBAB5D418E3FAE3832D406F3BABA0E2262255D8A448FAC0FA7"
    "AF22C0052DCB3FA2AD8711B363F0887A68AD2F7D16161DC8429EF318BC378298";

// An amount as the panels show it (two decimals).
std::string Money(double v);
// A tab title of the positions panel that starts with the name ("当日成交(2)"); empty when none.
std::string PanelTab(const Census& c, const std::string& name);
// The figure a window of the class shows right of its label, on the label's line.
std::string ValueRightOf(const Census& c, const std::string& label, const std::string& inClass);
// The control right of a label control (a plain dialog's static text) of a
// window of the class, on the label's line; null when none shows.
const CensusWindow* ControlRightOf(const Census& c, const std::string& label, const std::string& inClass);
// The status bar's connection picture: right of the disclaimer link (its
// text in the language shown), before the clock; nullopt while the bar or
// the link does not show.
std::optional<Rect> ConnectionPicture(const Census& c, const std::string& link = "免责声明");
// A dialog's error line: the text just under its password box, within its
// window of the class; empty when none shows.
std::string PasswordErrorLine(const Census& c, const std::string& dialogClass);
// The status bar's newest trade event with its time ("<time> EURJPY #9001 开"); empty when none.
std::string StatusBarEvent(const Census& c);
// The lines of the positions panel's events list (its tab 实时信息 shown)
// that name the number ("#9001"); -1 when the list does not show.
int EventLinesNaming(const Census& c, const std::string& number);
// A text of the program's language table (lang/<table>, "langGB.txt"), as
// the program loads it by number; empty when the table has none.
std::string LanguageText(const Program& program, const std::string& table, unsigned id);

} // namespace outside
