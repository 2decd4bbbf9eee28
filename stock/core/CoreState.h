// The core library's state in the application context: the language in use
// and the lists the program fills at start-up from its texts. A new program
// (or test case) starts in simplified Chinese with the lists empty.
#pragma once

#include "win/CString.h"

#include <vector>

struct tagCoreState
{
    int nLanguage = 0; // LANG_GB
    CString strHotKeyGridTitles[2];
    std::vector<CString> lstIndicatorMenu1;
    std::vector<CString> lstIndicatorMenu2;
    CString strFormulaGroupText;
};

tagCoreState& CoreState();
