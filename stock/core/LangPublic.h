// The language service: the language in force (0 simplified Chinese,
// 1 traditional Chinese, 2 English), its loaded language library (the texts
// and menus of that language, by number), and the announcement of a switch to
// every registered window (change code 23), which then reloads its texts.
//
// GUI thread only.
#pragma once

#include "core/CoreState.h"
#include "core/DataBase.h"

#include <functional>
#include <memory>

class CMenu;

enum ELangType : int
{
    LANG_GB = 0, // simplified Chinese
    LANG_BIG5 = 1, // traditional Chinese
    LANG_EN = 2, // English
};

// The kind in force, read directly by many parts; follows CLangPublic.
#define g_nLanguage (CoreState().nLanguage)

class CLangPublic : public CDataBase
{
public:
    // Get-or-create.
    static CLangPublic* GetInstance();

    // Reads the saved language ("INFO" / "nLang" of "UserData/User.ini") and
    // applies it; a missing or unknown value picks simplified Chinese on a
    // system whose ANSI code page is 936, else traditional Chinese. When that
    // language's library is missing, the first other one that loads is used
    // (see MissingLanguage). Always true.
    bool Init() override;
    // The kind Init was asked for and could not load, when another took its
    // place; -1 when the asked one loaded (or none loaded at all).
    int MissingLanguage() const { return m_nMissingLang; }
    // The file name of a kind's language library ("lang/langBig5.txt").
    static CString LibraryFile(int nKind);
    // Frees the language library and deletes the singleton (once, at exit).
    void Release();

    // True when that kind is in force afterwards. Selecting the kind already in
    // force does nothing; the client ini's "onlychsimple" switch turns every
    // request into simplified Chinese; a library that cannot be loaded leaves
    // the old one and the old language in force.
    bool SetLanguage(int nKind);
    // The user's choice of language: set and kept for the next start (what
    // Init reads). False when the kind cannot be set.
    bool ChooseLanguage(int nKind);

    // 9999 until a language has been set.
    int m_nLangType = 9999;

    CLangPublic(const CLangPublic&) = delete;
    CLangPublic& operator=(const CLangPublic&) = delete;

private:
    CLangPublic() = default;
    int m_nMissingLang = -1;
    ~CLangPublic() override;
};

// Text <id> of the language library, cut to 1,023 characters; empty when no
// library is loaded or it has no such text.
CString LoadLangText(UINT nId);
// The colon after a label: the full-width one in Chinese, ": " in English.
CString LabelColon();
// Menu <id> of the language library, a copy for the caller to use at once;
// null when no library is loaded or it has no such menu.
std::unique_ptr<CMenu> LoadLangMenu(UINT nId);
// Text <id> of the text library (CTextRes) in its current language type.
CString LoadTextResText(UINT nId);

// The market-data dictionary takes the product names of the new language on
// every switch; it registers here (the language service sits below it).
using LangChangeHandler = std::function<void(int nKind)>;
void SetDictLanguageHandler(LangChangeHandler handler);

// The ANSI code page of the system as the language default sees it, from the
// first of LC_ALL, LC_CTYPE and LANG that is set: 936 for a simplified Chinese
// locale (zh_CN, zh_SG), 950 for another Chinese one, else 1252.
UINT GetSystemAnsiCodePage();
