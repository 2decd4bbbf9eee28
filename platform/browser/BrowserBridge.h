// The object that page scripts of a browser control reach through the web
// channel: the names of the host's external methods, a call to one of them,
// the document's clicks and the bridge's start. Private to the control.
#pragma once

#include <QObject>
#include <QStringList>

class CWebBrowserCtrl;

class BrowserBridge : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList methods READ methods CONSTANT)

public:
    BrowserBridge(CWebBrowserCtrl* ctrl, QStringList methods, QObject* parent)
        : QObject(parent), m_pCtrl(ctrl), m_methods(std::move(methods))
    {}
    QStringList methods() const { return m_methods; }

    // A call of window.external.<method>(args...); refused (empty answer)
    // unless the method is one of the host's.
    Q_INVOKABLE QString invoke(const QString& method, const QStringList& args);
    // The click path of the document, as JSON.
    Q_INVOKABLE void click(const QString& json);
    Q_INVOKABLE void ready();

private:
    CWebBrowserCtrl* m_pCtrl;
    QStringList m_methods;
};
