/*
 * Translates between numeric quote code ids and trade symbol names. A mode worked out from the
 * account group's name decides how: in mode 1 the bytes of the id are the name itself, in the
 * other modes the trade environment's dictionary is asked. The mode and the group-received flag
 * live in the shared trade side state. Until that flag is set, name to id refuses, while id to
 * name uses the dictionary.
 */
#include "tradesession/ProductGroup.h"
#include "tradesession/TradeSideState.h"

#include "core/StringConv.h"
#include "marketdata/Data.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeEnvironment.h"

namespace {
// These expand to fields reached through TradeSideState(), so assigning to them changes that state
// and not a variable of this file.
#define g_nProductGroupMode (TradeSideState().nProductGroupMode)
#define g_bGroupReceived (TradeSideState().bGroupReceived)

bool Contains(const CString& s, const char16_t* part) { return s.Find(part) >= 0; }
} // namespace

int GetProductGroupMode() { return g_nProductGroupMode; }
bool IsGroupReceived() { return g_bGroupReceived; }
void SetGroupReceived(bool received) { g_bGroupReceived = received; }

bool ComputeProductGroupMode()
{
    g_nProductGroupMode = 0;
    const CString& name = CTradeData::GetInstance()->GetGroup().Name;
    const bool pm = Contains(name, u"pm") || Contains(name, u"PM");
    const bool fx = Contains(name, u"fx") || Contains(name, u"FX");
    // Tested first because "QVPM" also contains "PM" and would otherwise give 1. A name with both
    // pm and fx, such as "PMFX", stays 0, and so does a mixed-case "Pm".
    if (Contains(name, u"qvpm") || Contains(name, u"QVPM"))
        g_nProductGroupMode = 3;
    else if (pm && !fx)
        g_nProductGroupMode = 1;
    else if (fx && !pm)
        g_nProductGroupMode = 2;
    return g_nProductGroupMode != 0;
}

bool HasCompanyPermission(uint64_t permissionMask)
{
    // The configured value is a 32-bit int, sign-extended to 64 bits.
    const uint64_t mode = static_cast<uint64_t>(static_cast<int64_t>(GetTradeEnvironment()->GetCompanyMode()));
    // One shared bit is enough, and a mask of 0 is refused for any mode. A mode of -1 extends to
    // 64 set bits and so passes every other mask.
    return (mode & permissionMask) != 0;
}

bool GetTradeSymbolByQuoteId(DWORD quoteId, std::string& tradeName)
{
    if (g_bGroupReceived && g_nProductGroupMode == 1) {
        tradeName = TradeCodeIntToString(quoteId);
        return true;
    }
    tagTradeDictInfo entry;
    if (!GetTradeEnvironment()->GetDictItem(quoteId, entry)) return false;
    // The name is filled before the permission is tested, so a false result can still come with a
    // valid name.
    tradeName = CStringToAnsi(entry.strSymbolName);
    return HasCompanyPermission(entry.nPermission);
}

bool GetQuoteIdByTradeSymbol(const std::string& tradeName, DWORD& quoteId)
{
    if (!g_bGroupReceived) return false;
    if (g_nProductGroupMode == 1) {
        quoteId = TradeCodeStringToInt(tradeName);
        return true;
    }
    tagTradeDictInfo entry;
    if (!GetTradeEnvironment()->FindDictItemByName(AnsiToCString(tradeName), entry)) return false;
    quoteId = entry.nCodeId;
    return true;
}

bool IsQuoteDictionaryLoaded() { return GetTradeEnvironment()->IsDictLoaded(); }

std::string TradeCodeIntToString(DWORD code)
{
    std::string s;
    // The lowest byte is the first character and a zero byte ends the text: 0x00554158 gives 0x58,
    // 0x41, 0x55, which is "XAU".
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
        if (c == 0) break;
        s.push_back(c);
    }
    return s;
}

DWORD TradeCodeStringToInt(const std::string& text)
{
    DWORD code = 0;
    // Characters after the third are ignored, and an empty text gives 0. The cast to unsigned char
    // keeps a byte above 0x7F from sign-extending into the higher bytes.
    for (size_t i = 0; i < text.size() && i < 3; ++i)
        code |= static_cast<DWORD>(static_cast<unsigned char>(text[i])) << (8 * i);
    return code;
}

bool GetQuoteOfTradeSymbol(const std::string& tradeName, tagQuote& quote)
{
    DWORD code = 0;
    // An id of 0 counts as no id, which is what an empty name gives in mode 1.
    if (!GetQuoteIdByTradeSymbol(tradeName, code) || !code) return false;
    return CData::GetInstance()->m_marketData.GetOneMarket(code, quote, nullptr, false);
}
