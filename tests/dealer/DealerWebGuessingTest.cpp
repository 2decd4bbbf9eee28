// Password guessing through the web port's login (GET /loginApi), as anyone
// with the client can do it: the parameter encrypted with the public key the
// client ships, the API user of its ini. The web port checks passwords under
// the trade port's throttle: a guesser gets the same few checks, the answers
// past them are refusals, and every failure is in the dealer's log (account
// and address, never the password). The account centre's binding answers
// for a missing phone user before it checks a password, and its phone query
// is a wrong guess only when it opens none of the user's accounts. The
// figures are printed ("figure: ...") so that a run against another dealer
// binary (RAVN5_DEALER) compares.
#include "DealerAttack.h"
#include "support/DealerLogin.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

using namespace dealerattack;
using namespace testsupport;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kApiUser = "ravn5client"; // [PhoneAccount] LoginName of the shipped zqclt.ini

std::string Base64(const std::string& bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

std::string PercentEncode(const std::string& s)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string NowMs()
{
    return std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

// An account-centre parameter as the client builds it: the text in pieces
// that fit a 1024-bit RSA block with PKCS#1 padding, each encrypted with the
// shipped public key, then Base64 and percent-encoded.
std::string Encrypted(const std::string& text)
{
    const char* runtime = std::getenv("RAVN5_RUNTIME");
    const std::string pem = ReadFile(std::string(runtime ? runtime : "") + "/config/rsa_public.pem");
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                            EVP_PKEY_free);
    if (!key) return {};
    std::string cipher;
    for (size_t pos = 0; pos < text.size(); pos += 100) {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                        EVP_PKEY_CTX_free);
        const std::string piece = text.substr(pos, 100);
        unsigned char block[512];
        size_t len = sizeof block;
        if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
            EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
            EVP_PKEY_encrypt(ctx.get(), block, &len, reinterpret_cast<const unsigned char*>(piece.data()),
                             piece.size()) <= 0)
            return {};
        cipher.append(reinterpret_cast<const char*>(block), len);
    }
    return PercentEncode(Base64(cipher));
}

enum class Answer
{
    In,
    Wrong,
    Refused,
    Other,
};

// One web login on a connection of its own from `source`.
Answer WebLogin(const DealerProcess& dealer, const std::string& source, const std::string& account,
                const std::string& password, std::string* body = nullptr)
{
    LoopbackClient c;
    c.SetSourceAddress(source);
    if (!c.Connect(dealer.WebPort())) return Answer::Other;
    const std::string text = "userId=" + account + "&password=" + password +
        "&lang=zh_CN&userType=DEMO&companyId=1&platTypeKey=kitu&timeStamp=" + NowMs();
    c.Send("GET /loginApi?apiUser=" + std::string(kApiUser) + "&param=" + Encrypted(text) +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    const std::string answer = c.ReceiveAll();
    if (body) *body = answer;
    if (answer.find("\"code\":\"1003\"") != std::string::npos) return Answer::Wrong;
    if (answer.rfind("HTTP/1.1 429", 0) == 0 && answer.find("\"code\":\"1004\"") != std::string::npos)
        return Answer::Refused;
    if (answer.find("\"code\":\"success\"") != std::string::npos) return Answer::In;
    return Answer::Other;
}

// One account-centre service (the parameter's "_url") asked from 127.0.0.1:
// the whole answer.
std::string Invoke(const DealerProcess& dealer, const std::string& fields)
{
    const std::string body =
        "loginName=" + std::string(kApiUser) + "&param=" + Encrypted(fields + "&_timestamp=" + NowMs());
    LoopbackClient c;
    if (!c.Connect(dealer.WebPort())) return {};
    c.Send("POST /account/center/invokeApi/invoke HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body);
    return c.ReceiveAll();
}

// The shipped dealer's configuration with the phone user added (the only
// phone user when `alone`), written into the folder: its path, "" when the
// shipped one cannot be read.
std::string ConfigWithPhoneUser(TempDir& dir, const Json::Value& user, bool alone)
{
    const char* bin = std::getenv("RAVN5_DEALER");
    const std::filesystem::path configDir = std::filesystem::path(bin ? bin : "").parent_path() / "config";
    Json::Value cfg;
    std::string errors;
    std::istringstream in(ReadFile((configDir / "dealer.json").string()));
    if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &cfg, &errors)) return {};
    cfg["accountCentre"]["privateKeyFile"] = (configDir / "rsa_private.pem").string();
    if (alone) cfg["accountCentre"]["phoneUsers"] = Json::Value(Json::arrayValue);
    cfg["accountCentre"]["phoneUsers"].append(user);
    WriteFile(dir.file("dealer.json"), Json::writeString(Json::StreamWriterBuilder(), cfg));
    return dir.file("dealer.json");
}

} // namespace

TEST(DealerWebGuessing, GuessesOnTheWebLoginAreThrottledRefusedAndLogged)
{
    DealerProcess dealer(1);
    ASSERT_TRUE(dealer.Ready());
    constexpr const char* kGuesser = "127.0.0.3";
    std::atomic<int> wrong{0}, refused{0}, other{0};
    GuesserThreads guessers;
    const auto start = Clock::now();
    for (int i = 0; i < 8; ++i)
        guessers.threads.emplace_back([&, i] {
            for (unsigned n = 0; !guessers.stop; ++n) {
                switch (WebLogin(dealer, kGuesser, "demo01", "guess" + std::to_string(i) + "-" + std::to_string(n))) {
                case Answer::Wrong: ++wrong; break;
                case Answer::Refused: ++refused; break;
                default: ++other; break; // a right guess cannot happen
                }
            }
        });
    // Seven quick checks (100 ms to 3.2 s), then one each 5 s: three at the
    // cap after them.
    ASSERT_TRUE(WaitUntil([&] { return wrong >= 10 || other > 0 || !dealer.Running(); }, kEventWaitMs))
        << dealer.Stderr().substr(0, 4000);
    guessers.StopAndJoin();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const int checked = wrong;
    char rate[64];
    std::snprintf(rate, sizeof rate, "%.2f checked, %.0f refused", checked / seconds, refused / seconds);
    Figure("8 web login guessers from one address: " + std::to_string(checked) + " wrong-password answers and " +
           std::to_string(refused) + " refusals in " + std::to_string(int(seconds)) + " s (" + rate + " a second)");

    EXPECT_EQ(other, 0) << dealer.Stderr().substr(0, 4000);
    EXPECT_LE(checked, 8 + int(seconds / 5.0) + 1);
    EXPECT_GT(refused, 0);
    // Each failure is logged with the account and the address, and no
    // password reaches the log.
    EXPECT_TRUE(dealer.WaitStderr("web login: wrong account or password: \"demo01\" from 127.0.0.3", kEventWaitMs,
                                  size_t(checked)));
    EXPECT_EQ(dealer.Stderr().find("guess"), std::string::npos);

    // The owner, from another address, gets in at the account's next slot:
    // the guessing held nothing back beyond the cap.
    std::string body;
    const auto asked = Clock::now();
    EXPECT_EQ(WebLogin(dealer, "127.0.0.1", "demo01", "Demo#2024", &body), Answer::In) << body;
    EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(12000));
    EXPECT_NE(body.find("\"token\""), std::string::npos) << body;
}

// A binding names an account and its password for the signed-in phone
// user: without one there is nothing to bind, and the answer says so before
// any password is checked, so it tells a guesser nothing.
TEST(DealerWebGuessing, BindingWithoutASignedInUserChecksNoPassword)
{
    DealerProcess dealer(1);
    ASSERT_TRUE(dealer.Ready());
    for (const char* password : {"wrong", "Demo#2024"}) {
        const std::string answer =
            Invoke(dealer,
                   "_url=%2Frelated_account%2FbindCustomer&customerNumber=demo01&password=" + std::string(password) +
                       "&tradeEnvironment=REAL");
        EXPECT_NE(answer.find("\"code\":\"RA0002\""), std::string::npos) << password << "\n" << answer;
    }
    EXPECT_EQ(dealer.Stderr().find("wrong account or password"), std::string::npos) << dealer.Stderr();
}

// A phone query tries one password on all the phone user's accounts: it has
// guessed wrong only when it opens none of them, and then it counts (and is
// logged) for each.
TEST(DealerWebGuessing, APhoneQueryIsAWrongGuessOnlyWhenItOpensNoneOfTheUsersAccounts)
{
    Json::Value user(Json::objectValue);
    user["mobilePhone"] = "13800000009";
    user["real"] = "demo01"; // Demo#2024
    user["demoCandidates"].append("demo02"); // Demo#2025
    TempDir dir;
    const std::string config = ConfigWithPhoneUser(dir, user, true);
    ASSERT_FALSE(config.empty());
    DealerProcess dealer(1, {"--config", config});
    ASSERT_TRUE(dealer.Ready()) << dealer.Stderr();

    const std::string query =
        "_url=%2Frelated_account%2FgetCustomerByMobileNoAndPassword&mobileNo=13800000009&password=";
    const std::string opened = Invoke(dealer, query + "Demo#2024");
    EXPECT_NE(opened.find("\"matchPassword\":true"), std::string::npos) << opened;
    // A service that does not exist leaves a mark in the log between the
    // two queries.
    Invoke(dealer, "_url=%2Fnone");
    const std::string none = Invoke(dealer, query + "nope");
    EXPECT_EQ(none.find("\"matchPassword\":true"), std::string::npos) << none;
    EXPECT_NE(none.find("\"matchPassword\":false"), std::string::npos) << none;
    for (const char* account : {"demo01", "demo02"})
        EXPECT_TRUE(dealer.WaitStderr(std::string("phone query: wrong account or password: \"") + account +
                                      "\" from 127.0.0.1"));
    const std::string log = dealer.Stderr();
    EXPECT_LT(log.find("invoke refused: unknown service"), log.find("wrong account or password"))
        << "the query that opened demo01 counted demo02's wrong password\n"
        << log;
}

// The answer's one match flag speaks for both bound accounts: it is set only
// when the query's password opens each of them (the client logs in with that
// password to the one it switches to).
TEST(DealerWebGuessing, APhoneQueryMatchesOnlyWhenThePasswordOpensEveryBoundAccount)
{
    Json::Value user(Json::objectValue);
    user["mobilePhone"] = "13800000011";
    user["real"] = "demo01"; // Demo#2024
    user["demo"] = "demo02"; // Demo#2025
    TempDir dir;
    const std::string config = ConfigWithPhoneUser(dir, user, false);
    ASSERT_FALSE(config.empty());
    DealerProcess dealer(1, {"--config", config});
    ASSERT_TRUE(dealer.Ready()) << dealer.Stderr();

    const struct
    {
        const char* mobile;
        const char* password;
        bool match;
    } cases[] = {
        {"13800000011", "Demo#2024", false}, // opens the real account only
        {"13800000011", "Demo#2025", false}, // the demo account only
        {"13700137000", "Demo#2027", true}, // the shipped user whose two accounts share it
        {"13800138000", "Demo#2024", true}, // a demo account alone
    };
    for (const auto& c : cases) {
        const std::string answer = Invoke(dealer,
                                          std::string("_url=%2Frelated_account%2FgetCustomerByMobileNoAndPassword") +
                                              "&mobileNo=" + c.mobile + "&password=" + c.password);
        EXPECT_NE(answer.find(c.match ? "\"matchPassword\":true" : "\"matchPassword\":false"), std::string::npos)
            << c.mobile << " " << c.password << "\n"
            << answer;
    }
}
