// The log upload of the frame's command 40026: the newest daily logs are
// packed, with every secret they may hold blanked out, into "log/log.zip" of
// the program folder and posted as a multipart form to the client ini's
// [log] "Url" + "/public/app/uploadLog". An answer holding "code":"0"
// removes the archive; the person is told the outcome. No archive, no upload.
// The packing and the post run on a worker thread; the window that asked is
// told the outcome with WM_LOG_UPLOAD_DONE, so its thread never waits.
#pragma once

#include "win/CString.h"

#include <ctime>
#include <string>
#include <vector>

constexpr UINT ID_LOG_UPLOAD_COMMAND = 40026;
// The outcome of a started upload: wParam the result (as RunLogUpload's, an
// int), lParam 1 when the service took the archive.
constexpr UINT WM_LOG_UPLOAD_DONE = 0x5BF;

struct HWND__;
using HWND = HWND__*;

// The logs to pack, newest day first, as names relative to the program
// folder ("log/2026-12-14.txt", "log/2026-12-14_con.txt"): up to ten days
// back from now, stopping after the day that brings the list above three.
std::vector<std::string> CollectLogFiles(std::time_t now);

// The text with the values of password, token and phone keys, the known
// secrets given and bare mobile numbers replaced by "***".
std::string RedactLogSecrets(const std::string& text, const std::vector<std::string>& knownSecrets);

// Writes the archive of the named logs (redacted); false when there is
// nothing to pack or writing failed (no file is left then).
bool BuildLogArchive(const std::string& archivePath, const std::vector<std::string>& relativeNames,
                     const std::vector<std::string>& knownSecrets);

// The form post: 0 when the transfer succeeded (the answer in response),
// libcurl's code otherwise, -1 when no transfer could be made.
int UploadLogArchive(const std::string& url, const std::string& archivePath, const std::string& customerNo,
                     std::string& response);

// The phone number the user logged in with (empty for an account login);
// the login registers where it is kept.
using LogUploadPhoneFn = CString (*)();
void SetLogUploadPhoneSource(LogUploadPhoneFn fn);

// What the upload takes from the window's thread, where the phone source and
// the web token live: the secrets to blank out, the phone number and the
// address.
struct tagLogUploadJob
{
    std::vector<std::string> secrets;
    std::string strPhone;
    std::string strUrl;
};
tagLogUploadJob PrepareLogUpload();

// The whole upload on the calling thread. Returns the upload's result code,
// or -2 when no archive could be made (then nothing is sent); accepted (when
// given) tells whether the service took the archive.
int RunLogUpload(const tagLogUploadJob& job, bool* accepted = nullptr);

// The command: prepares the job here and runs it on a worker that posts
// WM_LOG_UPLOAD_DONE to the window. False when no worker could be started
// or an upload is still running (nothing is posted then).
bool StartLogUpload(HWND reportWnd);

// What the person is told of an upload: nothing to send, sent, or not sent
// (with the code and where the archive stays).
CString LogUploadOutcomeText(int result, bool accepted);
