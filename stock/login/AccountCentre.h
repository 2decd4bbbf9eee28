// The conversation with the dealer's account services: the account centre's
// invoke API (an RSA-encrypted, Base64 and percent-encoded parameter), the
// demo-account web service and the login API of the message server.
//
// Everything here is free of the account logic's state: a request gets what
// it needs as values and hands back what it got as values, so the workers
// that run the requests never touch the logic object (it changes only on the
// GUI thread). The addresses and the API user name come from the client ini,
// section "PhoneAccount", read on the GUI thread when a request starts.
//
// Parameters, passwords and replies are never written to the log.
#pragma once

#include "core/StringConv.h" // UrlEncodeNarrow

#include "login/AccountRecords.h"
#include "win/CString.h"

#include <cstdint>
#include <string>

// ---- configuration ---------------------------------------------------------
CString GetPhoneAccountCenterUrl();
CString GetPhoneAccountWebUrl();
CString GetPhoneAccountLoginName();

// The AES-128 key of the account requests of a company: the second
// application key for company 2, the first for every other company. Both are
// settings of the installation ("config/security.ini"), never constants.
std::string GetAppKey(int companyId);

// What a request to the account services needs from the GUI thread.
struct tagCenterRequestContext
{
    std::string strCenterUrl; // "CenterUrl"
    std::string strWebUrl; // "WebUrl"
    std::string strLoginName; // "LoginName": the API user, also the name of its key file
    std::string strCookieFile;
    std::string strAppKey1; // company 1 and 8
    std::string strAppKey2; // company 2
};
// Reads the client ini and the installation's keys (GUI thread).
tagCenterRequestContext ReadCenterRequestContext();

// ---- parameter encoding ----------------------------------------------------
// A login name is used in a file name: letters, digits, '-', '_' and '.' only
// (not starting with '.'), at most 64 characters.
bool IsSafeLoginName(const std::string& name);

// The RSA block (128 bytes) of one piece: with the public key of the login
// name's key file "<login name>.pem" in the program folder when there is one,
// else with the installation's web-login key. Empty on failure.
std::string RsaEncryptChunkWithKeyFile(const std::string& piece, const std::string& loginName);

// The invoke API's parameter: cut into n = ceil(len / 117) equal pieces,
// each encrypted, the blocks Base64-encoded and percent-encoded. Empty for an
// empty text, a text longer than 2,691 bytes, or when any piece cannot be
// encrypted (a partial cipher text is never sent).
std::string EncryptCenterParam(const std::string& text, const std::string& loginName);
constexpr size_t MAX_CENTER_PARAM_BYTES = 2691;

// Base64 (standard alphabet, "=" padding) of the bytes.
std::string Base64EncodeBuffer(const std::string& bytes);

// Current time in whole seconds followed by "000", as every request sends it.
std::string CenterTimestamp();

// The query of the account web pages for a company ("?..."), with login,
// mobile and uuid encrypted with the company's key; empty for a company
// other than 1, 2 and 8. The prefix is not used.
std::string BuildAccountWebQuery(int companyId, const std::string& login, const std::string& mobile,
                                 const std::string& prefix, const std::string& uuid,
                                 const tagCenterRequestContext& ctx);

// ---- transport -------------------------------------------------------------
// The outcome of one request: 0 or the HTTP layer's error number, the error
// number plus 3000 and its text for the answer records, and the reply.
struct tagCenterTransport
{
    int nResult = 0;
    int nHttpError = 0; // nResult + 3000 when the request was made
    std::string strHttpError; // set when nResult is not 0
    std::string strReply;
};
constexpr int CENTER_ENCRYPT_FAILED = -10;

// POSTs "loginName=<name>&param=<encrypted text>" to "<CenterUrl>/invokeApi/invoke".
// CENTER_ENCRYPT_FAILED when the parameter cannot be encrypted (nothing sent).
tagCenterTransport PostCenterParam(const tagCenterRequestContext& ctx, const std::string& param);

// "<text 64711>(<n + 3000>)".
std::string FormatHttpErrorText(int n);

// ---- replies ---------------------------------------------------------------
// The phone-account reply as the logic takes it over.
struct tagPhoneAccountReply
{
    int nResult = 0; // transport error number, or -1, 0, 1, 2, 5 of the parser
    std::string strErrorCode;
    std::string strErrorMessage;
    int nHttpError = 0;
    std::string strHttpError;
    bool bHasUser = false; // "result"."result" was an object
    std::string strUuid;
    std::string strMobilePhone;
    int nPlatformCustomerId = 0;
    LinkedAccountList realBound, demoBound, realCandidates, demoCandidates;
};
// -1 not JSON, 1 "code" not "SUCCESS", 2 "result"."code" not "OK" (lists
// empty), 5 lists filled but "result"."error" set, 0 success.
int ParsePhoneAccountJson(const std::string& reply, tagPhoneAccountReply& out);

// 0 bound; -1 not JSON or not bound, -2 no result object, -3 code not
// "SUCCESS", -5 an error object with a code or message.
int ParseBindCustomerJson(const std::string& reply, tagBindResult& out);

// -1 not JSON, 1 code not "SUCCESS", 2 parsed: *activated tells whether the
// first entry carries an activation time.
int ParseActivateTimeJson(const std::string& reply, bool& activated, std::string& errorMessage);

// The new-demo replies of companies 1 and 8, and of company 2.
void ParseNewDemoJson(const std::string& reply, tagNewDemoResult& out);
void ParseNewDemoJson2(const std::string& reply, tagNewDemoResult& out);

// ---- requests (any thread) --------------------------------------------------
// The phone-account query of a mobile number and password.
tagPhoneAccountReply QueryCustomerByMobile(const tagCenterRequestContext& ctx, const std::string& phone,
                                           const std::string& password);
// Binds the account to the phone user of the session; the record's result
// and texts tell the outcome. Returns the request result: the transport
// error number when the request failed, else the parser's result.
int BindCustomer(const tagCenterRequestContext& ctx, const std::string& customerNumber, const std::string& password,
                 bool real, tagBindResult& out);
// The activation-time request of a platform customer id: the parser's
// result, or the transport error number.
int QueryActivateTime(const tagCenterRequestContext& ctx, int platformCustomerId, bool& activated,
                      std::string& errorMessage);

// A new demo account for the phone user (uuid) of a company (1, 2 or 8).
// queryPhone is the mobile number of the last phone-account query (companies
// 1 and 8 send it), mobile the one given for company 2.
tagNewDemoResult RequestNewDemoAccount(const tagCenterRequestContext& ctx, int companyId, const std::string& uuid,
                                       const std::string& login, const std::string& mobile,
                                       const std::string& queryPhone);

// A plain download: the address is cut at its first "?" and the query is
// POSTed to the part before it. An address without "?" is refused (status 1,
// nothing sent).
void DownloadCenterAnswer(const std::string& url, const std::string& cookieFile, tagDownloadResult& out);

// "<message server>/loginApi?apiUser=<login name>&param=<encrypted text>";
// empty when the text cannot be encrypted.
std::string BuildCenterLoginUrl(const std::string& messageServerUrl, const std::string& loginName,
                                const std::string& account, const std::string& password, bool real, int companyId);
