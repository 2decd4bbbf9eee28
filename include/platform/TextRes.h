// The text library: texts by number in the current language type, read from
// the language tables "lang/langGB.txt" (0, simplified Chinese),
// "lang/langBig5.txt" (1, traditional Chinese) and "lang/langEn.txt"
// (2, English) of the program folder. The table format is described in
// lang/README.md. A missing text is an empty string.
#pragma once

#include "win/CString.h"

#include <memory>

class CTextRes
{
public:
    // Get-or-create; callers use it without a null test.
    static CTextRes* GetInstance();
    // Deletes the singleton and its cached tables. The language type is kept
    // for the next instance, since the rest of the program stays in it.
    static void DestroyInstance();

    // 0 simplified Chinese, 1 traditional Chinese, 2 English; any other value
    // leaves the type unchanged.
    void SetLangType(int nType);
    int GetLangType() const;

    // The text with that id in the current language type. The program always
    // passes 1 as the flag; the lookup is the same for every flag.
    CString LoadStringW(unsigned int nId, int nFlag = 1);
    // The texts of trade results. They share the id space of the tables, so
    // this is the same lookup as LoadStringW.
    CString LoadStringEx(unsigned int nId);

    CTextRes(const CTextRes&) = delete;
    CTextRes& operator=(const CTextRes&) = delete;

private:
    CTextRes();
    ~CTextRes();

    struct Impl;
    std::unique_ptr<Impl> m_p;
};

// Qt's own texts (file dialogs, standard buttons) in a language type, from
// the translations the system installs for Qt; English is Qt's own. Only on
// the GUI thread with an application; false when a translation is missing.
bool FollowQtTranslations(int nType);
