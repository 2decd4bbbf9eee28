// Qt's own texts (the file dialogs' buttons, columns and places, the
// standard buttons) follow the interface's language: Qt's translations of
// its base module as the system installs them, one at a time.
#include "platform/TextRes.h"

#include "win/PlatformLog.h"
#include "win/QtString.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QThread>
#include <QTranslator>

namespace {
// The translator hangs under the application under this name, so that the
// application's end takes it and a change of language finds the one to drop.
constexpr const char* kTranslatorName = "ravn5-qt-translations";
// By language type: simplified and traditional Chinese; English is Qt's own.
constexpr const char* kQtFiles[] = {"qtbase_zh_CN", "qtbase_zh_TW", nullptr};
} // namespace

bool FollowQtTranslations(int nType)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return false;
    if (auto* old = app->findChild<QTranslator*>(kTranslatorName, Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    if (nType < 0 || nType >= static_cast<int>(std::size(kQtFiles)) || !kQtFiles[nType]) return true;
    auto* translator = new QTranslator(app);
    translator->setObjectName(kTranslatorName);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QString::fromLatin1(kQtFiles[nType]), folder)) {
        PlatformLogF(2, u"TextRes: Qt's translation %S is not installed in %s", kQtFiles[nType],
                     FromQString(folder));
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
