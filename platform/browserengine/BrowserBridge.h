// The object that page scripts of a browser page reach through the web
// channel: the names of the host's external methods, a call to one of them,
// the document's clicks and the bridge's start. Each goes to the page's host,
// which decides.
#pragma once

#include <QObject>
#include <QStringList>

class IBrowserEngineHost;

class BrowserBridge : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList methods READ methods CONSTANT)

public:
    BrowserBridge(IBrowserEngineHost** host, QStringList methods, QObject* parent)
        : QObject(parent), m_ppHost(host), m_methods(std::move(methods))
    {}
    QStringList methods() const { return m_methods; }

    // A call of window.external.<method>(args...).
    Q_INVOKABLE QString invoke(const QString& method, const QStringList& args);
    // The click path of the document, as JSON.
    Q_INVOKABLE void click(const QString& json);
    Q_INVOKABLE void ready();

private:
    // The page's host, cleared when the control goes.
    IBrowserEngineHost** m_ppHost;
    QStringList m_methods;
};
