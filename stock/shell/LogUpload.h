// The log upload of the frame's command 40026: the newest daily logs are
// packed, with every secret they may hold blanked out, into "log/log.zip" of
// the program folder and posted as a multipart form to the client ini's
// [log] "Url" + "/public/app/uploadLog". An answer holding "code":"0"
// removes the archive; the person is told the outcome. No archive, no upload.
#pragma once

#include "win/CString.h"

#include <ctime>
#include <string>
#include <vector>

constexpr UINT ID_LOG_UPLOAD_COMMAND = 40026;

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

// The whole command. Returns the upload's result code, or -2 when no
// archive could be made (then nothing is sent); accepted (when given) tells
// whether the service took the archive.
int RunLogUpload(bool* accepted = nullptr);

// What the person is told of an upload: nothing to send, sent, or not sent
// (with the code and where the archive stays).
CString LogUploadOutcomeText(int result, bool accepted);
