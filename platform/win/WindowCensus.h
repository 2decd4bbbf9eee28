// A read-only report of what the program shows, for whoever drives it from
// outside as a person does and has to find a window, a button or a text on
// the screen: every shown window (its class, control id, text, rectangle on
// the screen, enabled and focused), the items of shown menus and lists, the
// texts the windows paint with their boxes on the screen, and facts the
// subsystems add (which view is active). It is a report, never a way in: it
// runs no command and changes nothing a person sees. A password box reports
// only the length of what it holds.
//
// The program writes it when it gets SIGUSR1 and the environment variable
// RAVN5_CENSUS names the file (written whole, then renamed into place).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

using CensusFacts = std::vector<std::pair<std::string, std::string>>;
// A subsystem's facts for every census (registered at start-up).
void AddCensusFacts(std::function<void(CensusFacts&)> contributor);

class CWnd;
// A painted check box or radio button tells what its last paint showed (the
// toolkit knows only its own buttons' states).
void ReportShownCheck(CWnd* wnd, bool checked);

// The program's class of the window as the census names it ("CChartHost";
// a class of one file's own without its anonymous namespace).
std::string ClassNameOf(const CWnd* wnd);

// Writes the census to the file; false when it cannot be written.
bool WriteWindowCensus(const std::string& path);

// Arms SIGUSR1 when RAVN5_CENSUS is set (after the application exists).
void InstallWindowCensusRequest();
