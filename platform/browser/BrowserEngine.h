// The web engine behind the browser control. Its libraries are the largest
// the program has: linked into the program they would be mapped and relocated
// at every start, before the login window, whether or not a page is ever
// shown. So the engine is a module of its own (libravn5_browserengine.so,
// beside the program), loaded when the first control is made.
//
// The module sees only Qt and these two interfaces: the control keeps every
// decision (addresses, resources, script calls, menus, message boxes), the
// engine shows the page and asks. Private to the browser control.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;

// What the engine asks of the control that holds it.
class IBrowserEngineHost
{
public:
    virtual ~IBrowserEngineHost() = default;
    // A link, a form or a frame of the page wants to load url (the program's
    // own navigations were asked about before they started).
    virtual bool EngineBeforeNavigate(const QUrl& url, bool userClick, bool mainFrame) = 0;
    // A part of the page (script, style, image, frame, fetch, socket).
    virtual bool EngineAllowResource(const QUrl& url) = 0;
    virtual void EngineAlert(const QString& origin, const QString& text) = 0;
    virtual bool EngineConfirm(const QString& origin, const QString& text) = 0;
    virtual void EngineScriptError(const QString& message, const QUrl& source, int line) = 0;
    // True when the host showed a menu of its own (the engine shows none).
    virtual bool EngineContextMenu(bool editable, bool hasSelection, bool image, bool link, QPoint global) = 0;
    virtual void EngineLoadStarted() = 0;
    virtual void EngineLoadFinished(bool ok) = 0;
    // The page script bridge: a call of window.external, the document's
    // click path (JSON), the bridge being up.
    virtual QString EngineInvoke(const QString& method, const QStringList& args) = 0;
    virtual void EngineClick(const QString& json) = 0;
    virtual void EngineScriptReady() = 0;
    // The page gives up its process while hidden.
    virtual bool EngineReleaseWhenHidden() = 0;
    // The engine draws its pages in software, without OpenGL (asked once,
    // before the first page).
    virtual bool EngineDrawsInSoftware() = 0;
    virtual void EngineLog(const QString& text) = 0;
};

// One page shown by the engine. Widget() is the view; whoever holds the
// widget owns it, and the interface lives as long as the widget.
class IBrowserEngineView
{
public:
    virtual QWidget* Widget() = 0;
    virtual void Load(const QUrl& url) = 0;
    virtual void Stop() = 0;
    virtual QUrl Url() const = 0;
    virtual bool IsLoading() const = 0;
    // bridgeWorld: run apart from the page's own scripts.
    virtual void RunScript(const QString& script, bool bridgeWorld) = 0;
    virtual void EvalScript(const QString& script, std::function<void(const QString&)> done) = 0;
    virtual void SetPolicies(bool scrollBars, bool scripts, bool localReachesRemote) = 0;
    virtual void ClearHttpCache() = 0;
    // No call reaches the host any more (the control is going).
    virtual void Detach() = 0;

protected:
    ~IBrowserEngineView() = default;
};

// The module's one entry, looked up by this name.
using BrowserEngineCreateFn = IBrowserEngineView* (*)(IBrowserEngineHost* host, const QStringList& methods);
inline constexpr const char* kBrowserEngineEntry = "Ravn5CreateBrowserEngineView";

// A new page of the engine for host, with the names of window.external's
// methods; the module is loaded on the first call. Null (logged) when the
// module cannot be loaded.
IBrowserEngineView* CreateBrowserEngineView(IBrowserEngineHost* host, const QStringList& methods);
