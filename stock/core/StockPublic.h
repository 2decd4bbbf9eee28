// The quote board's column tables: for every kind of product list a table from
// column code to its title in the current language and a default column set
// of (column code, width in pixels) pairs. A list is named by its
// classification key, whose top byte (bits 16..23) is the kind.
//
// GUI thread only; no lock of its own.
#pragma once

#include "win/CString.h"
#include "core/SettingsBlobs.h" // ColumnPairList

#include <cstdint>
#include <map>

// Column code -> title, in ascending code order.
using ColumnTitleMap = std::map<int, CString>;

class CStockPublic
{
public:
    // Get-or-create; a new instance is empty until Init.
    static CStockPublic* GetInstance();
    // Deletes the singleton with all its tables and sets.
    static void Clear();
    virtual ~CStockPublic();

    // Fills the title tables, then every column set with its defaults, and
    // lets the configuration save and restore the column sets through it.
    void Init();
    // Empties and refills the nine title tables in the current language.
    void InitNameCodeMaps();

    const ColumnTitleMap& GetTitleMap(uint32_t key) const;
    CString GetColumnTitle(int code, uint32_t key) const;
    // The highest code whose title in the full table equals the text; -1 none.
    int GetCodeByName(const CString& text) const;
    // Replaces the set for the key by a copy of the list.
    void StoreColumnSet(uint32_t key, const ColumnPairList& list);
    // Width of the first pair with that code in the set for the key.
    void SetColumnWidth(int code, int width, uint32_t key);
    // The set that StoreColumnSet replaces for that key.
    const ColumnPairList& GetColumnSet(uint32_t key) const;
    // The set whose widths SetColumnWidth changes; it differs from
    // GetColumnSet only for kind 3, whose own set takes widths only.
    const ColumnPairList& GetWidthColumnSet(uint32_t key) const;

    // What the quote board reads and edits in place: the full title table and
    // its working set (the set of the other market classifications).
    const ColumnTitleMap& GetFullTitleMap() const { return m_mapFull; }
    ColumnPairList& GetWorkingColumnSet() { return m_setKind8Other; }

    CStockPublic(const CStockPublic&) = delete;
    CStockPublic& operator=(const CStockPublic&) = delete;

private:
    CStockPublic() = default;
    template <class Self>
    static auto& SetFor(Self& self, uint32_t key, bool forStore);

    ColumnTitleMap m_mapFull;
    ColumnTitleMap m_mapKind4; // kind 4 and 0x080301
    ColumnTitleMap m_mapKind8Other; // other keys of kind 8
    ColumnTitleMap m_map080303;
    ColumnTitleMap m_map080304;
    ColumnTitleMap m_mapKind1;
    ColumnTitleMap m_mapKind2;
    ColumnTitleMap m_mapKind3;
    ColumnTitleMap m_mapOther;

    ColumnPairList m_setKind4;
    ColumnPairList m_setKind8Other;
    ColumnPairList m_set080303;
    ColumnPairList m_set080304;
    ColumnPairList m_setKind1;
    ColumnPairList m_setKind2;
    ColumnPairList m_setKind3;
    ColumnPairList m_setOther;
};

// Default width of a column code: 110 for 8; 65 for 2, 3, 10, 11, 14, 15, 16;
// 45 for 21; 140 for 5; 0 otherwise.
int GetDefaultColumnWidth(int code);
int SumDefaultColumnWidths(const ColumnPairList& set);
// Spreads a total width over the set; true when it changed the widths. No
// column is fitted narrower than its default width, or 65 pixels for a
// column without one, and a column stored at 0 pixels gets that width back.
bool FitColumnWidths(ColumnPairList& set, int total);
