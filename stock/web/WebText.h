// The text helpers and the request form of the web pages: URL encoding of
// UTF-8, the UTF-8 conversions, the message server's query addresses, the
// choice of the downloader's transport, and the answer files under the
// program's "config" folder (read with a size bound, emptied after reading).
//
// The helpers keep no state and may run on any thread.
#pragma once

#include "win/CString.h"

#include <cstddef>
#include <string>
#include <vector>

class CHttpFileDownload;
struct HWND__;
using HWND = HWND__*;

// Every byte of the text's UTF-8 that is an ASCII letter or digit stays, a
// white-space byte becomes "+", any other byte "%" and two upper-case
// hexadecimal digits.
std::string UrlEncodeUtf8(const CString& text);
CString ConvertUtf8ToCString(const char* utf8);
std::string ConvertCStringToUtf8(const CString& text);
// The encoded text back as a CString (it is plain ASCII).
CString UrlEncodeToCString(const CString& text);

// The success mark that an answer of the message server begins with.
constexpr char kWebAnswerSuccess[] = "{\"code\":\"success\"";
// True when the text begins with the mark (no blank, line break or
// byte-order mark before it).
bool IsSuccessAnswer(const std::string& text);

// "<message server>/queryMsg/query?" with "_sid" (when not empty), "_limit",
// "_skip", "_doc" and "_sort", every value percent-encoded.
CString BuildMessageQueryUrl(const CString& base, const CString& sid, int limit, int skip, const CString& doc,
                             const CString& sort);

// An answer file of the program folder: "<program folder>config/<name>".
CString AnswerFilePath(const CString& name);
// Reads at most maxBytes of the file (false when it does not open); a longer
// file gives its first maxBytes.
bool ReadAnswerFile(const CString& path, size_t maxBytes, std::string& out);
// Empties the file, keeping it readable by its owner only.
void EmptyAnswerFile(const CString& path);
// The first line of a text (up to a line break).
std::string FirstLine(const std::string& text);
// The value after "\"key\":\"" up to the next quotation mark (a text value),
// empty when the key is missing.
std::string FindJsonTextValue(const std::string& text, const char* key);
// The decimal number after "\"key\":" (blanks skipped; stops at the first
// non-digit); false when the key or the number is missing.
bool FindJsonNumberValue(const std::string& text, const char* key, long long& value);

// Starts the download of a page's request: a GET for an "http://" address,
// the second transport (POST form without a body, that is a GET) otherwise.
bool StartWebDownload(CHttpFileDownload& downloader, const CString& url, const CString& file, int requestNo,
                      HWND reportWnd);

// An address with its query and fragment left out, for the log (a token or a
// digest in the query never reaches it).
CString AddressForLog(const CString& url);
// Whether a link may leave the program through the desktop's opener: its
// scheme is http or https.
bool IsWebLink(const CString& url);
