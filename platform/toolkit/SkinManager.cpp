#include "toolkit/SkinManager.h"

#include "win/Files.h"

CSkinManager* CSkinManager::GetInstance()
{
    static CSkinManager s;
    return &s;
}

BOOL CSkinManager::LoadSkin(const CString& path, const CString& ini)
{
    if (path.IsEmpty() || !FileExists(path)) return FALSE;
    m_strPath = path;
    m_strIni = ini;
    ++m_nLoads;
    return TRUE;
}
