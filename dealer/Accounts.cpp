/*
 * Keeps the trading accounts in a vector and checks passwords against their salted hashes. Load
 * fills the list from JSON and Add appends to it; both refuse a name or account id already
 * present, so Find and FindById have at most one match. Password checks and HashHex share one
 * digest helper, which keeps configured hashes and login checks in step. The lookups return
 * pointers into the vector, so a pointer must not be kept across a later Load or Add. There is no
 * locking here; callers have to serialise changes with reads.
 */
#include "dealer/Accounts.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace dealer {

namespace {

// Feeds salt and then password into one digest with no separator, which equals hashing their
// concatenation. False means the digest library failed and out must not be used.
bool Sha256(const std::vector<uint8_t>& salt, const std::string& password, uint8_t out[32])
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx) return false;
    unsigned len = 0;
    // The chain stops at the first failing step but still reaches the free below, so the context
    // is released on either outcome.
    const bool ok = EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1 &&
        EVP_DigestUpdate(ctx, salt.data(), salt.size()) == 1 &&
        EVP_DigestUpdate(ctx, password.data(), password.size()) == 1 && EVP_DigestFinal_ex(ctx, out, &len) == 1 &&
        len == 32;
    EVP_MD_CTX_free(ctx);
    return ok;
}

} // namespace

// Takes two digits per byte, high half first: "4f" gives 4 << 4 | 15 = 79. Empty text succeeds
// with no bytes, so callers check the length themselves. After a bad digit, out holds the bytes
// decoded before it.
bool HexToBytes(const std::string& hex, std::vector<uint8_t>& out)
{
    out.clear();
    if (hex.size() % 2) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

std::string Accounts::HashHex(const std::vector<uint8_t>& salt, const std::string& password)
{
    uint8_t d[32];
    // An empty result means the digest failed; a real one has 64 characters.
    if (!Sha256(salt, password, d)) return {};
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : d) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Replaces the whole list and stops at the first bad entry. On false the old accounts are gone and
// the entries before the bad one remain.
bool Accounts::Load(const Json::Value& accounts, std::string& error)
{
    m_accounts.clear();
    if (!accounts.isArray()) {
        error = "\"accounts\" is not an array";
        return false;
    }
    for (Json::ArrayIndex i = 0; i < accounts.size(); ++i) {
        const Json::Value& a = accounts[i];
        const std::string where = "accounts[" + std::to_string(i) + "]";
        if (!a.isObject() || !a["name"].isString() || !a["salt"].isString() || !a["hash"].isString() ||
            !a["accountId"].isUInt() || !a["userId"].isUInt()) {
            error = where + ": needs name, salt, hash, userId and accountId";
            return false;
        }
        TradeAccount t;
        t.name = a["name"].asString();
        if (t.name.empty() || t.name.size() > 64) {
            error = where + ": bad name";
            return false;
        }
        if (!HexToBytes(a["salt"].asString(), t.salt) || t.salt.size() < 8 ||
            !HexToBytes(a["hash"].asString(), t.hash) || t.hash.size() != 32) {
            error = where + ": salt must be hex of 8 bytes or more and hash hex of 32 bytes";
            return false;
        }
        const Json::Value& g = a["group"];
        // Only a key that is present with the wrong type counts as wrong; a missing key passes and
        // takes its default below. This check has to come before the conversions, because
        // JsonCpp's as... calls can throw on a type they can't convert.
        const auto wrong = [&](const Json::Value& v, const char* key, bool (Json::Value::*is)() const) {
            return v.isMember(key) && !(v[key].*is)();
        };
        if (wrong(a, "balance", &Json::Value::isNumeric) || wrong(a, "enabled", &Json::Value::isBool) ||
            wrong(a, "readOnly", &Json::Value::isBool) ||
            (g.isObject() && (wrong(g, "id", &Json::Value::isUInt) || wrong(g, "name", &Json::Value::isString) ||
                              wrong(g, "currency", &Json::Value::isString) ||
                              wrong(g, "company", &Json::Value::isString) ||
                              (g.isMember("tradeNames") && g["tradeNames"] != "symbol" && g["tradeNames"] != "code")))) {
            error = where + ": balance must be a number, enabled and readOnly true or false, the group's id a "
                            "whole number, its name, currency and company texts and its tradeNames symbol or code";
            return false;
        }
        t.userId = a["userId"].asUInt();
        t.accountId = a["accountId"].asUInt();
        // An entry without a balance starts with 10000, not the 0 of a plain TradeAccount.
        t.balance = a.get("balance", 10000.0).asDouble();
        t.enabled = a.get("enabled", true).asBool();
        t.readOnly = a.get("readOnly", false).asBool();
        // Without a group object the defaults of TradeAccount stay in place.
        if (g.isObject()) {
            t.groupId = g.get("id", 1).asUInt();
            t.groupName = g.get("name", "DEMO").asString();
            t.currency = g.get("currency", "USD").asString();
            t.company = g.get("company", "RAVN5 Demo").asString();
            t.tradesByCode = g.get("tradeNames", "symbol").asString() == "code";
        }
        if (Find(t.name)) {
            error = where + ": duplicate name";
            return false;
        }
        // The gateway finds a logged-in account by its id: a second account
        // of the same id would trade on the first one's.
        if (FindById(t.accountId)) {
            error = where + ": duplicate accountId";
            return false;
        }
        m_accounts.push_back(std::move(t));
    }
    return true;
}

bool Accounts::Add(TradeAccount account)
{
    // Only uniqueness is checked here. The hash must already be 32 bytes long, since CheckPassword
    // compares that many without looking at its size.
    if (Find(account.name) || FindById(account.accountId)) return false;
    m_accounts.push_back(std::move(account));
    return true;
}

const TradeAccount* Accounts::Find(const std::string& name) const
{
    // Names match exactly, including case.
    for (const auto& a : m_accounts)
        if (a.name == name) return &a;
    return nullptr;
}

// The pointer isn't const, so the caller can change the stored account in place; the name and id
// must stay unique.
TradeAccount* Accounts::FindById(uint32_t accountId)
{
    for (auto& a : m_accounts)
        if (a.accountId == accountId) return &a;
    return nullptr;
}

bool Accounts::CheckPassword(const std::string& name, const std::string& password) const
{
    const TradeAccount* a = Find(name);
    uint8_t d[32];
    // An unknown name and a failed digest both give false. The enabled and readOnly flags play no
    // part here, so a caller has to test them separately.
    if (!a || !Sha256(a->salt, password, d)) return false;
    return CRYPTO_memcmp(d, a->hash.data(), 32) == 0;
}

} // namespace dealer
