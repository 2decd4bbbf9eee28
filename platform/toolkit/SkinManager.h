// The frame toolkit's skin manager: which skin file (and its ini section
// file) the frames and bars are drawn with. A skin that cannot be loaded
// leaves the previous one in place.
#pragma once

#include "win/CString.h"

class CSkinManager
{
public:
    static CSkinManager* GetInstance();
    // True when the file exists and became the current skin.
    BOOL LoadSkin(const CString& path, const CString& ini);
    CString GetSkinPath() const { return m_strPath; }
    CString GetSkinIni() const { return m_strIni; }
    int GetLoadCount() const { return m_nLoads; }

private:
    CString m_strPath;
    CString m_strIni;
    int m_nLoads = 0;
};
