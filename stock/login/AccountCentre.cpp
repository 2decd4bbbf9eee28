/*
 * Talks to the account services by HTTP POST: it looks up accounts by phone number, binds them,
 * asks for the activation time, opens demo accounts, fetches an answer for a ready address and
 * builds an encrypted login address. Lookup, bind and activation each compose a parameter text,
 * which PostCenterParam encrypts and sends through Exchange; a parser then turns the JSON into a
 * result struct and a code. Demo-account requests go to the web address instead and encrypt single
 * fields with AES. Callers fill a tagCenterRequestContext first and pass it to these requests,
 * which share only its cookie file.
 */
#include "login/AccountCentre.h"

#include "core/Aes.h"
#include "core/Base64.h"
#include "core/ClientConfig.h"
#include "core/HttpRequest.h"
#include "core/Log.h"
#include "core/Rsa.h"
#include "core/SecuritySettings.h"
#include "core/StringConv.h"
#include "login/JsonText.h"
#include "platform/TextRes.h"
#include "win/AppFolder.h"
#include "win/Profile.h"

#include <json/value.h>
#include <json/writer.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>

namespace {

// Texts of the text service.
constexpr UINT kTextServiceError = 64710; // the account service's answer could not be used
constexpr UINT kTextNetworkError = 64711; // the account service could not be reached

// Plaintext limit of one RSA call. EncryptCenterParam cuts longer texts so that no piece exceeds
// it, and RsaEncryptChunkWithKeyFile returns an empty string for one that does.
constexpr size_t kRsaPiece = 117;
constexpr size_t kRsaBlock = 128;

// These paths are percent-encoded already because they go in as the "_url" value of a parameter
// text without passing through UrlEncodeNarrow. Encoding them again there would turn "%2F" into
// "%252F".
const char* const kPhoneQueryUrl = "%2Frelated_account%2FgetCustomerByMobileNoAndPassword";
const char* const kBindUrl = "%2Frelated_account%2FbindCustomer";
const char* const kActivateUrl = "%2Faccount_ro%2FgetAccountInfoActivateTimeByRavn5CustomerId";


std::string TextServiceString(UINT id) { return CStringToAnsi(CTextRes::GetInstance()->LoadStringW(id, 1)); }

// A missing key or a value of another type gives an empty string, so callers test for empty
// instead of handling JsonCpp's conversion errors. The value passed in must be an object or null,
// which is why the parsers check isObject() first.
std::string StringOf(const Json::Value& v, const char* key)
{
    const Json::Value& x = v[key];
    return x.isString() ? x.asString() : std::string();
}

// Gives 0 for a missing key, a string or a fraction, so 0 can also mean "not there". Larger
// numbers wrap: 4294967301 (2^32 + 5) comes back as 5.
int IntOf(const Json::Value& v, const char* key)
{
    const Json::Value& x = v[key];
    if (x.isInt64()) return static_cast<int>(static_cast<uint32_t>(x.asInt64())); // the low 32 bits
    if (x.isUInt64()) return static_cast<int>(static_cast<uint32_t>(x.asUInt64()));
    return 0;
}

// An integer as decimal text, a real's integer part, a string unchanged;
// false for any other type.
bool NumberText(const Json::Value& v, std::string& out)
{
    if (v.isInt64()) {
        out = std::to_string(v.asInt64());
        return true;
    }
    if (v.isUInt64()) {
        out = std::to_string(v.asUInt64());
        return true;
    }
    // Only reals that fit neither 64-bit test get here, since JsonCpp counts 12.0 as an integer.
    // 12.7 becomes "12". The range check must precede the cast, because converting an infinite or
    // too large double to int64_t is undefined.
    if (v.isDouble()) {
        const double d = std::trunc(v.asDouble());
        if (!std::isfinite(d) || std::fabs(d) > 9e15) return false;
        out = std::to_string(static_cast<int64_t>(d));
        return true;
    }
    if (v.isString()) {
        out = v.asString();
        return true;
    }
    return false;
}

// Builds one account entry from either shape of the reply. The key names are parameters because
// the user object carries its real and demo numbers under different keys, while list entries use
// one pair. Callers pass env 0 for real and 1 for demo; the uuid is read for bound accounts only.
tagLinkedAccount LinkedFrom(const Json::Value& v, int env, const char* numberKey, const char* idKey, bool bound)
{
    tagLinkedAccount a;
    a.nEnv = env;
    a.nCompanyId = IntOf(v, "companyId");
    a.nPlatformCustomerId = IntOf(v, idKey);
    a.strCustomerNumber = StringOf(v, numberKey);
    a.bBound = bound ? 1 : 0;
    a.strMobilePhone = StringOf(v, "mobilePhone");
    a.strMobilePhonePrefix = StringOf(v, "mobilePhonePrefix");
    if (bound) a.strUuid = StringOf(v, "uuid");
    a.bMatchPassword = v["matchPassword"].isBool() && v["matchPassword"].asBool() ? 1 : 0;
    return a;
}

// Sets up a new key context for each call, so the fields of one request are encrypted
// independently of each other and of their order.
std::string AesHex(const std::string& key, const std::string& text)
{
    tagAesKeyContext ctx(key);
    return AesEncryptToHex(ctx, text.c_str());
}

// Reads from the [cipher] section of config/security.ini in the application folder. A missing file
// or key gives an empty string, and the buffer limits a value to 255 characters.
std::string ReadSecurityValue(const char* key)
{
    char buffer[256] = {};
    const std::string ini = GetAppFolderUtf8() + "config/security.ini";
    GetPrivateProfileStringA("cipher", key, "", buffer, sizeof buffer, ini.c_str());
    return buffer;
}

// One exchange with the account services.
int Exchange(const std::string& url, const std::string& body, const std::string& referer, bool json,
             const std::string& cookieFile, std::string& reply)
{
    tagHttpExchange x;
    x.strUrl = url;
    if (!referer.empty()) x.strHeader = "Referer: " + referer;
    x.strPostBody = body;
    x.bPost = true;
    x.bCookieJar = true;
    x.bJson = json;
    x.strCookieFile = cookieFile;
    x.strName = "account centre";
    // The body is gathered in a local string and handed over only when the exchange returns 0. A
    // transfer that breaks off halfway therefore leaves the caller's reply untouched rather than
    // partly filled.
    std::string got;
    x.onData = [&got](const char* data, size_t size) {
        got.append(data, size);
        return true;
    };
    const int r = HttpExchange(x);
    if (r == 0) reply = std::move(got);
    return r;
}

} // namespace

// ---- configuration ----------------------------------------------------------

CString GetPhoneAccountCenterUrl() { return GetClientIniString(u"PhoneAccount", u"CenterUrl", u""); }
CString GetPhoneAccountWebUrl() { return GetClientIniString(u"PhoneAccount", u"WebUrl", u""); }
CString GetPhoneAccountLoginName() { return GetClientIniString(u"PhoneAccount", u"LoginName", u""); }

// Company 2 has its own key in security.ini; every other company id shares the key from the
// security settings. BuildAccountWebQuery makes the same split between strAppKey2 and strAppKey1.
std::string GetAppKey(int companyId)
{
    return companyId == 2 ? ReadSecurityValue("account_app_key2") : GetSecuritySettings().strUrlParamAesKey;
}

// Takes one snapshot of addresses, login name, cookie file and both keys, so a request works with
// one consistent set even if the configuration changes while it runs.
tagCenterRequestContext ReadCenterRequestContext()
{
    tagCenterRequestContext c;
    c.strCenterUrl = CStringToAnsi(GetPhoneAccountCenterUrl());
    c.strWebUrl = CStringToAnsi(GetPhoneAccountWebUrl());
    c.strLoginName = CStringToAnsi(GetPhoneAccountLoginName());
    c.strCookieFile = GetHttpCookieFile();
    c.strAppKey1 = GetAppKey(1);
    c.strAppKey2 = GetAppKey(2);
    return c;
}

// ---- parameter encoding ------------------------------------------------------

bool IsSafeLoginName(const std::string& name)
{
    // The name becomes part of a key file name, so it must not be able to form a path: separators
    // are not in the allowed set and a leading dot is refused. "desk.1" passes, "../desk" does
    // not. The cast in the test below is needed because isalnum is undefined for negative char
    // values.
    if (name.empty() || name.size() > 64 || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
}

// Encrypts one piece of 1 to 117 bytes into a block of exactly 128 bytes, or returns an empty
// string on failure. A login name with its own .pem file in the application folder uses that key;
// otherwise the installation's key serves.
std::string RsaEncryptChunkWithKeyFile(const std::string& piece, const std::string& loginName)
{
    if (piece.empty() || piece.size() > kRsaPiece) return {};
    std::string block;
    // The error_code overload keeps is_regular_file from throwing; a file that cannot be queried
    // counts as absent and leads to the installation's key.
    std::error_code ec;
    const std::string own = loginName + ".pem";
    if (IsSafeLoginName(loginName) && std::filesystem::is_regular_file(GetAppFolderUtf8() + own, ec))
        block = RsaEncryptWithPemFile(own.c_str(), piece);
    else
        block = RsaEncryptLoginParam(piece, nullptr); // the installation's key
    // Blocks are joined without separators, so each must have the same length for the receiver to
    // find the borders. A shorter one counts as a failure, and anything beyond 128 bytes is cut
    // off.
    if (block.size() < kRsaBlock) return {};
    block.resize(kRsaBlock);
    return block;
}

// Encrypts a text of any length up to MAX_CENTER_PARAM_BYTES and returns it as URL-encoded Base64,
// ready to stand in a form body or query. An empty result means failure: empty or overlong text,
// or a piece that could not be encrypted.
std::string EncryptCenterParam(const std::string& text, const std::string& loginName)
{
    const size_t len = text.size();
    if (len == 0 || len > MAX_CENTER_PARAM_BYTES) return {};
    // Uses the fewest pieces that fit and spreads the text evenly over them instead of filling
    // each one. For 250 bytes, n is (250 + 116) / 117 = 3 and p is ceil(83.3) = 84, giving pieces
    // of 84, 84 and 82 bytes. Since n is rounded up, p cannot exceed 117.
    const size_t n = (len + kRsaPiece - 1) / kRsaPiece;
    const auto p = static_cast<size_t>(std::ceil(static_cast<double>(len) / static_cast<double>(n)));
    std::string cipher;
    for (size_t pos = 0; pos < len; pos += p) {
        const std::string block = RsaEncryptChunkWithKeyFile(text.substr(pos, p), loginName);
        // One failed piece discards the whole result, because a cipher text with a gap could not
        // be put back together.
        if (block.empty()) return {};
        cipher += block;
    }
    return UrlEncodeNarrow(Base64EncodeBuffer(cipher));
}

std::string Base64EncodeBuffer(const std::string& bytes)
{
    // The first call has no target and only yields the length; the second fills a buffer of that
    // size. A length of 0 or less gives an empty string.
    const int length = Base64Encode(bytes.data(), static_cast<int>(bytes.size()), nullptr);
    if (length <= 0) return {};
    std::u16string wide(static_cast<size_t>(length), u'\0');
    Base64Encode(bytes.data(), static_cast<int>(bytes.size()), wide.data());
    return std::string(wide.begin(), wide.end()); // the Base64 alphabet is ASCII
}

// Milliseconds since the epoch at whole-second resolution: appending "000" as text multiplies by
// 1000, so second 12 becomes "12000". Two calls within one second give the same stamp.
std::string CenterTimestamp()
{
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return std::to_string(seconds) + "000";
}

// Builds the query a company's web page expects; parameter names and order differ per company. The
// prefix argument is ignored: company 1 gets a fixed 86 and the others none. An unknown company
// gives an empty string. The values are AES output in hex and so need no URL encoding.
std::string BuildAccountWebQuery(int companyId, const std::string& login, const std::string& mobile,
                                 const std::string& /*prefix*/, const std::string& uuid,
                                 const tagCenterRequestContext& ctx)
{
    const std::string& key = companyId == 2 ? ctx.strAppKey2 : ctx.strAppKey1;
    const std::string l = AesHex(key, login), m = AesHex(key, mobile), u = AesHex(key, uuid);
    switch (companyId) {
    case 1: return "?&openFrom=ki_tu&mobilePrefix=86&mobileNo=" + m + "&uuid=" + u + "&login=" + l;
    case 2: return "?login=" + l + "&mobile=" + m + "&uuid=" + u;
    case 8: return "?login=" + l + "&mobileNo=" + m + "&uuid=" + u;
    default: return {};
    }
}

// ---- transport -----------------------------------------------------------------

std::string FormatHttpErrorText(int n)
{
    // Shifts the transport's code by 3000 for display, so code 7 reads as "...(3007)".
    // PostCenterParam and RequestNewDemoAccount use the same offset for the numeric code, which
    // must stay in step with this text.
    return TextServiceString(kTextNetworkError) + "(" + std::to_string(n + 3000) + ")";
}

// Encrypts the parameter text and posts it to the centre's invoke address. When encryption fails
// nothing is sent and nResult is CENTER_ENCRYPT_FAILED. The log gets the address and the reply's
// length, not the parameter text, which can hold passwords.
tagCenterTransport PostCenterParam(const tagCenterRequestContext& ctx, const std::string& param)
{
    tagCenterTransport t;
    const std::string enc = EncryptCenterParam(param, ctx.strLoginName);
    if (enc.empty()) {
        WriteLog(1, u"[realdemo] logic::postcenterurlparam encrypt NULL.");
        t.nResult = CENTER_ENCRYPT_FAILED;
        return t;
    }
    const std::string body = "loginName=" + UrlEncodeNarrow(ctx.strLoginName) + "&param=" + enc;
    const std::string url = ctx.strCenterUrl + "/invokeApi/invoke";
    WriteLog(1, u"[realdemo] logic::postcenterurlparam posturl:[%S]", HttpUrlForLog(url));
    t.nResult = Exchange(url, body, ctx.strCenterUrl, false, ctx.strCookieFile, t.strReply);
    // Set on success too, where it is 3000. Callers must therefore judge by nResult, not by
    // nHttpError being non-zero.
    t.nHttpError = t.nResult + 3000;
    if (t.nResult != 0) {
        t.strHttpError = FormatHttpErrorText(t.nResult);
        WriteLog(1, u"[realdemo] logic::postcenterurlparam posturl:error[%d]", t.nResult);
        return t;
    }
    WriteLog(1, u"[realdemo] logic::postrecenterurlparam len=%d", static_cast<int>(t.strReply.size()));
    return t;
}

// ---- replies ---------------------------------------------------------------------

int ParsePhoneAccountJson(const std::string& reply, tagPhoneAccountReply& out)
{
    // Returns -1 for text that is no JSON object, 1 for a failed outer code, 2 for a failed inner
    // code, 5 when the data was read but an error object came with it, and 0 for a clean answer.
    // The account lists are appended to, so the caller passes a fresh struct, as
    // QueryCustomerByMobile does.
    out.strErrorCode.clear();
    out.strErrorMessage.clear();
    Json::Value root;
    if (!ParseJsonObject(reply, root)) {
        out.strErrorMessage = TextServiceString(kTextServiceError);
        WriteLog(1, u"[realdemo] logic::parsephoneaccountjson error (%d bytes)", static_cast<int>(reply.size()));
        return -1;
    }
    if (StringOf(root, "code") != "SUCCESS") {
        out.strErrorMessage = TextServiceString(kTextServiceError);
        WriteLog(1, u"[realdemo] logic::parsephoneaccountjson code error");
        return 1;
    }
    const Json::Value& result = root["result"];
    // Indexing a string or an array by key is an error in JsonCpp, so a result that is no object
    // is replaced by the shared null value, and the tests below then simply find no error object.
    const Json::Value& error = result.isObject() ? result["error"] : Json::Value::nullSingleton();
    if (!result.isObject() || StringOf(result, "code") != "OK") {
        if (error.isObject()) {
            out.strErrorCode = StringOf(error, "code");
            out.strErrorMessage = StringOf(error, "message");
        }
        // A refused lookup must not leave accounts behind to choose from, so all four lists are
        // emptied along with reporting the error.
        out.realBound.clear();
        out.demoBound.clear();
        out.realCandidates.clear();
        out.demoCandidates.clear();
        WriteLog(1, u"[realdemo] logic::parsephoneaccountjson resultcode error code=%S", out.strErrorCode);
        return 2;
    }
    const Json::Value& user = result["result"];
    if (user.isObject()) {
        out.bHasUser = true;
        out.strUuid = StringOf(user, "uuid");
        out.strMobilePhone = StringOf(user, "mobilePhone");
        out.nPlatformCustomerId = IntOf(user, "ravn5CustomerId");
        // One user object can yield two entries, one real and one demo, because it carries both
        // numbers side by side. An absent or empty number adds none.
        if (!StringOf(user, "customerNumber").empty())
            out.realBound.push_back(LinkedFrom(user, 0, "customerNumber", "ravn5CustomerId", true));
        if (!StringOf(user, "demoCustomerNumber").empty())
            out.demoBound.push_back(LinkedFrom(user, 1, "demoCustomerNumber", "ravn5DemoCustomerId", true));
    }
    const Json::Value& context = result["context"];
    if (context.isObject()) {
        for (const char* key : {"realCustomerList", "demoCustomerList"}) {
            const Json::Value& list = context[key];
            if (!list.isArray()) continue;
            // The two key names differ in their first letter, which is enough to pick the list and
            // the environment number: "realCustomerList" fills realCandidates with env 0, the
            // other fills demoCandidates with env 1.
            const bool real = key[0] == 'r';
            for (const Json::Value& e : list) {
                if (!e.isObject()) continue;
                (real ? out.realCandidates : out.demoCandidates)
                    .push_back(LinkedFrom(e, real ? 0 : 1, "customerNumber", "ravn5CustomerId", false));
            }
        }
    }
    // Checked last so that the user and the candidate lists are already filled when 5 is returned;
    // the caller gets both the data and the error text.
    if (error.isObject()) {
        out.strErrorCode = StringOf(error, "code");
        out.strErrorMessage = StringOf(error, "message");
        return 5;
    }
    return 0;
}

// Returns 0 only when the service's "ok" is true. Otherwise -1 means no JSON object or "ok" not
// true, -3 a failed outer code, -2 no result object and -5 an error with a code or message. On -1,
// -3 and -2 from the early exits, out is left as it was passed in.
int ParseBindCustomerJson(const std::string& reply, tagBindResult& out)
{
    Json::Value root;
    if (!ParseJsonObject(reply, root)) return -1;
    if (StringOf(root, "code") != "SUCCESS") return -3;
    const Json::Value& result = root["result"];
    if (!result.isObject()) return -2;
    const Json::Value& error = result["error"];
    if (error.isObject()) {
        out.nResult = -1;
        out.strErrorCode = StringOf(error, "code");
        out.strErrorMessage = StringOf(error, "message");
        // An error object with neither code nor message does not count as a failure by itself;
        // parsing goes on and "ok" decides.
        if (!out.strErrorCode.empty() || !out.strErrorMessage.empty()) return -5;
    }
    const Json::Value& r = result["result"];
    if (r.isObject()) {
        std::string number;
        for (const char* key : {"customerNumber", "demoCustomerNumber"}) {
            const Json::Value& v = r[key];
            // The number may arrive as integer or string. Reals with a fraction are kept out here,
            // since NumberText would cut 12.5 to "12". An empty real number moves on to the demo
            // number.
            if ((v.isIntegral() || v.isString()) && NumberText(v, number) && !number.empty()) {
                out.strAccount = number;
                break;
            }
        }
        out.bMatch = r["matchPassword"].isBool() && r["matchPassword"].asBool() ? 1 : 0;
        out.strUuid = StringOf(r, "uuid");
        out.strMobilePhone = StringOf(r, "mobilePhone");
    }
    out.nResult = result["ok"].isBool() && result["ok"].asBool() ? 0 : -1;
    out.strErrorCode = error.isObject() ? StringOf(error, "code") : std::string();
    out.strErrorMessage = error.isObject() ? StringOf(error, "message") : std::string();
    return out.nResult;
}

// A usable answer returns 2, not 0, whether or not the account is activated; the flag carries
// that. -1 means no JSON object and 1 a failed outer code, both with an error text.
int ParseActivateTimeJson(const std::string& reply, bool& activated, std::string& errorMessage)
{
    activated = false;
    errorMessage.clear();
    Json::Value root;
    if (!ParseJsonObject(reply, root)) {
        errorMessage = TextServiceString(kTextServiceError);
        WriteLog(1, u"[realdemo] logic::parseAccountActivateTimeInfoJsonResult error");
        return -1;
    }
    if (StringOf(root, "code") != "SUCCESS") {
        errorMessage = TextServiceString(kTextServiceError);
        WriteLog(1, u"[realdemo] logic::parseAccountActivateTimeInfoJsonResult code error");
        return 1;
    }
    const Json::Value& result = root["result"];
    // Only the first entry counts, and it is activated when its activateTime is an object. A null
    // time, an empty array or a missing result leaves the flag false.
    if (result.isArray() && !result.empty() && result[0].isObject()) activated = result[0]["activateTime"].isObject();
    return 2;
}

// Reads the nested answer, with the account under data.context. The struct is reset first, so
// nothing from an earlier request survives, and NEWDEMO_CREATED is set only after account and
// password are in place.
void ParseNewDemoJson(const std::string& reply, tagNewDemoResult& out)
{
    out = tagNewDemoResult();
    Json::Value root;
    if (!ParseJsonObject(reply, root)) {
        out.nStatus = NEWDEMO_NOT_JSON;
        out.strErrorMessage = "parse json error";
        WriteLog(1, u"[realdemo] logic::parsenewdemojson error!");
        return;
    }
    const std::string msg = StringOf(root, "msg");
    std::string ansi;
    // The service sends one text, which serves as both error code and message. If it cannot be
    // converted, both keep their reset values.
    if (Utf8ToAnsi(msg.data(), msg.size(), ansi)) {
        out.strErrorCode = ansi;
        out.strErrorMessage = ansi;
    }
    const Json::Value& data = root["data"];
    if (!data.isObject() || StringOf(data, "code") != "OK") {
        out.nStatus = NEWDEMO_CODE_ERROR;
        WriteLog(1, u"[realdemo] logic::parsenewdemojson code error!");
        return;
    }
    const Json::Value& context = data["context"];
    if (!context.isObject()) {
        out.nStatus = NEWDEMO_NO_ACCOUNT;
        WriteLog(1, u"[realdemo] logic::parsenewdemojson account is NOT an OBJ!");
        return;
    }
    std::string account = StringOf(context, "RAVN5");
    // RAVN5 is accepted only as a non-empty string; otherwise customerNumber is tried, as a string
    // or a number. A type NumberText rejects leaves the account empty, which ends in
    // NEWDEMO_NO_ACCOUNT.
    if (account.empty() && !NumberText(context["customerNumber"], account)) account.clear();
    if (account.empty()) {
        // A number of another type (or none) is no account to log in with.
        out.nStatus = NEWDEMO_NO_ACCOUNT;
        WriteLog(1, u"[realdemo] logic::parsenewdemojson no account number!");
        return;
    }
    out.strDemoAccount = account;
    out.strPassword = StringOf(context, "password");
    out.nStatus = NEWDEMO_CREATED;
}

// Reads the flat answer of company 2, where code, error and account sit at the top level. Unlike
// in ParseNewDemoJson, customerNumber counts only as a string here; a numeric one ends in
// NEWDEMO_NO_ACCOUNT.
void ParseNewDemoJson2(const std::string& reply, tagNewDemoResult& out)
{
    out = tagNewDemoResult();
    Json::Value root;
    if (!ParseJsonObject(reply, root)) {
        out.nStatus = NEWDEMO_NOT_JSON;
        out.strErrorMessage = "parse json error";
        WriteLog(1, u"[realdemo] logic::parsenewdemojson error!");
        return;
    }
    out.strErrorMessage = StringOf(root, "error");
    // The type is tested before asString(), which throws for an object or array. Both branches
    // report the same status and differ only in the log line.
    if (!root["code"].isString()) {
        out.nStatus = NEWDEMO_CODE_ERROR;
        WriteLog(1, u"[realdemo] logic::parsenewdemojson2 code error2!");
        return;
    }
    if (root["code"].asString() != "OK") {
        out.nStatus = NEWDEMO_CODE_ERROR;
        WriteLog(1, u"[realdemo] logic::parsenewdemojson2 code error!");
        return;
    }
    const Json::Value& account = root["account"];
    if (!account.isObject() || StringOf(account, "customerNumber").empty()) {
        out.nStatus = NEWDEMO_NO_ACCOUNT;
        WriteLog(1, u"[realdemo] logic::parsenewdemojson2 account is NOT an OBJ!");
        return;
    }
    out.strDemoAccount = StringOf(account, "customerNumber");
    out.strPassword = StringOf(account, "password");
    out.nStatus = NEWDEMO_CREATED;
}

// ---- requests ------------------------------------------------------------------

tagPhoneAccountReply QueryCustomerByMobile(const tagCenterRequestContext& ctx, const std::string& phone,
                                           const std::string& password)
{
    tagPhoneAccountReply reply;
    // Phone and password are encoded before being joined, so an "&" or "=" inside a password
    // cannot split the parameter text.
    const std::string param = "mobileNo=" + UrlEncodeNarrow(phone) +
        "&mobilePrefix=86&password=" + UrlEncodeNarrow(password) + "&_url=" + kPhoneQueryUrl +
        "&_timestamp=" + CenterTimestamp();
    WriteLog(1, u"[realdemo] logic::getcustomerbymobile");
    const tagCenterTransport t = PostCenterParam(ctx, param);
    reply.nHttpError = t.nHttpError;
    reply.strHttpError = t.strHttpError;
    // One field carries two sources: a non-zero transport result passes through unchanged,
    // otherwise it is the parser's code. nHttpError and strHttpError come from the transport in
    // both cases.
    reply.nResult = t.nResult == 0 ? ParsePhoneAccountJson(t.strReply, reply) : t.nResult;
    WriteLog(1, u"[realdemo] logic::getcustomerbymobile  ret=[%d]", reply.nResult);
    return reply;
}

int BindCustomer(const tagCenterRequestContext& ctx, const std::string& customerNumber, const std::string& password,
                 bool real, tagBindResult& out)
{
    // Stored before the request goes out, so the caller can tell which account a result belongs to
    // even when sending fails.
    out.bReal = real ? 1 : 0;
    out.strAccount = customerNumber;
    out.strPassword = password;
    const std::string param = "customerNumber=" + UrlEncodeNarrow(customerNumber) +
        "&tradeEnvironment=" + (real ? "REAL" : "DEMO") + "&password=" + UrlEncodeNarrow(password) +
        "&_url=" + kBindUrl + "&_timestamp=" + CenterTimestamp();
    const tagCenterTransport t = PostCenterParam(ctx, param);
    if (t.nResult != 0) {
        // A request that never reached the service says so, not "not JSON".
        out.nResult = -1;
        out.strErrorCode = std::to_string(t.nHttpError);
        out.strErrorMessage = t.strHttpError;
        return t.nResult;
    }
    // Parsed into a separate struct because ParseBindCustomerJson may write strAccount. Only the
    // fields copied below are taken over, which keeps the account number and password the caller
    // asked with.
    tagBindResult parsed;
    const int r = ParseBindCustomerJson(t.strReply, parsed);
    // The struct holds just success or failure, while the return value keeps the reason: for a
    // service error nResult is -1 and the function returns -5.
    out.nResult = r == 0 ? 0 : -1;
    out.strErrorCode = parsed.strErrorCode;
    out.strErrorMessage = parsed.strErrorMessage;
    out.strUuid = parsed.strUuid;
    out.strMobilePhone = parsed.strMobilePhone;
    out.bMatch = parsed.bMatch;
    return r;
}

// Returns the parser's code, 2 for a usable answer, or the transport's result when the request
// failed. In the latter case activated stays false and the message is the transport's text.
int QueryActivateTime(const tagCenterRequestContext& ctx, int platformCustomerId, bool& activated,
                      std::string& errorMessage)
{
    activated = false;
    const std::string param = "ravn5CustomerId=" + std::to_string(platformCustomerId) + "&_url=" + kActivateUrl +
        "&_timestamp=" + CenterTimestamp();
    WriteLog(1, u"[Check Account Activate Time] Logic::CheckAccountActivateTime ravn5customerId=%d",
             platformCustomerId);
    const tagCenterTransport t = PostCenterParam(ctx, param);
    const int r = t.nResult == 0 ? ParseActivateTimeJson(t.strReply, activated, errorMessage) : t.nResult;
    if (t.nResult != 0) errorMessage = t.strHttpError;
    WriteLog(1, u"[Check Account Activate Time] Logic::CheckAccountActivateTime ret=[%d]", r);
    return r;
}

// Each company has its own request format: JSON for 1, an encrypted query for 2, form fields for
// 8. Companies 1 and 8 send queryPhone, company 2 sends mobile. Any other id is refused before
// anything is sent.
tagNewDemoResult RequestNewDemoAccount(const tagCenterRequestContext& ctx, int companyId, const std::string& uuid,
                                       const std::string& login, const std::string& mobile,
                                       const std::string& queryPhone)
{
    tagNewDemoResult result;
    std::string body;
    switch (companyId) {
    case 1: {
        Json::Value v(Json::objectValue);
        v["openFrom"] = "ki_tu";
        v["mobilePrefix"] = "86";
        v["relateCustomerUuid"] = AesHex(ctx.strAppKey1, uuid);
        v["mobilePhone"] = AesHex(ctx.strAppKey1, queryPhone);
        Json::StreamWriterBuilder b;
        b["indentation"] = "";
        body = Json::writeString(b, v);
        break;
    }
    case 2: {
        // One country prefix "86" goes; the digits after it stay as they are.
        const std::string local = mobile.rfind("86", 0) == 0 ? mobile.substr(2) : mobile;
        body = BuildAccountWebQuery(2, login, local, "86", uuid, ctx);
        // BuildAccountWebQuery writes a query for an address; here the same text is the POST body,
        // so the leading question mark has to go.
        if (!body.empty() && body.front() == '?') body.erase(0, 1);
        break;
    }
    case 8: body = "mobileNo=" + AesHex(ctx.strAppKey1, queryPhone) + "&uuid=" + AesHex(ctx.strAppKey1, uuid); break;
    default:
        result.nStatus = NEWDEMO_CODE_ERROR;
        result.strErrorMessage = "company " + std::to_string(companyId) + " has no demo-account service";
        WriteLog(1, u"[realdemo] logic::newdemoaccount company %d unsupported", companyId);
        return result;
    }
    WriteLog(1, u"[realdemo] logic::newdemoaccount url=[%S], company=%d", HttpUrlForLog(ctx.strWebUrl), companyId);
    std::string reply;
    const int r = Exchange(ctx.strWebUrl, body, ctx.strWebUrl, true, ctx.strCookieFile, reply);
    if (r != 0) {
        // Transport failures share this status with unreadable replies. They differ in
        // strErrorCode, which here holds the shifted transport code, for instance "3007" for 7.
        result.nStatus = NEWDEMO_NOT_JSON;
        result.strErrorCode = std::to_string(r + 3000);
        result.strErrorMessage = FormatHttpErrorText(r);
        WriteLog(1, u"[realdemo] logic::newdemoaccount post error[%d]", r);
        return result;
    }
    WriteLog(1, u"[realdemo] logic::newdemoaccount post len=%d", static_cast<int>(reply.size()));
    if (companyId == 2)
        ParseNewDemoJson2(reply, result);
    else
        ParseNewDemoJson(reply, result);
    return result;
}

void DownloadCenterAnswer(const std::string& url, const std::string& cookieFile, tagDownloadResult& out)
{
    // The failed state is set first, so each early return below leaves a complete, empty result.
    out.nStatus = DOWNLOAD_FAILED;
    out.data.clear();
    out.nLength = 0;
    const size_t q = url.find('?');
    if (q == std::string::npos || q == 0) {
        WriteLog(1, u"[realdemo] logic::threaddownload refused an address without a query");
        return;
    }
    // The part after the first question mark is sent as the POST body instead of in the address.
    // For "host/a/b?x=1" the address is "host/a/b", the body "x=1" and the referer "host/a".
    const std::string base = url.substr(0, q);
    const size_t slash = base.rfind('/');
    const std::string referer = slash == std::string::npos ? base : base.substr(0, slash);
    std::string reply;
    if (Exchange(base, url.substr(q + 1), referer, false, cookieFile, reply) != 0) return;
    // An empty reply still counts as DOWNLOAD_OK, with nLength 0; callers that need content must
    // check the length.
    out.nStatus = DOWNLOAD_OK;
    out.data.assign(reply.begin(), reply.end());
    out.nLength = static_cast<int>(reply.size());
    if (out.nLength > 0) WriteLog(1, u"[realdemo] logic::threaddownload result len=%d", out.nLength);
}

std::string BuildCenterLoginUrl(const std::string& messageServerUrl, const std::string& loginName,
                                const std::string& account, const std::string& password, bool real, int companyId)
{
    // Raw values, as the back office reads them (the whole text is encrypted).
    const std::string text = "userId=" + account + "&password=" + password +
        "&lang=zh_CN&userType=" + (real ? "REAL" : "DEMO") + "&companyId=" + std::to_string(companyId) +
        "&platTypeKey=kitu&timeStamp=" + CenterTimestamp();
    const std::string param = EncryptCenterParam(text, loginName);
    // An empty return tells the caller that no login address could be made. The parameter comes
    // back URL-encoded from EncryptCenterParam, so it is appended as it is, while the login name
    // is encoded here.
    if (param.empty()) return {};
    return messageServerUrl + "/loginApi?apiUser=" + UrlEncodeNarrow(loginName) + "&param=" + param;
}
