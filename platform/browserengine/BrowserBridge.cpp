/*
 * Relays page-script calls through a shared host pointer, re-read on each call.
 */
#include "browserengine/BrowserBridge.h"

#include "browser/BrowserEngine.h"

QString BrowserBridge::invoke(const QString& method, const QStringList& args)
{
    IBrowserEngineHost* host = *m_ppHost;
    // Without a host the answer is empty, just as for a refused method.
    return host ? host->EngineInvoke(method, args) : QString();
}

void BrowserBridge::click(const QString& json)
{
    if (IBrowserEngineHost* host = *m_ppHost) host->EngineClick(json);
}

void BrowserBridge::ready()
{
    if (IBrowserEngineHost* host = *m_ppHost) host->EngineScriptReady();
}
