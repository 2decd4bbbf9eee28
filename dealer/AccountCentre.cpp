/*
 * Answers the HTTP requests by which a phone user's trading accounts are looked up, bound, created
 * as demo accounts and logged in to. AddAccountCentre builds one Centre, and the handlers it
 * registers for it share that object. A request's parameter is decrypted with the private key or
 * an application key and checked before the service acts on it. Account lookups and password
 * checks run through m_links.onIo on the trade gateway. Phone users and sessions live in memory
 * under m_lock, which is let go before onIo is entered, so that a slow password check does not
 * block the other handlers.
 */
#include "dealer/AccountCentre.h"
#include "dealer/JsonText.h"

#include "dealer/Accounts.h"
#include "dealer/DealerConfig.h"
#include "dealer/DealerLog.h"
#include "dealer/LoginThrottle.h"
#include "dealer/SslPtr.h"
#include "dealer/TradeGateway.h"
#include "dealer/MessageBoard.h"
#include "dealer/WebBackOffice.h"

#include <httplib.h>
#include <json/reader.h>
#include <json/writer.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

namespace dealer {

namespace {

// Bytes in one RSA cipher block, which is the size a 1024-bit key gives. RsaDecrypt cuts its input
// by it and sizes its plain-text buffer with it.
constexpr size_t kRsaBlock = 128;
// 600000 ms, allowed to either side of this machine's clock.
constexpr int64_t kMaxClockSkewMs = 10 * 60 * 1000;
constexpr size_t kMaxSessions = 1024;
constexpr std::chrono::seconds kMaxActivationStall{120};
constexpr const char* kSessionCookie = "acsession";

// "a=1&b=2" into pairs, percent-decoded ("+" a blank); the first of a key wins.
std::map<std::string, std::string> ParseForm(const std::string& text)
{
    std::map<std::string, std::string> out;
    size_t pos = 0;
    // The last piece sets amp to text.size(), so pos ends one past it and the loop stops. A text
    // ending in "&" takes one more pass with an empty piece, which is skipped.
    while (pos <= text.size()) {
        size_t amp = text.find('&', pos);
        if (amp == std::string::npos) amp = text.size();
        const std::string piece = text.substr(pos, amp - pos);
        if (!piece.empty()) {
            const size_t eq = piece.find('=');
            // Without "=" eq is npos, so substr takes the whole piece as the key and the value
            // stays empty. The split comes before the decoding, so an encoded "&" or "=" inside a
            // value does not cut it.
            const std::string key = httplib::detail::decode_url(piece.substr(0, eq), true);
            const std::string value =
                eq == std::string::npos ? std::string() : httplib::detail::decode_url(piece.substr(eq + 1), true);
            out.emplace(key, value);
        }
        pos = amp + 1;
    }
    return out;
}

// The login parameter as the client writes it, every value raw:
// "userId=%s&password=%s&lang=%s&userType=%s&companyId=%s&platTypeKey=kitu&timeStamp=%s".
// The account and the password are taken by the fixed keys around them, so
// a password holding "&", "=" or "%" stays whole; the rest splits at "&".
std::map<std::string, std::string> ParseLoginParam(const std::string& text)
{
    std::map<std::string, std::string> out;
    static const std::string kUser = "userId=", kPassword = "&password=", kLang = "&lang=";
    if (text.rfind(kUser, 0) != 0) return out;
    const size_t password = text.find(kPassword, kUser.size());
    // The last "&lang=" ends the password, so one that itself holds "&lang=" is still taken whole.
    const size_t lang = text.rfind(kLang);
    // The two keys must not overlap, or the length computed for the password would wrap around.
    // The empty map returned here is what LoginApi refuses as a bad parameter.
    if (password == std::string::npos || lang == std::string::npos || lang < password + kPassword.size()) return out;
    out["userId"] = text.substr(kUser.size(), password - kUser.size());
    // In "userId=7&password=a&b&lang=en" the password key stands at 8 and is 10 long, and "&lang="
    // stands at 21. The value is then the 21 - 8 - 10 = 3 characters from 18 on: "a&b".
    out["password"] = text.substr(password + kPassword.size(), lang - password - kPassword.size());
    // Starts just past the "&" of "&lang=", so lang is read as the first of the remaining pairs.
    // emplace keeps what is there already, so a later "userId" or "password" cannot replace the
    // two set above.
    for (size_t pos = lang + 1; pos < text.size();) {
        size_t amp = text.find('&', pos);
        if (amp == std::string::npos) amp = text.size();
        const std::string piece = text.substr(pos, amp - pos);
        const size_t eq = piece.find('=');
        if (eq != std::string::npos) out.emplace(piece.substr(0, eq), piece.substr(eq + 1));
        pos = amp + 1;
    }
    return out;
}

// A missing key and an empty value look the same to the caller; the handlers refuse both alike
// where they need a value.
std::string Get(const std::map<std::string, std::string>& m, const char* key)
{
    auto it = m.find(key);
    return it == m.end() ? std::string() : it->second;
}

// A parameter of the query, else of a form body (a download posts its query).
std::string Param(const httplib::Request& req, const char* key)
{
    if (req.has_param(key)) return req.get_param_value(key);
    return Get(ParseForm(req.body), key);
}

bool Base64Decode(const std::string& text, std::string& out)
{
    // Padded Base64 comes in groups of four characters, each giving three bytes, which is also how
    // the buffer below is sized.
    if (text.empty() || text.size() % 4) return false;
    std::string bytes(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return false;
    // EVP_DecodeBlock counts the padding as decoded zero bytes, so one byte is dropped for each
    // "=" at the end. "QQ==" gives n = 3, two bytes are taken off, and the one left is "A".
    size_t len = static_cast<size_t>(n);
    if (text.back() == '=') --len;
    if (text.size() >= 2 && text[text.size() - 2] == '=') --len;
    bytes.resize(len);
    out = std::move(bytes);
    return true;
}

// The memory BIO reads straight from pem without copying it, so the text has to outlive the call.
// The result is null when the text holds no readable key.
Pkey ReadPrivateKey(const std::string& pem)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    if (!bio) return nullptr;
    return Pkey(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

// Decrypts a text that was encrypted in pieces: each 128-byte block carries its own PKCS#1
// padding, and the plain pieces are joined in order. A cipher of 256 bytes is thus two blocks. If
// one block fails, the whole result is empty rather than cut short.
std::string RsaDecrypt(EVP_PKEY* key, const std::string& cipher)
{
    if (!key || cipher.empty() || cipher.size() % kRsaBlock) return {};
    std::string out;
    for (size_t pos = 0; pos < cipher.size(); pos += kRsaBlock) {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key, nullptr),
                                                                        EVP_PKEY_CTX_free);
        if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
            EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
            return {};
        unsigned char buf[kRsaBlock];
        // Goes in as the room in buf and comes back as the length of the plain piece, so it has to
        // be set anew for each block.
        size_t len = sizeof buf;
        if (EVP_PKEY_decrypt(ctx.get(), buf, &len, reinterpret_cast<const unsigned char*>(cipher.data()) + pos,
                             kRsaBlock) <= 0)
            return {};
        out.append(reinterpret_cast<const char*>(buf), len);
    }
    return out;
}

// Base64 first, then RSA. A failure of either step comes back as an empty string, which callers
// take as "does not decrypt".
std::string DecryptParam(EVP_PKEY* key, const std::string& param)
{
    // The parameter arrives percent-decoded already (form or query value).
    std::string cipher;
    if (!Base64Decode(param, cipher)) return {};
    return RsaDecrypt(key, cipher);
}

// AES-128 ECB with PKCS#7 of upper- or lower-case hex; false when it is not.
bool AesDecryptHex(const std::string& key, const std::string& hex, std::string& out)
{
    std::vector<uint8_t> bytes;
    // OpenSSL reads 16 key bytes from the pointer whatever the string's length, so a shorter key
    // is refused here; of a longer one only the first 16 count. ECB input must also be whole
    // 16-byte blocks.
    if (key.size() < 16 || hex.empty() || !HexToBytes(hex, bytes) || bytes.size() % 16) return false;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                           nullptr) != 1)
        return false;
    // One block more than the cipher text, the room EVP_DecryptUpdate may ask for. With 32 bytes
    // in, Update writes 16 and holds the last block back; Final checks that block's padding and
    // adds its remaining 0 to 15 bytes, so the length is n1 + n2.
    std::string plain(bytes.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &n1, bytes.data(),
                          static_cast<int>(bytes.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + n1, &n2) != 1)
        return false;
    plain.resize(static_cast<size_t>(n1 + n2));
    // out changes only after the padding was accepted; on a failure the caller's string stays as
    // it was.
    out = std::move(plain);
    return true;
}

// Wall-clock milliseconds since the Unix epoch, the same scale as the clients' time stamps. A
// steady clock could not be compared with them.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool FreshTimestamp(const std::string& ts)
{
    // At most 16 digits and no sign, so std::stoll below can neither throw nor overflow.
    if (ts.empty() || ts.size() > 16 || !std::all_of(ts.begin(), ts.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int64_t t = std::stoll(ts);
    // A stamp from the future is held to the same limit as an old one: 600000 ms off still passes,
    // 600001 does not.
    return std::llabs(NowMs() - t) <= kMaxClockSkewMs;
}

bool AllDigits(const std::string& s)
{
    // Fifteen digits at most, so what passes fits an int64_t and std::stoll in NumberValue cannot
    // throw.
    return !s.empty() && s.size() < 16 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A customer number: an integer when it is all digits, else its text.
Json::Value NumberValue(const std::string& s)
{
    return AllDigits(s) ? Json::Value(Json::Int64(std::stoll(s))) : Json::Value(s);
}

// Returns two hex digits for each random byte, so 16 bytes make 32 characters. Empty when the
// random generator fails, which callers have to check before using it as a token or salt.
std::string RandomToken(size_t bytes)
{
    std::vector<unsigned char> b(bytes);
    if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) return {};
    static const char hex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char c : b) {
        // High half first: the byte 0xa7 becomes "a7".
        s += hex[c >> 4];
        s += hex[c & 15];
    }
    return s;
}

std::string RandomPassword()
{
    // Leaves out the look-alikes I, O, l, o, 0 and 1, since a person may have to type the
    // password.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    unsigned char b[10];
    if (RAND_bytes(b, sizeof b) != 1) return {};
    std::string s;
    // sizeof counts the closing NUL, hence the - 1: there are 56 characters to choose from. A byte
    // of 60 picks index 4, "E".
    for (unsigned char c : b) s += alphabet[c % (sizeof alphabet - 1)];
    return s;
}

std::string StripCountryPrefix(const std::string& mobile)
{
    // Takes off a leading "86" whatever follows, so it is meant for comparing two numbers that
    // both went through it: "8612345" and "12345" then agree.
    return mobile.rfind("86", 0) == 0 ? mobile.substr(2) : mobile;
}

// Escapes what would break a double-quoted XML attribute. An apostrophe may stand in one as it is.
std::string XmlAttr(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// A person known by mobile number, with at most one bound account of each environment and lists of
// further accounts that could be bound. Configure fills it; Bind and NewDemo change it later under
// m_lock.
struct PhoneUser
{
    std::string mobile;
    std::string uuid;
    int companyId = 1;
    std::string real, demo; // bound accounts, empty when none
    std::vector<std::string> realCandidates, demoCandidates;
};

// An account as the account centre tells of it; `later` when its password
// was refused unchecked (the login throttle has another check of the
// account or of the address waiting).
struct AccountView
{
    bool exists = false;
    // Stays 0 when the account does not exist, and PhoneQuery passes that 0 on in its answer.
    uint32_t accountId = 0;
    bool match = false;
    bool later = false;
};

// Whose name a password is checked for: one the asker gave (checked even
// when there is no such account, so that the answer does not tell which
// exist, and a wrong password counted at once), or one of the dealer's own
// lists (a phone user's accounts: a missing one is not checked, and a wrong
// password counts only when the query opens none of them, so that the
// owner's queries do not count failures against its address).
enum class NameFrom
{
    Asker,
    Dealer,
};

// The answer of a password check, waited for by the worker that asked.
struct CheckAnswer
{
    // Guards result. The whole struct is held by shared_ptr from both the waiting worker and the
    // callback, so an answer that comes after the wait has ended still has somewhere to go.
    std::mutex lock;
    std::condition_variable ready;
    std::optional<TradeGateway::PasswordCheck> result;
};

// Holds the settings, the phone users and the web handlers. Handlers may run on several server
// threads at once: the phone users and sessions are guarded by m_lock, the stall fields by
// m_stallLock. The links, the keys and the demo template are set before the routes are registered
// and only read by the handlers, so they need no lock.
class Centre
{
public:
    Centre(const DealerConfig& cfg, AccountCentreLinks links) : m_links(std::move(links)) { Configure(cfg); }

    void Configure(const DealerConfig& cfg);
    bool Ready(httplib::Response& res) const;

    void Invoke(const httplib::Request& req, httplib::Response& res);
    void PhoneQuery(const httplib::Request& req, const std::map<std::string, std::string>& p, httplib::Response& res);
    void Bind(const httplib::Request& req, const std::map<std::string, std::string>& p, httplib::Response& res);
    void ActivateTime(const std::map<std::string, std::string>& p, httplib::Response& res);
    void NewDemo(const httplib::Request& req, httplib::Response& res);
    void LoginApi(const httplib::Request& req, httplib::Response& res);
    void ServerList(const httplib::Request& req, httplib::Response& res);

    // Looks an account up and has its password checked. It blocks the calling worker until the
    // answer comes or the wait runs out, so call it without m_lock held.
    AccountView View(const std::string& name, const std::string& password, const httplib::Request& req,
                     const char* service, NameFrom from);
    bool CreateDemoAccount(std::string& name, std::string& password);
    // The caller must hold m_lock, both for the call and for as long as it uses the pointer, which
    // points into m_users.
    PhoneUser* UserBySession(const httplib::Request& req);
    // The demo control that holds the activation-time answers back.
    void StallActivation(const httplib::Request& req, httplib::Response& res);

    // Set right after construction, before the routes exist. While it is null, LoginApi answers
    // without a web session.
    std::shared_ptr<WebBackOffice> m_backOffice;

private:
    AccountCentreLinks m_links;
    // Null until Configure has read a key; Ready turns requests away as long as it is.
    Pkey m_key;
    std::string m_apiUser;
    // The AES keys of NewDemo: the second serves the form with a "login" field, the first the
    // other two forms.
    std::string m_appKey1, m_appKey2;
    double m_demoBalance = 100000.0;
    // Copied for each new demo account, which then gets its own id, name, salt, hash and balance.
    TradeAccount m_demoTemplate;

    std::mutex m_lock; // the phone users and the sessions
    std::vector<PhoneUser> m_users;
    std::map<std::string, std::string> m_sessions; // token -> mobile
    std::string m_lastQueried; // mobile of the last phone query that found its user
    // Where the search for a free demo account id starts; ids found taken are passed over.
    uint32_t m_nextDemoId = 60001;

    // A stalled account centre, for clients that must go on while it does
    // not answer: activation-time answers wait while m_stallActivation holds
    // (at most kMaxActivationStall, so a forgotten stall ends by itself).
    std::mutex m_stallLock;
    std::condition_variable m_stallChanged;
    bool m_stallActivation = false;
    // Activation requests waiting at this moment, while the counter below only grows and includes
    // those that never waited.
    int m_heldActivations = 0;
    uint64_t m_answeredActivations = 0;
};

// Reads the phone users before the key, because ServerList works without a key and needs them.
// When the key settings are missing or the key cannot be read, m_key stays null and the services
// that ask Ready answer 503.
void Centre::Configure(const DealerConfig& cfg)
{
    const Json::Value& c = cfg.accountCentre;
    m_apiUser = TextOr(c, "apiUser", "");
    m_appKey1 = TextOr(c, "appKey1", "");
    m_appKey2 = TextOr(c, "appKey2", "");
    // A missing or non-numeric entry leaves the default balance in place.
    if (c["demoBalance"].isNumeric()) m_demoBalance = c["demoBalance"].asDouble();
    // New demo accounts join the group of the first configured account.
    if (cfg.accounts.isArray() && !cfg.accounts.empty() && cfg.accounts[0]["group"].isObject()) {
        const Json::Value& g = cfg.accounts[0]["group"];
        m_demoTemplate.groupId = UIntOr(g, "id", 1);
        m_demoTemplate.groupName = TextOr(g, "name", "DEMO");
        m_demoTemplate.currency = TextOr(g, "currency", "USD");
        m_demoTemplate.company = TextOr(g, "company", "RAVN5 Demo");
    }
    for (const Json::Value& u : c["phoneUsers"]) {
        // The mobile number is what a phone query looks the user up by, so an entry without one is
        // skipped. The other fields fall back to defaults.
        if (!u.isObject() || !u["mobilePhone"].isString()) continue;
        PhoneUser p;
        p.mobile = u["mobilePhone"].asString();
        p.uuid = TextOr(u, "uuid", "");
        p.companyId = IntOr(u, "companyId", 1);
        p.real = TextOr(u, "real", "");
        p.demo = TextOr(u, "demo", "");
        for (const Json::Value& a : u["realCandidates"])
            if (a.isString()) p.realCandidates.push_back(a.asString());
        for (const Json::Value& a : u["demoCandidates"])
            if (a.isString()) p.demoCandidates.push_back(a.asString());
        m_users.push_back(std::move(p));
    }

    const std::string file = TextOr(c, "privateKeyFile", "");
    if (file.empty() || m_apiUser.empty()) {
        DealerLog("account centre: no \"apiUser\" or \"privateKeyFile\" in \"accountCentre\"; its services are off");
        return;
    }
    std::filesystem::path path(file);
    // A relative path means the configuration directory if the file exists there, and the state
    // directory otherwise.
    if (path.is_relative()) {
        const std::filesystem::path inConfig = std::filesystem::path(cfg.configDir) / path;
        // With an error code, exists reports false instead of throwing when the path cannot be
        // examined, and the state directory is used.
        std::error_code ec;
        path = std::filesystem::exists(inConfig, ec) ? inConfig : std::filesystem::path(cfg.stateDir) / path;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    // A file that could not be opened leaves the text empty, which yields no key and ends in the
    // message below.
    m_key = ReadPrivateKey(ss.str());
    if (!m_key) DealerLog("account centre: the private key file cannot be read; its services are off");
}

// Handlers that need the private key or belong to the same services call this first and return at
// once on false; the 503 answer is written by then.
bool Centre::Ready(httplib::Response& res) const
{
    if (m_key) return true;
    res.status = 503;
    res.set_content("{\"code\":\"FAIL\",\"error\":\"account centre not configured\"}", "application/json");
    return false;
}

AccountView Centre::View(const std::string& name, const std::string& password, const httplib::Request& req,
                         const char* service, NameFrom from)
{
    AccountView v;
    if (name.empty() || !m_links.gateway) return v;
    TradeGateway* g = m_links.gateway;
    // Every password check goes through the trade port's login throttle,
    // so the web port gives a guesser no more than the trade port does.
    auto answer = std::make_shared<CheckAnswer>();
    bool asked = false;
    // The lambda fills v and asked by reference and both are read right after, so this relies on
    // onIo having finished the work, or dropped it, when it returns. The password result comes
    // separately, through answer.
    m_links.onIo([&] {
        TradeAccount a;
        if (g->FindAccount(name, a)) {
            v.exists = true;
            v.accountId = a.accountId;
        }
        // For a name from the dealer's own list there is nothing to check; asked stays false and
        // the view comes back without waiting.
        if (!v.exists && from == NameFrom::Dealer) return;
        asked = true;
        // The flag before the callback says whether a wrong password counts at once. For
        // NameFrom::Dealer it does not, and PhoneQuery counts it later in settle. The callback
        // holds its own reference to answer, since it may run after View has returned.
        g->CheckPassword(name, password, req.remote_addr, std::string("account centre: ") + service,
                         from == NameFrom::Asker, [answer](TradeGateway::PasswordCheck result) {
                             std::lock_guard<std::mutex> lock(answer->lock);
                             answer->result = result;
                             answer->ready.notify_all();
                         });
    });
    // Nothing was handed to the gateway, so no callback will come and waiting would only run into
    // the timeout.
    if (!asked) return v;
    // The check comes at its slot, within the throttle's cap; a dealer that
    // stops first never answers.
    std::unique_lock<std::mutex> lock(answer->lock);
    // Five seconds beyond the throttle's longest delay. The predicate also covers an answer that
    // came before the wait began, whose notification would otherwise be missed.
    answer->ready.wait_for(lock, LoginThrottle::kMaxDelay + std::chrono::seconds(5),
                           [&] { return answer->result.has_value(); });
    // An optional still empty after the timeout equals no value, so match stays false, and the
    // next line reports the account as "later" instead of as a wrong password.
    v.match = answer->result == TradeGateway::PasswordCheck::Right;
    v.later = answer->result.value_or(TradeGateway::PasswordCheck::Later) == TradeGateway::PasswordCheck::Later;
    return v;
}

PhoneUser* Centre::UserBySession(const httplib::Request& req)
{
    // The session cookie of a phone query when the client sends it back;
    // else the phone user of the API user's last phone query (the client
    // keeps its cookie jar write-only).
    std::string mobile = m_lastQueried;
    const std::string cookies = req.get_header_value("Cookie");
    const std::string key = std::string(kSessionCookie) + "=";
    if (size_t pos = cookies.find(key); pos != std::string::npos) {
        pos += key.size();
        // Without a following ";" the length becomes very large and substr stops at the end of the
        // text. In "acsession=ab12; x=1" the value starts at 10 and the ";" is at 14, which gives
        // "ab12".
        auto it = m_sessions.find(cookies.substr(pos, cookies.find(';', pos) - pos));
        // A token no longer in the map leaves mobile at the last queried user, as if no cookie had
        // come.
        if (it != m_sessions.end()) mobile = it->second;
    }
    for (PhoneUser& u : m_users)
        if (!mobile.empty() && u.mobile == mobile) return &u;
    return nullptr;
}

// Entry to the three encrypted services. The checks run from cheap to costly: API user,
// decryption, time stamp, then the choice of service. The service name is taken from the decrypted
// text, not from the request path.
void Centre::Invoke(const httplib::Request& req, httplib::Response& res)
{
    if (!Ready(res)) return;
    const auto form = ParseForm(req.body);
    // The precise reason goes to the log only; the caller sees the same "bad request" for all of
    // them.
    auto refuse = [&](const char* why) {
        DealerLog(std::string("account centre: invoke refused: ") + why);
        res.status = 400;
        res.set_content("{\"code\":\"FAIL\",\"error\":\"bad request\"}", "application/json");
    };
    if (Get(form, "loginName") != m_apiUser) return refuse("unknown api user");
    const std::string text = DecryptParam(m_key.get(), Get(form, "param"));
    if (text.empty()) return refuse("the parameter does not decrypt");
    // The decrypted text is itself a form, so its values are percent-decoded here, a second
    // decoding after that of the outer form.
    const auto p = ParseForm(text);
    if (!FreshTimestamp(Get(p, "_timestamp"))) return refuse("stale or missing time stamp");
    const std::string url = Get(p, "_url");
    if (url == "/related_account/getCustomerByMobileNoAndPassword") return PhoneQuery(req, p, res);
    if (url == "/related_account/bindCustomer") return Bind(req, p, res);
    if (url == "/account_ro/getAccountInfoActivateTimeByRavn5CustomerId") return ActivateTime(p, res);
    refuse("unknown service");
}

// Finds the user of a mobile number and tries the one password on the bound accounts and all
// candidates, one after another. Wrong guesses are gathered and counted at the end, then a session
// is opened for a later Bind.
void Centre::PhoneQuery(const httplib::Request& req, const std::map<std::string, std::string>& p,
                        httplib::Response& res)
{
    const std::string mobile = Get(p, "mobileNo");
    const std::string password = Get(p, "password");
    PhoneUser user;
    bool found = false;
    {
        std::lock_guard<std::mutex> g(m_lock);
        for (const PhoneUser& u : m_users)
            if (u.mobile == mobile) {
                // Copied, because the password checks below may take seconds and must not run
                // under m_lock. The answer describes the user as it was at this moment.
                user = u;
                found = true;
            }
    }
    Json::Value root(Json::objectValue);
    // The outer code only says that the service was reached; success or failure of the query is in
    // the inner result's code.
    root["code"] = "SUCCESS";
    Json::Value result(Json::objectValue);
    if (!found) {
        result["code"] = "FAIL";
        result["error"]["code"] = "RA0001";
        result["error"]["message"] = "no user of this mobile number";
        root["result"] = result;
        res.set_content(ToJson(root), "application/json");
        return;
    }
    // One password tried on all the user's accounts: a wrong guess only
    // when it opens none of them, then counted for each it was checked on.
    const char* service = "phone query";
    std::vector<std::string> wrong;
    bool opened = false;
    // Wraps View and keeps the tally for settle. An account that does not exist, or whose check
    // was put off, is not listed as wrong. An unbound slot has an empty name, which View answers
    // with an empty view.
    auto view = [&](const std::string& name) {
        const AccountView v = View(name, password, req, service, NameFrom::Dealer);
        opened = opened || v.match;
        if (v.exists && !v.match && !v.later) wrong.push_back(name);
        return v;
    };
    // Runs once on each way out after the checks have begun. If the password opened at least one
    // account, nothing is counted; otherwise each account it failed on gets one wrong password,
    // all in a single onIo call.
    auto settle = [&] {
        if (opened || wrong.empty() || !m_links.gateway) return;
        TradeGateway* g = m_links.gateway;
        m_links.onIo([&] {
            for (const std::string& name : wrong)
                g->CountWrongPassword(name, req.remote_addr, std::string("account centre: ") + service);
        });
    };
    // Ends the query as soon as one check is put off. The failures found so far are still settled,
    // so stopping early does not lose them.
    auto later = [&] {
        settle();
        result["code"] = "FAIL";
        result["error"]["code"] = "RA0006";
        result["error"]["message"] = "too many password checks; try again later";
        root["result"] = result;
        res.status = 429;
        res.set_content(ToJson(root), "application/json");
    };
    const AccountView real = view(user.real);
    if (real.later) return later();
    const AccountView demo = view(user.demo);
    if (demo.later) return later();
    Json::Value u(Json::objectValue);
    u["uuid"] = user.uuid;
    u["mobilePhone"] = user.mobile;
    u["mobilePhonePrefix"] = "86";
    u["companyId"] = user.companyId;
    u["customerNumber"] = user.real;
    u["demoCustomerNumber"] = user.demo;
    u["ravn5CustomerId"] = Json::Int64(real.accountId);
    u["ravn5DemoCustomerId"] = demo.accountId;
    // One flag speaks for both bound accounts, and the client logs in with
    // the query's password to whichever of them it switches to: it is set
    // only when the password opens every bound account, so that a real and
    // a demo account with passwords of their own ask for the other's.
    const bool bound = !user.real.empty() || !user.demo.empty();
    // With a real and a demo account bound and only the real one opened, this is false; with only
    // a real account bound and opened, it is true. With nothing bound it is false.
    u["matchPassword"] = bound && (user.real.empty() || real.match) && (user.demo.empty() || demo.match);
    u["isBind"] = bound;
    result["code"] = "OK";
    result["result"] = u;
    Json::Value context(Json::objectValue);
    // The first pass fills the real candidates, the second the demo ones, under the matching key
    // of context.
    for (int list = 0; list < 2; ++list) {
        Json::Value arr(Json::arrayValue);
        for (const std::string& name : list == 0 ? user.realCandidates : user.demoCandidates) {
            const AccountView v = view(name);
            if (v.later) return later();
            Json::Value e(Json::objectValue);
            e["companyId"] = user.companyId;
            e["customerNumber"] = name;
            e["ravn5CustomerId"] = v.accountId;
            e["matchPassword"] = v.match;
            e["mobilePhone"] = user.mobile;
            e["mobilePhonePrefix"] = "86";
            arr.append(e);
        }
        context[list == 0 ? "realCustomerList" : "demoCustomerList"] = arr;
    }
    result["context"] = context;
    root["result"] = result;
    // Comes before m_lock is taken, because settle enters onIo.
    settle();
    // The session of this phone user, for the binding that may follow.
    const std::string token = RandomToken(16);
    std::lock_guard<std::mutex> g(m_lock);
    m_lastQueried = user.mobile;
    // Without random bytes the answer still goes out, only without a cookie; Bind then finds the
    // user through m_lastQueried.
    if (!token.empty()) {
        // Keeps the map at kMaxSessions. begin() is the smallest token in text order, so with
        // random tokens the one dropped is arbitrary, not the oldest. Its client falls back to
        // m_lastQueried.
        if (m_sessions.size() >= kMaxSessions) m_sessions.erase(m_sessions.begin());
        m_sessions[token] = user.mobile;
        res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + token + "; Path=/; HttpOnly");
    }
    res.set_content(ToJson(root), "application/json");
}

// Binds an account to the signed-in phone user once its password is confirmed. The user is looked
// up twice, before and after the check, because the lock cannot be held while the check waits.
void Centre::Bind(const httplib::Request& req, const std::map<std::string, std::string>& p, httplib::Response& res)
{
    const std::string number = Get(p, "customerNumber");
    const std::string env = Get(p, "tradeEnvironment");
    const bool real = env == "REAL";
    Json::Value root(Json::objectValue);
    root["code"] = "SUCCESS";
    Json::Value result(Json::objectValue);
    result["code"] = "OK";
    // Refusals keep the outer "SUCCESS" and the inner "OK"; the client tells them by ok = false
    // and the error code. The HTTP status stays as it is unless the caller set it first.
    auto fail = [&](const char* code, const char* message) {
        result["ok"] = false;
        result["error"]["code"] = code;
        result["error"]["message"] = message;
        root["result"] = result;
        res.set_content(ToJson(root), "application/json");
    };
    if (!real && env != "DEMO") return fail("RA0005", "unknown trade environment");
    // Without a signed-in phone user there is nothing to bind: the password
    // is not checked, so the answer tells nothing about it.
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (!UserBySession(req)) return fail("RA0002", "no phone user signed in");
    }
    const AccountView v = View(number, Get(p, "password"), req, "binding", NameFrom::Asker);
    if (v.later) {
        res.status = 429;
        return fail("RA0006", "too many password checks; try again later");
    }
    // One answer for an unknown account and for a wrong password, so that it does not tell which
    // accounts exist.
    if (!v.exists || !v.match) return fail("RA0003", "wrong account or password");
    std::lock_guard<std::mutex> g(m_lock);
    // The earlier pointer was given up with the lock. Meanwhile the session may have been dropped
    // or another phone query may have changed m_lastQueried, so the user is found anew.
    PhoneUser* user = UserBySession(req);
    if (!user) return fail("RA0002", "no phone user signed in");
    std::string& slot = real ? user->real : user->demo;
    // Binding the number that is bound already succeeds again, so a repeated request does no harm;
    // a different number is refused and the slot is kept.
    if (!slot.empty() && slot != number) return fail("RA0004", "an account of this environment is bound already");
    slot = number;
    auto& candidates = real ? user->realCandidates : user->demoCandidates;
    // The bound number leaves the candidates, in all its copies, so that the next phone query does
    // not offer it for binding again.
    candidates.erase(std::remove(candidates.begin(), candidates.end(), number), candidates.end());
    result["ok"] = true;
    Json::Value r(Json::objectValue);
    r[real ? "customerNumber" : "demoCustomerNumber"] = NumberValue(number);
    r["matchPassword"] = true;
    r["uuid"] = user->uuid;
    r["mobilePhone"] = user->mobile;
    result["result"] = r;
    root["result"] = result;
    res.set_content(ToJson(root), "application/json");
}

// Tells whether an account exists and is enabled, after waiting out a stall if one is set. The
// wait occupies the server's worker for that time, which is what makes the client see no answer.
void Centre::ActivateTime(const std::map<std::string, std::string>& p, httplib::Response& res)
{
    {
        std::unique_lock<std::mutex> g(m_stallLock);
        if (m_stallActivation) {
            ++m_heldActivations;
            DealerLog("account centre: activation answer held");
            // Releases m_stallLock while waiting, so that StallActivation can change the flag and
            // read the counters. After kMaxActivationStall the answer goes out even if the stall
            // is still set.
            m_stallChanged.wait_for(g, kMaxActivationStall, [this] { return !m_stallActivation; });
            --m_heldActivations;
        }
        ++m_answeredActivations;
    }
    const std::string id = Get(p, "ravn5CustomerId");
    bool exists = false;
    if (AllDigits(id) && m_links.gateway) {
        const auto accountId = static_cast<uint32_t>(std::stoull(id));
        TradeGateway* g = m_links.gateway;
        m_links.onIo([&] {
            TradeAccount a;
            exists = g->FindAccountById(accountId, a) && a.enabled;
        });
    }
    Json::Value root(Json::objectValue);
    root["code"] = "SUCCESS";
    // For an enabled account the time given is the current one, not a stored date. Otherwise
    // activateTime is an empty string instead of an object.
    Json::Value entry(Json::objectValue);
    if (exists)
        entry["activateTime"]["time"] = Json::Int64(NowMs());
    else
        entry["activateTime"] = "";
    root["result"].append(entry);
    res.set_content(ToJson(root), "application/json");
}

// Makes a demo account with a random password and the first free id. The plain password goes back
// to the caller alone; the account itself gets only salt and hash. name is set only on success.
bool Centre::CreateDemoAccount(std::string& name, std::string& password)
{
    password = RandomPassword();
    const std::string saltHex = RandomToken(16);
    if (password.empty() || saltHex.empty() || !m_links.gateway) return false;
    TradeAccount a = m_demoTemplate;
    // RandomToken yields hex, so the 32 characters are turned back into 16 raw salt bytes. The
    // salt must be in place before the next line, which hashes the password with it.
    HexToBytes(saltHex, a.salt);
    HexToBytes(Accounts::HashHex(a.salt, password), a.hash);
    a.balance = m_demoBalance;
    a.enabled = true;
    bool created = false;
    TradeGateway* g = m_links.gateway;
    uint32_t id;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Only the start value is read under the lock. Two requests may begin at the same id; the
        // lookups in the loop then pass over whatever has been taken by that time.
        id = m_nextDemoId;
    }
    const bool ran = m_links.onIo([&] {
        // Ids of an earlier run are taken already: try the next ones.
        for (int tries = 0; tries < 1000 && !created; ++tries, ++id) {
            a.accountId = id;
            a.userId = id;
            char buf[16];
            // The id 60001 gives the name "51060001". Names repeat after a million ids, which is
            // why the loop looks for a taken name as well as a taken id.
            std::snprintf(buf, sizeof buf, "51%06u", id % 1000000u);
            a.name = buf;
            std::string error;
            TradeAccount existing;
            if (g->FindAccount(a.name, existing) || g->FindAccountById(id, existing)) continue;
            // If the gateway refuses, the reason is logged and the loop goes on with the next id,
            // up to 1000 tries in all.
            created = g->CreateAccount(a, error);
            if (!created) DealerLog("account centre: demo account not created: " + error);
        }
    });
    if (!ran || !created) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    // The loop steps id once more after a success, so this is already the id after the new one:
    // 60002 when 60001 was created. After a failure the old start value stays.
    m_nextDemoId = id;
    name = a.name;
    return true;
}

// Tells three request forms apart by their shape, decrypts uuid and mobile number with the key of
// that form, and creates a demo account for the phone user matching both. The company number set
// here also chooses the layout of the answer.
void Centre::NewDemo(const httplib::Request& req, httplib::Response& res)
{
    if (!Ready(res)) return;
    int company = 0;
    std::string uuid, mobile;
    bool decoded = false;
    if (!req.body.empty() && req.body.front() == '{') {
        Json::Value v;
        company = 1;
        // The order matters: the members are looked up only once v is known to be an object, and
        // decrypted only once they are known to be strings.
        decoded = ParseJson(req.body, v) && v.isObject() && v["relateCustomerUuid"].isString() &&
            v["mobilePhone"].isString() && AesDecryptHex(m_appKey1, v["relateCustomerUuid"].asString(), uuid) &&
            AesDecryptHex(m_appKey1, v["mobilePhone"].asString(), mobile);
    } else {
        const auto f = ParseForm(req.body);
        // Tested first, so a form with both "login" and "mobileNo" counts as company 2.
        if (f.count("login")) {
            company = 2;
            decoded =
                AesDecryptHex(m_appKey2, Get(f, "uuid"), uuid) && AesDecryptHex(m_appKey2, Get(f, "mobile"), mobile);
        } else if (f.count("mobileNo")) {
            company = 8;
            decoded =
                AesDecryptHex(m_appKey1, Get(f, "uuid"), uuid) && AesDecryptHex(m_appKey1, Get(f, "mobileNo"), mobile);
        }
    }
    // Company 2 gets the account at the top level; the others, and a request of unknown form, get
    // the layout with data and context. Refusals are logged here, so callers need not do it.
    auto answer = [&](bool ok, const std::string& message, const std::string& name, const std::string& password) {
        Json::Value root(Json::objectValue);
        if (company == 2) {
            root["code"] = ok ? "OK" : "FAIL";
            root["error"] = message;
            if (ok) {
                root["account"]["customerNumber"] = name;
                root["account"]["password"] = password;
            }
        } else {
            root["code"] = ok ? "OK" : "FAIL";
            root["msg"] = message;
            root["data"]["code"] = ok ? "OK" : "FAIL";
            if (ok) {
                Json::Value& c = root["data"]["context"];
                // The same number twice: as text here and as an integer in the next field, since
                // NumberValue turns "51060001" into 51060001.
                c["RAVN5"] = name;
                c["customerNumber"] = NumberValue(name);
                c["password"] = password;
            }
        }
        if (!ok) DealerLog("account centre: new demo account refused: " + message);
        res.set_content(ToJson(root), "application/json");
    };
    if (company == 0 || !decoded) {
        res.status = 400;
        return answer(false, "the request is not one of the three forms", {}, {});
    }
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Both uuid and mobile number have to fit the same user. The country prefix is taken off
        // both sides, as either may come with or without it.
        const auto it = std::find_if(m_users.begin(), m_users.end(), [&](const PhoneUser& u) {
            return u.uuid == uuid && StripCountryPrefix(u.mobile) == StripCountryPrefix(mobile);
        });
        if (uuid.empty() || it == m_users.end()) return answer(false, "no phone user of that uuid and mobile", {}, {});
    }
    std::string name, password;
    if (!CreateDemoAccount(name, password)) return answer(false, "the demo account could not be created", {}, {});
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Searches again instead of keeping the iterator, since m_lock was let go while the
        // account was created. The first demo account is bound directly; later ones become
        // candidates.
        for (PhoneUser& u : m_users) {
            if (u.uuid != uuid) continue;
            if (u.demo.empty())
                u.demo = name;
            else
                u.demoCandidates.push_back(name);
        }
    }
    DealerLog("account centre: demo account " + name + " created (company " + std::to_string(company) + ")");
    answer(true, "success", name, password);
}

// Checks an account's password, opens a web session and names the linked phone user. Refusals
// carry code "fail" and keep HTTP status 200, except when the throttle puts the check off, which
// gives 429.
void Centre::LoginApi(const httplib::Request& req, httplib::Response& res)
{
    if (!Ready(res)) return;
    // One answer serves both askers: the web back-office login reads the
    // first line's success mark, token, session id and customer id; the
    // account switch reads the phone user the account is linked to.
    Json::Value root(Json::objectValue);
    auto fail = [&](const char* code, const char* message) {
        root["code"] = "fail";
        root["mobilePhone"] = "";
        Json::Value e(Json::objectValue);
        e["code"] = code;
        e["message"] = message;
        root["errors"].append(e);
        res.set_content(ToJson(root), "application/json");
    };
    if (Param(req, "apiUser") != m_apiUser) return fail("1001", "unknown api user");
    // A parameter that does not decrypt becomes an empty text and then an empty map, so one test
    // covers both a bad cipher and a malformed text.
    const auto p = ParseLoginParam(DecryptParam(m_key.get(), Param(req, "param")));
    if (p.empty() || !FreshTimestamp(Get(p, "timeStamp"))) return fail("1002", "bad parameter");
    const std::string account = Get(p, "userId");
    const AccountView view = View(account, Get(p, "password"), req, "web login", NameFrom::Asker);
    if (view.later) {
        res.status = 429;
        return fail("1004", "too many password checks; try again later");
    }
    if (!view.match) return fail("1003", "wrong account or password");
    root["code"] = "success";
    if (m_backOffice) {
        // Opened before the phone user is looked for, so an account without one still gets its
        // token and session id, together with error 1026 below.
        const WebBackOffice::Login login = m_backOffice->OpenSession(view.accountId, account);
        root["token"] = login.token;
        root["sid"] = login.sid;
        root["ravn5CustomerId"] = Json::UInt(login.customerId);
        root["expire"] = Json::Int64(login.expire);
        // The message centre keeps the session until this time (milliseconds).
        root["expireTime"] = Json::Int64(login.expire * 1000);
    }
    std::lock_guard<std::mutex> g(m_lock);
    for (const PhoneUser& u : m_users) {
        // Only bound accounts count as linked, not candidates. The first user with this account in
        // either slot is the answer.
        if (u.real != account && u.demo != account) continue;
        root["mobilePhone"] = u.mobile;
        // Empty when the user has only a demo account bound, whereas the demo number is left out
        // altogether if there is none.
        root["relatedCustomer"]["customerNumber"] = u.real;
        if (!u.demo.empty()) root["relatedCustomer"]["demoCustomerNumber"] = u.demo;
        res.set_content(ToJson(root), "application/json");
        return;
    }
    root["mobilePhone"] = "";
    Json::Value e(Json::objectValue);
    e["code"] = "1026";
    e["message"] = "the account is not linked to a phone user";
    root["errors"].append(e);
    res.set_content(ToJson(root), "application/json");
}

// Gives the addresses of the trade and quote servers for a login name that is a phone user's
// mobile number or an existing account. It asks for no password and does not call Ready, so it
// works without a private key.
void Centre::ServerList(const httplib::Request& req, httplib::Response& res)
{
    const std::string name = req.get_param_value("loginName");
    bool known = false;
    // A phone user logs in by the mobile number, which is then the login
    // name the list is asked for.
    if (!name.empty()) {
        std::lock_guard<std::mutex> g(m_lock);
        for (const PhoneUser& u : m_users)
            if (u.mobile == name) known = true;
    }
    // The gateway is asked only when no phone user has this name, which spares the trip through
    // onIo.
    if (!known && !name.empty() && m_links.gateway) {
        TradeGateway* g = m_links.gateway;
        m_links.onIo([&] {
            TradeAccount a;
            known = g->FindAccount(name, a);
        });
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (!known) {
        xml += "<Result Code=\"AMS_NOT_FOUND_USER\"/>\n";
    } else {
        const std::string host = XmlAttr("127.0.0.1");
        // The ports are asked from the links at each request, not kept from start-up.
        xml += "<Result Code=\"AMS_OK\">\n";
        xml +=
            "<Server Ip=\"" + host + "\" Port=\"" + std::to_string(m_links.tradePort()) + "\" Type=\"ZQGAMESVR\"/>\n";
        xml += "<Server Ip=\"" + host + "\" Port=\"" + std::to_string(m_links.quotePort()) + "\" Type=\"stocksvr\"/>\n";
        xml += "</Result>\n";
    }
    res.set_content(xml, "application/xml");
}

// POST with on=1 or on=0 sets or ends the stall; GET only reports. Both answer with the current
// state and counters.
void Centre::StallActivation(const httplib::Request& req, httplib::Response& res)
{
    Json::Value v(Json::objectValue);
    if (req.method == "POST") {
        const std::string on = req.get_param_value("on");
        if (on != "0" && on != "1") {
            res.status = 400;
            v["code"] = "fail";
            v["msg"] = "on is 0 or 1";
            return res.set_content(ToJson(v), "application/json");
        }
        {
            std::lock_guard<std::mutex> g(m_stallLock);
            // Changed under the lock the waiting requests test it with; otherwise one could check
            // the old value, miss the notification and sleep on until its timeout.
            m_stallActivation = on == "1";
        }
        // All held requests have to go on, not just one.
        m_stallChanged.notify_all();
        DealerLog(std::string("account centre: activation answers ") + (on == "1" ? "stalled" : "released"));
    }
    // Right after a release, held may still count requests that have been notified but have not
    // yet taken the lock again.
    std::lock_guard<std::mutex> g(m_stallLock);
    v["code"] = "success";
    v["stalled"] = m_stallActivation;
    v["held"] = m_heldActivations;
    v["answered"] = Json::UInt64(m_answeredActivations);
    res.set_content(ToJson(v), "application/json");
}

} // namespace

void AddAccountCentre(httplib::Server& http, const DealerConfig& cfg, AccountCentreLinks links)
{
    // The handlers share the centre: it lives as long as the server does.
    auto office = std::make_shared<WebBackOffice>(links.onIo, links.gateway);
    // The office is handed its own shared_ptr along with the server, and the message board and the
    // centre get the same one, so all three work on the same back office.
    office->AddRoutes(http, office);
    AddMessageBoard(http, office, links.onIo, links.gateway);
    // links is moved from here, so the lines above, which still read onIo and gateway, have to
    // stay before it.
    auto c = std::make_shared<Centre>(cfg, std::move(links));
    // Must be set before the routes below are added, as LoginApi reads it without a lock.
    c->m_backOffice = office;
    using Req = const httplib::Request&;
    using Res = httplib::Response&;
    http.Post("/account/center/invokeApi/invoke", [c](Req req, Res res) { c->Invoke(req, res); });
    http.Post("/account/web", [c](Req req, Res res) { c->NewDemo(req, res); });
    http.Get("/loginApi", [c](Req req, Res res) { c->LoginApi(req, res); });
    http.Post("/loginApi", [c](Req req, Res res) { c->LoginApi(req, res); });
    http.Get("/serverList", [c](Req req, Res res) { c->ServerList(req, res); });
    http.Post("/demo/stallActivation", [c](Req req, Res res) { c->StallActivation(req, res); });
    http.Get("/demo/stallActivation", [c](Req req, Res res) { c->StallActivation(req, res); });
}

// Decrypts a parameter outside the server. Here it is still percent-encoded, unlike in the
// handlers, so it is decoded first. A bad key or cipher gives an empty string.
std::string DecryptCentreParam(const std::string& pemPrivateKey, const std::string& param)
{
    Pkey key = ReadPrivateKey(pemPrivateKey);
    return DecryptParam(key.get(), httplib::detail::decode_url(param, true));
}

} // namespace dealer
