// Products known to the dictionary, the classification store and the trade
// data, quotes built from plain numbers, and a host window for the grid.
#pragma once

#include "core/LangPublic.h"
#include "core/StringConv.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "platform/KDataInterface.h"
#include "platform/TextRes.h"
#include "quoteboard/GridManager.h"
#include "shell/MessageBoxes.h"
#include "support/TestSupport.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeLinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace boardtest {

// A four-letter code text as the code id the stores use.
inline DWORD Code(const char* text) { return CodeStringToInt(text); }

struct tagProductSpec
{
    const char* code; // four letters
    const char16_t* symbol;
    const char16_t* name;
    DWORD key; // classification; byte 2 the market kind
    int digits;
    int pipsRatio = 10;
};

// The three classification bytes of a key into a record's class field.
template <class Bytes>
void SetClassBytes(Bytes& cls, DWORD key)
{
    cls[0] = BYTE(key & 0xFF);
    cls[1] = BYTE((key >> 8) & 0xFF);
    cls[2] = BYTE((key >> 16) & 0xFF);
}

// The product's dictionary record, every permission granted.
inline tagDictRecord DictRecord(const tagProductSpec& p)
{
    tagDictRecord r{};
    r.nCodeId = Code(p.code);
    SetClassBytes(r.cls, p.key);
    r.nDigits = p.digits;
    r.nPipRatio = uint16_t(p.pipsRatio);
    std::memcpy(r.szSymbol, p.symbol, std::char_traits<char16_t>::length(p.symbol) * 2);
    std::memcpy(r.szNameGB, p.name, std::char_traits<char16_t>::length(p.name) * 2);
    std::memcpy(r.szNameEn, p.symbol, std::char_traits<char16_t>::length(p.symbol) * 2);
    r.nPermission = ~0ull;
    return r;
}

// Files the product in the dictionary, its classification and the trade data.
inline void AddProduct(const tagProductSpec& p)
{
    CData* data = CData::GetInstance();
    data->m_dict.SaveDictItem(Code(p.code), DictRecord(p));
    data->m_fenLei.SaveOneStock(p.key, p.symbol, Code(p.code));

    auto sym = std::make_shared<RAVN5_DATA_SYMBOL>();
    sym->Name = p.symbol;
    sym->Source = CString(std::string(p.code));
    sym->DipName = p.name;
    sym->Enable = 1;
    sym->Digits = BYTE(p.digits);
    sym->PipsRatio = BYTE(p.pipsRatio);
    sym->MinVolume = 0.01;
    sym->MaxVolume = 50;
    sym->VolumeStep = 0.01;
    sym->uTradeState = 1;
    sym->BuyRate = -1.5;
    sym->SellRate = 0.25;
    auto product = std::make_shared<tagTradeProduct>();
    product->strTradeName = CStringToAnsi(sym->Name);
    product->strSourceName = p.code;
    product->strDisplayName = p.name;
    product->pSymbol = sym;
    product->dDefaultLots = 0.5;
    CTradeData::GetInstance()->MapProduct(product);
}

// A filled quote record of a product.
inline tagQuote Quote(const tagProductSpec& p, float preClose, float price, float buy, float sell, int position = 1)
{
    tagQuote q;
    InitMarketRecord(q);
    q.nCodeId = Code(p.code);
    q.strSymbol = p.symbol;
    q.strName = p.name;
    SetClassBytes(q.cls, p.key);
    q.nFilled = 1;
    q.nPosition = position;
    q.SetF(1, preClose);
    q.SetF(2, preClose);
    q.SetF(3, std::max(price, preClose));
    q.SetF(4, std::min(price, preClose));
    q.SetF(5, price);
    q.SetF(9, price - preClose);
    q.SetF(10, buy);
    q.SetF(11, sell);
    q.SetU(14, 1700000000u);
    q.SetF(17, (price - preClose) / preClose);
    q.SetF(18, 0.01f);
    for (int s : {6, 7, 8, 12, 13, 19, 20, 21, 22, 23, 24}) q.SetF(s, 0);
    return q;
}

// A quote server record of a product (low and high span the price and the
// previous close); valid sets the record's validity word.
inline tagKQuoteRecord KRecord(const tagProductSpec& p, float preClose, float price, float buy, float sell,
                               bool valid = false)
{
    tagKQuoteRecord r{};
    r.fPreClose = preClose;
    r.fOpen = preClose;
    r.fHigh = std::max(price, preClose);
    r.fLow = std::min(price, preClose);
    r.fPrice = price;
    r.fBuy = buy;
    r.fSell = sell;
    r.nTime = 1700000000u;
    r.nValue56 = valid ? 1u : 0u;
    SetClassBytes(r.cls, p.key);
    r.nCodeId = Code(p.code);
    return r;
}

// A page of quote server records of a classification, as the quote library
// hands it over.
inline void FeedPage(DWORD key, const std::vector<tagKQuoteRecord>& rows)
{
    tagKMarketPageHead head{key, 0, 1, 0, uint16_t(rows.size())};
    CData::GetInstance()->m_marketData.OnMarketPage(head, rows.data(), false);
}

// The trade side's products for the dictionary's products of a classification
// (what the trade login brings in the program).
inline void MapTradeProducts(DWORD key)
{
    CData* data = CData::GetInstance();
    std::vector<DWORD> codes;
    data->m_fenLei.GetCodes(key, codes);
    for (DWORD code : codes) {
        tagDictItem item;
        if (!data->m_dict.GetItem(code, item)) continue;
        auto sym = std::make_shared<RAVN5_DATA_SYMBOL>();
        sym->Name = item.strSymbol;
        sym->Source = CString(CodeIntToString(code));
        sym->DipName = item.strName;
        sym->Enable = 1;
        sym->Digits = BYTE(item.nDigits);
        sym->PipsRatio = 10;
        sym->MinVolume = 0.01;
        sym->MaxVolume = 10;
        sym->uTradeState = 1;
        auto product = std::make_shared<tagTradeProduct>();
        product->strTradeName = item.strSymbol.ToUtf8();
        product->strSourceName = CodeIntToString(code);
        product->strDisplayName = item.strName;
        product->pSymbol = sym;
        CTradeData::GetInstance()->MapProduct(product);
    }
}

// The shown name of the default favourites block.
inline CString FavouritesBlock() { return CTextRes::GetInstance()->LoadStringW(60066); }

// The default favourites block holds exactly these products, in this order.
inline void Favour(std::initializer_list<const tagProductSpec*> products)
{
    CZiXuan& z = CData::GetInstance()->m_ziXuan;
    z.ClearBlock(FavouritesBlock());
    for (const tagProductSpec* p : products) z.AddCode(FavouritesBlock(), int32_t(Code(p->code)));
}

// The codes the rows below a list grid's heading row carry (column 0's item data).
inline std::vector<DWORD> RowCodes(const CGridCtrl& grid)
{
    std::vector<DWORD> out;
    for (int r = 1; r < grid.GetRowCount(); ++r) out.push_back(DWORD(grid.GetItemData(r, 0)));
    return out;
}

// The texts of the message boxes a test ran; RecordBoxes answers every box
// with its first button and keeps its text here.
inline std::vector<CString> g_boardBoxes;
inline int BoardRecordBox(const CString& text, UINT)
{
    g_boardBoxes.push_back(text);
    return 1;
}
// Installs the recording answer with no texts yet; the fixture's tear-down
// removes it again.
inline void RecordBoxes()
{
    SetMessageBoxAnswerHook(&BoardRecordBox);
    g_boardBoxes.clear();
}

// The language tables in use while a test runs (the texts are compared).
struct tagBoardLang
{
    tagBoardLang()
    {
        CLangPublic::GetInstance()->SetLanguage(2);
        CLangPublic::GetInstance()->SetLanguage(0);
    }
    ~tagBoardLang() { CLangPublic::GetInstance()->Release(); }
};

// The program folder, the links and empty stores for one test.
class BoardEnv
{
public:
    BoardEnv()
    {
        InstallTradeSessionLinks();
        CData::DestroyInstance();
        CTradeData::DestroyInstance();
        CData::GetInstance()->m_ziXuan.Init();
    }
    ~BoardEnv()
    {
        CData::DestroyInstance();
        CTradeData::DestroyInstance();
    }

private:
    testsupport::TempAppFolder m_app;
};

// A visible top-level window holding the grid model.
class GridHost : public CWnd
{
public:
    explicit GridHost(int width = 900, int height = 600)
    {
        CreateWnd(nullptr, CRect(0, 0, width, height), u"board", true);
    }
    ~GridHost() override { DestroyWindow(); }
};

} // namespace boardtest
