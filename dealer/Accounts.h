// The demo dealer's trading accounts, read from the configuration's
// "accounts" array. Passwords are kept only as salted SHA-256 hashes
// (hex of SHA-256(salt bytes || UTF-8 password)); a login is checked by
// hashing the offered password with the account's salt and comparing in
// constant time.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dealer {

struct TradeAccount
{
    std::string name;
    std::vector<uint8_t> salt;
    std::vector<uint8_t> hash; // 32 bytes
    uint32_t userId = 0;
    uint32_t accountId = 0;
    double balance = 0;
    bool enabled = true;
    bool readOnly = false; // a guest account: it may log in and watch, not trade
    uint32_t groupId = 1;
    std::string groupName = "DEMO";
    // The group trades under the products' quote codes ("101") instead of
    // their symbols ("XAUUSD"), as a precious-metals group of the client
    // names them; the books keep the symbols.
    bool tradesByCode = false;
    std::string currency = "USD";
    std::string company = "RAVN5 Demo";
};

class Accounts
{
public:
    // False with a reason for an entry that lacks a field, has a bad hash, or
    // repeats an earlier entry's name or account id.
    bool Load(const Json::Value& accounts, std::string& error);
    // Adds one account; false when its name or account id is taken.
    bool Add(TradeAccount account);
    const TradeAccount* Find(const std::string& name) const;
    TradeAccount* FindById(uint32_t accountId);
    const std::vector<TradeAccount>& All() const { return m_accounts; }

    // True when the account exists and the password hashes to its hash.
    bool CheckPassword(const std::string& name, const std::string& password) const;

    // SHA-256(salt || password) as lower-case hex (used to make config entries).
    static std::string HashHex(const std::vector<uint8_t>& salt, const std::string& password);

private:
    std::vector<TradeAccount> m_accounts;
};

bool HexToBytes(const std::string& hex, std::vector<uint8_t>& out);

} // namespace dealer
