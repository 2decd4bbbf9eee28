// Dictionary store: every product's classification, digits, names in three
// languages and permission mask, as the quote library sends them; also the
// past dictionary, the options index and the spread information.
#pragma once

#include "core/DataBase.h"
#include "core/SyncObject.h"
#include "platform/KDataInterface.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct tagDictItem
{
    DWORD nCodeId = 0;
    BYTE cls[3] = {0, 0, 0};
    BYTE zero = 0;
    int32_t nDigits = 0;
    WORD nPipRatio = 0;
    BYTE reserved = 0;
    BYTE attr[2] = {0, 0};
    CString strSymbol;
    CString strName; // display name in the current language
    CString strNameGB;
    CString strNameBig5;
    CString strNameEn;
    uint64_t nPermission = 0;

    DWORD ClassKey() const { return DWORD(cls[0]) | DWORD(cls[1]) << 8 | DWORD(cls[2]) << 16; }
};

using tagDictRecord = tagKDictRecord;

// The pinyin initials of a text (GetPinyinInitials).
void AssignPinyinInitials(const CString& text, CString& out);

// "_wtoi": leading blanks, a sign and decimal digits; 0 when none.
int WToI(const CString& text);
// The year of a contract from the last digit of its symbol: the year ending in
// that digit that lies within three years before and six after the reference
// year (a plain "digit + 2010" would put every contract into the 2010s).
int ResolveContractYear(int digit, int referenceYear);
// "ABCDEFGHIJKL" call months 1..12, "MNOPQRSTUVWX" put months; else 0, put.
int GetOptionMonth(char16_t letter, bool& isCall);

class CDict : public CDataBase
{
public:
    CDict();
    ~CDict() override;

    bool Init() override { return true; }
    void Clear() override;

    void SaveDict(const tagKDictBatch* batch);
    void SavePastDict(const tagKDictBatch* batch);
    void SaveSpreadInfo(const void* record);
    void SaveDictItem(DWORD codeId, const tagDictRecord& rec);
    void SavePastItem(DWORD codeId, const tagDictRecord& rec);

    bool IsCodeKnown(DWORD codeId);
    // Known, with the product's kind (the third byte of its classification):
    // what a stored quote asks of the dictionary, in one look-up.
    bool GetKind(DWORD codeId, BYTE& kind);
    bool GetItem(DWORD codeId, tagDictItem& out);
    // The numbers of the item (code, class, digits, pip ratio, attributes,
    // permission) without its texts, which stay as they were: for the paths
    // that run on every quote.
    bool GetItemNumbers(DWORD codeId, tagDictItem& out);
    bool GetPastItem(DWORD codeId, tagDictItem& out);
    bool FindItemByName(const CString& text, tagDictItem& out);
    bool SearchByPinyin(const CString& typed, std::map<int, std::unique_ptr<tagDictItem>>& out);
    void ApplyLanguage(int language);
    DWORD GetFirstQueryCode();
    DWORD GetSecondQueryCode();
    DWORD GetTradableCodeAt(int& position, DWORD code);
    bool GetOption(const CString& root, int yearMonth, int strike, DWORD& call, DWORD& put);
    size_t GetSpreadCount(int list);

    // Copies of every entry in code order, and the codes.
    std::vector<tagDictItem> GetAllItems();
    std::vector<DWORD> GetCodes();
    int GetGeneration() const { return m_nGeneration; }

    // The steps that follow a stored batch and need the GUI thread (trade
    // facts, the initial quote requests, the subscription of the account's
    // currency); SaveDict hands them over by a posted message.
    void AfterDictStored(int generation);

    // Reference year for the contract names; 0 uses the quote-server clock.
    static void SetContractReferenceYear(int year) { s_nReferenceYear = year; }

private:
    void ApplyLanguageLocked(int language);
    int ReferenceYear() const;

    std::map<DWORD, std::unique_ptr<tagDictItem>> m_dict;
    std::map<DWORD, std::unique_ptr<tagDictItem>> m_pastDict;
    std::map<std::u16string, std::map<int, std::map<int, std::pair<DWORD, DWORD>>>> m_options;
    CMyCriticalSection m_lock;
    std::vector<std::unique_ptr<std::array<BYTE, 12>>> m_spread[4];
    std::vector<WORD> m_spreadGroups;
    int m_nGeneration = 0;
    static int s_nReferenceYear;
};
