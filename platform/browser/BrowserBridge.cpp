/*
 * Passes page script calls to the control's host site once the method name and argument limits
 * hold, and hands clicks and the ready signal to the control itself.
 */
#include "browser/BrowserBridge.h"

#include "browser/WebBrowser.h"
#include "win/PlatformLog.h"
#include "win/QtString.h"

#include <vector>

namespace {
// A page may pass no more than this to the host.
constexpr int kBridgeMaxArgs = 16;
constexpr int kBridgeMaxArgChars = 4096;
} // namespace

QString BrowserBridge::invoke(const QString& method, const QStringList& args)
{
    IDocHostSite* site = m_pCtrl ? m_pCtrl->m_pSite : nullptr;
    if (!site || !m_methods.contains(method) || args.size() > kBridgeMaxArgs) {
        PlatformLogF(1, u"browser: refused script call of %s", FromQString(method.left(64)));
        return QString();
    }
    std::vector<CString> a;
    for (const QString& s : args) {
        // Counted in UTF-16 units: 4096 pass, 4097 end the whole call before the host sees any
        // argument.
        if (s.size() > kBridgeMaxArgChars) return QString();
        a.push_back(FromQString(s));
    }
    CString result;
    // The script gets the same empty string for a failed host call as for a refused one.
    if (site->InvokeExternal(method.toStdString(), a, result) != S_OK) return QString();
    return ToQString(result);
}

void BrowserBridge::click(const QString& json)
{
    if (m_pCtrl) m_pCtrl->OnScriptClick(json.toStdString());
}

void BrowserBridge::ready()
{
    if (m_pCtrl) m_pCtrl->m_bScriptReady = true;
}
