// Product search by code, pinyin initials and name, on the code page 936
// (GBK) form of the texts; at most 50 results.
#pragma once

#include "win/CString.h"
#include "win/WinTypes.h"

#include <set>
#include <string>
#include <vector>

struct tagDictItem;

constexpr size_t kMaxSearchResults = 50;

// The letters of an initial class (index 0..128); empty for a bad index.
const char* GetInitialClassText(int cls);
// Class of a GBK double-byte character (lead * 256 + trail); -1 when it has none.
int GetDoubleByteClass(unsigned g);
// Class of a single-byte character.
int GetSingleByteClass(unsigned char c);

// 0 invalid, 1 digits, 2 letters/blanks/asterisks, 3 hanzi.
int NormalizeSearchKey(const std::string& key936, std::string& out, bool& blankFlag);
void SearchByCode(const std::vector<const tagDictItem*>& entries, const std::string& key, std::set<DWORD>& results);
void SearchByName(const std::vector<const tagDictItem*>& entries, const CString& key, std::set<DWORD>& results);
void SearchByPinyin(const std::vector<const tagDictItem*>& entries, const std::string& key, bool blankFlag,
                    std::set<DWORD>& results);
void SearchProducts(const std::vector<const tagDictItem*>& entries, const CString& key, std::set<DWORD>& results);
CString GetPinyinInitials(const CString& text);
