#include "browser/BrowserEngine.h"

#include "win/PlatformLog.h"
#include "win/QtString.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#ifndef RAVN5_BROWSER_ENGINE_DIR
#define RAVN5_BROWSER_ENGINE_DIR ""
#endif

namespace {

constexpr const char* kBrowserEngineFile = "libravn5_browserengine.so";

// The module beside the program; a program of the build tree that lives in
// another folder (a test) takes the one the build made.
BrowserEngineCreateFn LoadBrowserEngine()
{
    QStringList folders;
    if (QCoreApplication::instance()) folders << QCoreApplication::applicationDirPath();
    if (*RAVN5_BROWSER_ENGINE_DIR) folders << QString::fromUtf8(RAVN5_BROWSER_ENGINE_DIR);
    for (const QString& folder : folders) {
        const QString path = folder + u'/' + QLatin1String(kBrowserEngineFile);
        if (!QFileInfo::exists(path)) continue;
        // Never unloaded: pages and the engine's profile live until the end.
        QLibrary module(path);
        if (!module.load()) {
            PlatformLogF(1, u"browser: the web engine module does not load: %s", FromQString(module.errorString()));
            return nullptr;
        }
        auto create = reinterpret_cast<BrowserEngineCreateFn>(module.resolve(kBrowserEngineEntry));
        if (!create) PlatformLog(1, u"browser: the web engine module has no entry");
        return create;
    }
    PlatformLog(1, u"browser: the web engine module is missing");
    return nullptr;
}

} // namespace

IBrowserEngineView* CreateBrowserEngineView(IBrowserEngineHost* host, const QStringList& methods)
{
    static const BrowserEngineCreateFn create = LoadBrowserEngine();
    return create ? create(host, methods) : nullptr;
}
