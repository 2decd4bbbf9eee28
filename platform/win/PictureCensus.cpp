/*
 * Collects the program folder's pictures that failed to load in one set under g_mutex; the first
 * insertion of a path also triggers its log line.
 */
#include "win/PictureCensus.h"

#include "win/AppFolder.h"
#include "win/PlatformLog.h"
#include "win/QtString.h"

#include <QDir>
#include <QString>

#include <mutex>
#include <set>

namespace {
// Process-wide like the log it feeds: loaders on any thread report here.
std::mutex g_mutex;
std::set<QString> g_missing;
} // namespace

void NotePictureLoad(const QString& path, bool found)
{
    if (found || path.isEmpty()) return;
    const QString folder = QDir::cleanPath(ToQString(GetAppFolder()));
    const QString clean = QDir::cleanPath(path);
    // The added slash keeps a sibling folder whose name merely begins with this one's from
    // matching.
    if (!clean.startsWith(folder + u'/')) return;
    const QString relative = clean.mid(folder.size() + 1);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // The lock ends before the logging, so loaders do not wait on the log.
        if (!g_missing.insert(relative).second) return;
    }
    PlatformLog(2, CString(u"picture missing: ") + FromQString(relative));
}

std::vector<CString> MissingPictures()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<CString> out;
    for (const QString& p : g_missing) out.push_back(FromQString(p));
    return out;
}
