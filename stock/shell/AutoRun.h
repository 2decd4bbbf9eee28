// Start with the desktop session. The program's auto-start entry is a
// freedesktop desktop entry "<name>.desktop" in the user's autostart folder
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart) whose Exec is the
// program path; the desktop session starts every entry of that folder at
// login. Nothing asks for raised privileges: the machine-wide folders are
// left alone.
//
// The entry name comes from the server ini; a name that could leave the
// folder ("/", "..", control characters) or an empty one is refused.
#pragma once

#include "win/CString.h"

#include <string>

// A path as one argument of a desktop entry's Exec key: quoted, with the
// characters the desktop-entry format reserves escaped, then the string
// escaping of the file.
std::string DesktopExecQuoted(const std::string& path);
// Whether a text may stand as a value in a desktop entry: a line break or
// another control character could add keys of its own.
bool DesktopEntryValueSafe(const std::string& text);
// A folder of the user's: $<xdgVariable>/<leaf> when the variable holds an
// absolute path, else $HOME/<homeBase>/<leaf>; empty without a home.
std::string XdgUserFolder(const char* xdgVariable, const char* homeBase, const char* leaf);

// The user's autostart folder (empty without a home).
std::string AutostartFolder();
// The program path the entries start (the running executable; tests may set
// another, empty: the running one again).
CString GetAutoRunProgramPath();
void SetAutoRunProgramPath(const CString& path);

// Writes the entry unless one of that name already starts the program (the
// path compared without regard to letter case). True when the entry starts
// the program afterwards.
bool SetAutoRunValue(const CString& name);
// The fallback when the entry cannot be written as above: an entry of that
// name written anew (replacing a stale one), true when it exists afterwards.
bool CreateStartupShortcut(const CString& name);
// Deletes the entry of that name (errors ignored).
void RemoveStartupShortcuts(const CString& name);
// Deletes the entry of that name; true when one was deleted.
bool RemoveAutoRunValue(const CString& name);
// An entry of that name can be read.
bool HasAutoRunValue(const CString& name);
// Some entry of the folder, whatever its name, starts the program.
bool HasStartupShortcut();

// Start-up and the settings dialog: ensure the entry (with its fallback), or
// remove it; and whether auto-start is on as the folder shows it.
bool ApplyAutoRun(bool on, const CString& name);
bool IsAutoRunPresent(const CString& name);
