/*
 * Turns a typed key into a set of product ids. SearchProducts converts the key to code page 936
 * and lets NormalizeSearchKey sort it into a kind, which decides which passes run. The passes add
 * to one result set, so the earlier ones have first call on the limited room. For the pinyin pass,
 * characters of names become class numbers, and each class stands for the letters that a key
 * character may use to hit it. GetPinyinInitials uses the same classes to write a text as its
 * first letters.
 */
#include "marketdata/PinyinSearch.h"

#include "marketdata/Dict.h"
#include "core/LangPublic.h"
#include "core/StringConv.h"

#include <cctype>

#include "marketdata/PinyinTable.inc"

namespace {

// Indexed by class number. Several letters in one text mean that any of them matches, and the
// first is the one used when a single initial is needed. Other functions rely on the positions:
// digits start at 114, the asterisk is 124 and the blank 125, so an entry can't be moved or
// inserted without changing them and the hanzi table.
const char* const kClassText[129] = {
    "a",  "ae", "ahk", "ah", "an",  "as",  "ay", "b",  "bf",  "bg", "bh", "bm", "bp", "bs",  "c",  "cd", "cds",
    "cj", "cq", "cs",  "ct", "cx",  "cz",  "d",  "dh", "ds",  "dt", "dy", "dz", "e",  "en",  "eo", "ew", "ey",
    "f",  "fp", "g",   "gh", "ghx", "gjq", "gj", "gk", "gkl", "gl", "gq", "gw", "gx", "gyz", "gy", "gz", "h",
    "hk", "hm", "hs",  "hw", "hx",  "hy",  "j",  "jk", "jl",  "jn", "jq", "jx", "jy", "jz",  "k",  "kq", "kw",
    "l",  "lm", "ls",  "lt", "lx",  "ly",  "m",  "mn", "ms",  "mw", "n",  "nr", "ns", "ny",  "nz", "o",  "oq",
    "p",  "q",  "qs",  "qt", "qx",  "qy",  "qz", "r",  "rs",  "ry", "s",  "st", "sx", "sy",  "sz", "t",  "tx",
    "ty", "tz", "w",   "wx", "wy",  "wz",  "x",  "xy", "xz",  "y",  "yz", "z",  "0",  "1",   "2",  "3",  "4",
    "5",  "6",  "7",   "8",  "9",   "*",   " ",  "i",  "u",   "v"};

// Maps a to z to the class whose text is just that letter, for example 'c' to 14. The letters i, u
// and v have their classes at the end, 126 to 128, so the numbers don't rise steadily.
const int kLetterClass[26] = {0,  7,  14, 23, 29, 34, 36,  50,  126, 57,  65,  68,  74,
                              78, 83, 85, 86, 92, 95, 100, 127, 128, 104, 108, 111, 113};

bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

} // namespace

const char* GetInitialClassText(int cls) { return (cls >= 0 && cls < 129) ? kClassText[cls] : ""; }

int GetSingleByteClass(unsigned char c)
{
    if (std::isalpha(c)) return kLetterClass[std::tolower(c) - 'a'];
    if (c >= '0' && c <= '9') return 114 + (c - '0');
    if (c == '*') return 124;
    if (c == ' ') return 125;
    return 0;
}

// Full-width blanks, asterisks, digits and letters get the same classes as their single-byte
// forms, so both spellings in a name match the same key. 0xA3B5, for instance, gives 114 + 5 =
// 119, the text "5".
int GetDoubleByteClass(unsigned g)
{
    if (g == 0xA1A1) return 125;
    if (g == 0xA3AA) return 124;
    if (g >= 0xA3B0 && g <= 0xA3B9) return 114 + int(g - 0xA3B0);
    if (g >= 0xA3C1 && g <= 0xA3DA) return kLetterClass[g - 0xA3C1];
    if (g >= 0xA3E1 && g <= 0xA3FA) return kLetterClass[g - 0xA3E1];
    const unsigned lead = g >> 8, trail = g & 0xFF;
    // Only this rectangle of hanzi is covered by the table. The five codes 0xD7FA to 0xD7FE inside
    // it hold no character and end up with -1.
    if (lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE && !(g >= 0xD7FA && g <= 0xD7FE)) {
        // Each lead byte has 94 trail bytes, and 0xB0A1 gives 176 * 94 + 161 - 16705 = 0.
        int index = int(lead * 94 + trail) - 16705;
        // Closes the gap of the five empty codes: 0xD7F9 has index 3754 and 0xD8A1 gets 3760 - 5 =
        // 3755. The last code, 0xF7FE, comes to 6762.
        if (g > 0xD7FE) index -= 5;
        if (index >= 0 && index < 6763) return kHanziClass[index];
    }
    return -1;
}

// The kind is the highest one met, so "600a" is 2 and a single double-byte character makes the
// whole key 3. The caller sets blankFlag to true beforehand. A blank in the key turns it off, and
// then blanks in names count as characters to be matched.
int NormalizeSearchKey(const std::string& key, std::string& out, bool& blankFlag)
{
    out.clear();
    int kind = 0;
    for (size_t i = 0; i < key.size(); ++i) {
        const auto c = static_cast<unsigned char>(key[i]);
        if (IsLead(c) && i + 1 < key.size()) {
            const unsigned g = unsigned(c) << 8 | static_cast<unsigned char>(key[i + 1]);
            if (g == 0xA1A1) {
                blankFlag = false;
            } else if (g != 0xA3AA && !(c >= 0xB0 && c <= 0xF7)) {
                out.clear();
                return 0;
            }
            out.push_back(char(c));
            out.push_back(key[i + 1]);
            kind = std::max(kind, 3);
            ++i;
        } else if (std::isalpha(c)) {
            out.push_back(char(std::tolower(c)));
            kind = std::max(kind, 2);
        } else if (c == '*' || c == ' ') {
            if (c == ' ') blankFlag = false;
            out.push_back(char(c));
            kind = std::max(kind, 2);
        } else if (std::ispunct(c) || c >= 0x80) {
            out.clear();
            return 0;
        } else {
            out.push_back(char(c));
            kind = std::max(kind, 1);
        }
    }
    return kind;
}

// Both sides are lowered, so case doesn't matter, and the key may stand anywhere in the symbol.
// The limit is tested before each entry and counts ids left by earlier passes too.
void SearchByCode(const std::vector<const tagDictItem*>& entries, const std::string& key, std::set<DWORD>& results)
{
    CString k = CString(key);
    k.MakeLower();
    for (const tagDictItem* e : entries) {
        if (results.size() >= kMaxSearchResults) return;
        CString s = e->strSymbol;
        s.MakeLower();
        if (s.Find(k) >= 0) results.insert(e->nCodeId);
    }
}

// Unlike the code pass this compares case as given, because neither side is lowered.
void SearchByName(const std::vector<const tagDictItem*>& entries, const CString& key, std::set<DWORD>& results)
{
    for (const tagDictItem* e : entries) {
        if (results.size() >= kMaxSearchResults) return;
        if (e->strName.Find(key) >= 0) results.insert(e->nCodeId);
    }
}

namespace {

// The classes of a GBK text, -1 for a character without one.
std::vector<int> ClassesOf(const std::string& s, bool skipBlanks)
{
    std::vector<int> out;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (IsLead(c) && i + 1 < s.size()) {
            const unsigned g = unsigned(c) << 8 | static_cast<unsigned char>(s[i + 1]);
            ++i;
            const int cls = GetDoubleByteClass(g);
            // Tests the class, so a full-width blank is dropped just like a plain one.
            if (skipBlanks && cls == 125) continue;
            out.push_back(cls);
        } else {
            const int cls = GetSingleByteClass(c);
            if (skipBlanks && c == ' ') continue;
            // An unpaired byte from 0x80 up, such as a lead byte cut off at the end, gets -1.
            // ASCII bytes keep the class from GetSingleByteClass.
            out.push_back(std::isalnum(c) || c == '*' || c == ' ' ? cls : (c < 0x80 ? cls : -1));
        }
    }
    return out;
}

bool ClassMatches(int cls, char keyChar)
{
    if (cls < 0) return false;
    const char* letters = GetInitialClassText(cls);
    for (const char* p = letters; *p; ++p)
        if (*p == keyChar) return true;
    return false;
}

} // namespace

void SearchByPinyin(const std::vector<const tagDictItem*>& entries, const std::string& key, bool blankFlag,
                    std::set<DWORD>& results)
{
    // A key of hanzi matches by the classes of its characters' first letters.
    std::string keyLetters;
    for (size_t i = 0; i < key.size(); ++i) {
        const auto c = static_cast<unsigned char>(key[i]);
        if (IsLead(c) && i + 1 < key.size()) {
            const int cls = GetDoubleByteClass(unsigned(c) << 8 | static_cast<unsigned char>(key[i + 1]));
            // One letter per character keeps key positions in step with class positions. The byte
            // 0x01 occurs in no class text, so a character without a class can't match.
            keyLetters.push_back(cls >= 0 ? GetInitialClassText(cls)[0] : '\x01');
            ++i;
        } else {
            keyLetters.push_back(char(c));
        }
    }
    if (keyLetters.empty()) return;
    for (const tagDictItem* e : entries) {
        if (results.size() >= kMaxSearchResults) return;
        const std::vector<int> cls = ClassesOf(CStringToCp936(e->strNameGB), blankFlag);
        // A character without a class makes the product not match.
        bool unclassed = false;
        for (int c : cls) unclassed |= c < 0;
        if (unclassed || cls.size() < keyLetters.size()) continue;
        // Slides the key along the name. With name classes 7, 14, 23 and the key "cd", start 0
        // fails on 'b' and start 1 matches "c" and "d". The first hit is enough for the product.
        for (size_t start = 0; start + keyLetters.size() <= cls.size(); ++start) {
            bool ok = true;
            for (size_t k = 0; k < keyLetters.size() && ok; ++k) ok = ClassMatches(cls[start + k], keyLetters[k]);
            if (ok) {
                results.insert(e->nCodeId);
                break;
            }
        }
    }
}

// Old results are dropped even when the key is empty. Kinds 0 and 3 go straight to the name pass,
// so a key with punctuation can still find a name. That pass gets the key as typed, not the
// normalized one.
void SearchProducts(const std::vector<const tagDictItem*>& entries, const CString& key, std::set<DWORD>& results)
{
    results.clear();
    if (key.IsEmpty()) return;
    bool blankFlag = true;
    std::string normal;
    const int kind = NormalizeSearchKey(CStringToCp936(key), normal, blankFlag);
    if (kind == 1) SearchByCode(entries, normal, results);
    if (kind == 2) {
        SearchByCode(entries, normal, results);
        // Pinyin runs only under the two Chinese language settings, and after the code pass, so
        // code hits are kept when room runs short.
        if ((g_nLanguage == LANG_GB || g_nLanguage == LANG_BIG5) && results.size() < 49)
            SearchByPinyin(entries, normal, blankFlag, results);
    }
    if (results.size() < 49) SearchByName(entries, key, results);
}

// Blanks, asterisks, other punctuation and characters without a class leave no trace, so the
// result can be shorter than the text. Full-width letters and digits come out as single-byte ones.
CString GetPinyinInitials(const CString& text)
{
    const std::string s = CStringToCp936(text);
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (IsLead(c) && i + 1 < s.size()) {
            const unsigned g = unsigned(c) << 8 | static_cast<unsigned char>(s[i + 1]);
            ++i;
            if (g == 0xA1A1 || g == 0xA3AA) continue;
            const int cls = GetDoubleByteClass(g);
            if (cls >= 0) out.push_back(GetInitialClassText(cls)[0]);
        } else if (std::isalpha(c)) {
            out.push_back(char(std::tolower(c)));
        } else if (c >= '0' && c <= '9') {
            out.push_back(char(c));
        }
    }
    return CString(out);
}
