#include "core/LangPublic.h"
#include "win/AppContext.h"

#include "win/AppFolder.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/Log.h"
#include "win/Menu.h"
#include "win/Profile.h"
#include "platform/TextRes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The loaded language library: the language's text table (read through the
// text library, which holds the same tables by number) and its menu table.
struct LangLibrary
{
    int nKind = LANG_GB;
    MenuTable menus;
};

constexpr int kMaxTextLength = 1023;
const char* const kLibraryNames[] = {"langGB", "langBig5", "langEn"};
const char* const kMenuTableNames[] = {"menuGB", "menuBig5", "menuEn"};

// The context owns the object; the slot only numbers its place there.

constinit CContextSlot<CLangPublic> kLangPublicSlot;
// The language library loaded in the current context.
struct tagLangLibraryState
{
    std::unique_ptr<LangLibrary> pLibrary;
};
constinit CContextSlot<tagLangLibraryState> kLangLibrarySlot;
#define g_hLangDll (kLangLibrarySlot.State().pLibrary)
// Stays: a provider the composition installs at start-up.
LangChangeHandler g_dictHandler;

// Loads the library of a kind: its text table must be a readable file; its
// menu table is optional (a library without menus answers no menu).
std::unique_ptr<LangLibrary> LoadLangLibrary(int nKind)
{
    const std::string folder = GetAppFolderUtf8() + "lang/";
    const std::string textTable = folder + kLibraryNames[nKind] + ".txt";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(textTable, ec) || !std::ifstream(textTable, std::ios::binary)) {
        WriteLog(1, u"Load language library lang/%S failed.", std::string(kLibraryNames[nKind]));
        return nullptr;
    }
    auto library = std::make_unique<LangLibrary>();
    library->nKind = nKind;
    const std::string menuTable = folder + kMenuTableNames[nKind] + ".txt";
    if (std::filesystem::exists(menuTable, ec)) LoadMenuTable(menuTable, library->menus);
    return library;
}

std::string LocaleName()
{
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value) return value;
    }
    return std::string();
}

} // namespace

UINT GetSystemAnsiCodePage()
{
    const std::string locale = LocaleName();
    if (locale.rfind("zh_CN", 0) == 0 || locale.rfind("zh_SG", 0) == 0) return 936;
    if (locale.rfind("zh", 0) == 0) return 950;
    return 1252;
}

CLangPublic* CLangPublic::GetInstance()
{
    return kLangPublicSlot.Get([] { return new CLangPublic(); }, [](void* p) { delete static_cast<CLangPublic*>(p); });
}

CLangPublic::~CLangPublic() = default;

bool CLangPublic::Init()
{
    const CString userIni = GetAppFolder() + u"UserData/User.ini";
    int nKind = static_cast<int>(GetPrivateProfileInt(u"INFO", u"nLang", 1000, userIni));
    const int systemKind = GetSystemAnsiCodePage() == 936 ? LANG_GB : LANG_BIG5;
    if (nKind < LANG_GB || nKind > LANG_EN) nKind = systemKind;
    if (SetLanguage(nKind)) return true;
    // Without any library every text would be empty, down to the buttons of
    // the box that says so: a program the person cannot read. Another
    // language that loads takes over, the system's first, until the file is
    // back; the choice kept in User.ini stays as it was.
    for (const int other :
         {systemKind, static_cast<int>(LANG_GB), static_cast<int>(LANG_BIG5), static_cast<int>(LANG_EN)}) {
        if (other == nKind || !SetLanguage(other)) continue;
        m_nMissingLang = nKind;
        WriteLog(1, u"language library %S missing: %S used in its place", LibraryFile(nKind).ToUtf8(),
                 LibraryFile(other).ToUtf8());
        break;
    }
    return true;
}

CString CLangPublic::LibraryFile(int nKind)
{
    if (nKind < LANG_GB || nKind > LANG_EN) return CString();
    return CString(std::string("lang/") + kLibraryNames[nKind] + ".txt");
}

void CLangPublic::Release()
{
    g_hLangDll.reset();
    kLangPublicSlot.Free();
}

bool CLangPublic::SetLanguage(int nKind)
{
    if (nKind == m_nLangType) return true;
    if (GetFuncCtlSwitch(FUNCCTL_ONLYCHSIMPLE)) nKind = LANG_GB;
    if (nKind < LANG_GB || nKind > LANG_EN) return false;

    std::unique_ptr<LangLibrary> library = LoadLangLibrary(nKind);
    if (!library) return false;
    g_hLangDll = std::move(library);
    g_nLanguage = nKind;
    m_nLangType = nKind;

    if (g_dictHandler) g_dictHandler(nKind);
    CTextRes::GetInstance()->SetLangType(nKind);
    // Product names take the new language before any window repaints.
    CConfig::GetInstance()->FollowLanguageNames(nKind);
    NotifyObservers(DC_LANGUAGE, 0);
    return true;
}

bool CLangPublic::ChooseLanguage(int nKind)
{
    if (!SetLanguage(nKind)) return false;
    CString value;
    value.Format(u"%d", m_nLangType);
    WritePrivateProfileStringW(u"INFO", u"nLang", value, GetAppFolder() + u"UserData/User.ini");
    return true;
}

CString LoadLangText(UINT nId)
{
    if (!g_hLangDll) return CString();
    CString text = CTextRes::GetInstance()->LoadStringW(nId, 1);
    if (text.GetLength() > kMaxTextLength) text = text.Left(kMaxTextLength);
    return text;
}

CString LabelColon() { return g_nLanguage == LANG_EN ? CString(u": ") : CString(u"：", 1); }

std::unique_ptr<CMenu> LoadLangMenu(UINT nId)
{
    if (!g_hLangDll) return nullptr;
    auto it = g_hLangDll->menus.find(nId);
    if (it == g_hLangDll->menus.end()) return nullptr;
    return std::make_unique<CMenu>(it->second);
}

CString LoadTextResText(UINT nId) { return CTextRes::GetInstance()->LoadStringW(nId, 1); }

void SetDictLanguageHandler(LangChangeHandler handler) { g_dictHandler = std::move(handler); }
