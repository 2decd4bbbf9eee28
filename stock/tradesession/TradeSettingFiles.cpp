/*
 * Builds the paths of the account's ini files and keeps each symbol's digits and pip ratio in one
 * of them. GetAccountFilePath joins the program folder and the current user name only after
 * IsSafeAccountFolderName has accepted that name, so a false result means there is no file to
 * touch. Writers then pass the path to EnsureFolderOf before their first write.
 */
#include "tradesession/TradeSettingFiles.h"

#include "win/AppFolder.h"
#include "win/Files.h"
#include "core/Log.h"
#include "win/PrivateFiles.h"
#include "win/Profile.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeEnvironment.h"

#include <QFileInfo>

#include <charconv>

namespace {
constexpr int kMaxAccountNameLength = 64;
} // namespace

void EnsureFolderOf(const CString& path)
{
    QFileInfo info(QString::fromUtf16(path.GetString(), path.GetLength()));
    CreatePrivateFolder(info.absolutePath().toStdString());
}

// from_chars accepts no leading plus, so one is removed first. Text after the number is ignored
// ("0.50 lots" gives 0.5), and empty, unreadable or overflowing text gives 0.
double ParseLotsNumber(const CString& text)
{
    CString t(text);
    t.Trim();
    std::string utf8 = t.ToUtf8();
    if (!utf8.empty() && utf8[0] == '+') utf8.erase(0, 1);
    double v = 0;
    if (std::from_chars(utf8.data(), utf8.data() + utf8.size(), v).ec != std::errc()) return 0;
    return v;
}

bool IsSafeAccountFolderName(const CString& name)
{
    const int n = name.GetLength();
    if (n == 0 || n > kMaxAccountNameLength) return false;
    if (name == u"." || name.Find(u"..") >= 0) return false;
    for (int i = 0; i < n; ++i) {
        const char16_t c = name[i];
        if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':') return false;
    }
    return true;
}

bool GetAccountFilePath(const char16_t* fileName, CString& path)
{
    const CString user = GetTradeEnvironment()->GetUserName();
    if (!IsSafeAccountFolderName(user)) {
        WriteLog(1, u"trade settings: refused user folder name \"%s\"", user);
        return false;
    }
    path = GetAppFolder() + u"UserData/" + user + u"/" + fileName;
    return true;
}

void CTradeData::SaveSymbolDigits(const RAVN5_DATA_SYMBOL& sym) const
{
    CString file;
    if (sym.Source.IsEmpty() || !GetAccountFilePath(u"OrderInfo.ini", file)) return;
    EnsureFolderOf(file);
    // A nonzero LargePipsRatio wins; PipsRatio serves only when it is 0.
    const DWORD pips = sym.LargePipsRatio != 0 ? sym.LargePipsRatio : sym.PipsRatio;
    CString v;
    v.Format(u"%d", static_cast<int>(sym.Digits));
    WritePrivateProfileString(sym.Source, u"Digit", v, file);
    v.Format(u"%d", static_cast<int>(pips));
    WritePrivateProfileString(sym.Source, u"Pips", v, file);
}

bool LoadSymbolDigits(const CString& symbol, int& digits, int& pips)
{
    CString file;
    if (symbol.IsEmpty() || !GetAccountFilePath(u"OrderInfo.ini", file) || !FileExists(file)) return false;
    // The default -1 marks a missing "Pips", so a stored 0 still counts as present. Both outputs
    // are overwritten here even when the result is false.
    digits = static_cast<int>(GetPrivateProfileInt(symbol, u"Digit", 0, file));
    pips = static_cast<int>(GetPrivateProfileInt(symbol, u"Pips", -1, file));
    return pips != -1;
}
