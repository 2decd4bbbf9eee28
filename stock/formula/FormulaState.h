// The formula library's state in the application context: the user's
// formula folder and language, the loaded library's version and categories,
// the record format in use and the engine's time zone. A new program (or
// test case) starts with nothing loaded.
#pragma once

#include "formula/FormulaLibrary.h"
#include "win/CString.h"

#include <atomic>
#include <vector>

struct tagFormulaState
{
    CString strUserFolder;
    int nLanguage = 0;
    int nVersion = 0;
    bool bLoadFailed = false;
    std::vector<CString> categories[CategoryList::kListCount];
    bool bCurrentForm = false;
    // Read by the engine wherever it runs.
    std::atomic<int> nTimeZone{8};
};

tagFormulaState& FormulaState();
