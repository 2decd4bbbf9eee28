// The version check of the login window: a worker asks the version service
// for the newest client of the company (the answer lands in
// "config/MsgVersion.txt" and is reported with 0x4C8); a higher version is
// offered (or, when forced, announced) and the updater beside the program
// takes over.
//
// The updater is only ever the program "Ostwen.exe" of the installation
// folder, started with an argument list (no shell); the download address
// must be https on the configured service's host and the version text plain
// numbers, else nothing is started. A failed start is reported and the
// program goes on.
#pragma once

#include "win/Window.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr UINT WM_LOGIN_VERSION_FILE = 0x4C8;
constexpr LPARAM kVersionRequestId = 102;
constexpr UINT IDS_VERSION_CAPTION = 61680, IDS_VERSION_ASK = 61683, IDS_VERSION_FORCED = 61686,
               IDS_VERSION_UPDATER_FAILED = 71500;

// A version text "major.minor.build" as one number ordered as the parts
// are: major, then minor, then build. A text without a dot, with a part
// that is not 1 to 6 digits, or with more than three parts gives 0; one dot
// gives build 0.
uint64_t VersionNumber(const CString& text);
// The parts of the program's own version (section "Version" of
// "config/zqsvr.ini": Major, Minor, ThirdVer; 0 where missing).
struct tagOwnVersion
{
    int major = 0;
    int minor = 0;
    int third = 0;
};
tagOwnVersion ReadOwnVersion();
// The program's own version as one number.
uint64_t GetOwnVersionNumber();

struct tagVersionAnswer
{
    CString strVersion;
    CString strComment; // after ReadVersionAnswer: "updateInfo.html"
    CString strUrl;
    int nForce = 0; // 2: forced
};

// The service's answer: it begins with {"code":"success" and holds a "data"
// object with "isForce", "version", "comment" and "url".
bool ParseVersionAnswer(const std::string& text, tagVersionAnswer& answer);
// Reads and deletes "config/MsgVersion.txt" for request 102 and writes the
// release notes page "updateInfo.html" beside the program.
bool ReadVersionAnswer(LPARAM request, tagVersionAnswer& answer);
// The release notes as a page; the notes are shown as text (HTML in them is
// escaped), their line breaks kept. False when the file cannot be written.
bool WriteUpdateInfoPage(const CString& path, const CString& version, const CString& comment);

// Starts the query on a worker; the answer is reported to the window as
// 0x4C8 (wParam 1 when an answer was saved, lParam 102).
void StartVersionQuery(HWND notify);
// The handler of 0x4C8: offers the update, and hands over to the updater.
LRESULT OnVersionFile(WPARAM wParam, LPARAM lParam);

// The version the service named last (empty before an answer).
CString GetServerVersionText();

// An https address on the host of the configured version service.
bool IsTrustedUpdateUrl(const CString& url);
// The updater's arguments for an answer, checked; false when the answer
// may not start it.
bool BuildUpdaterArguments(const tagVersionAnswer& answer, int language, std::vector<std::string>& args);

// Tests: the updater start (program, arguments) instead of a real one; it
// answers whether the start succeeded, and the process does not end.
using UpdaterLauncher = std::function<bool(const std::string& program, const std::vector<std::string>& args)>;
void SetUpdaterLauncherForTest(UpdaterLauncher launcher);
