// The file dialog in the interface's language. Qt's translations give its
// buttons and labels (FollowQtTranslations), but the type and date columns
// come from the system: a folder's type is a text that Qt's traditional
// Chinese translation lacks, and dates are written in the system's locale
// (English month names on an English desktop). Those two columns, and the
// sizes, are written here in the text library's language. The filters'
// descriptions are the callers', from the language tables.
#include "platform/FileDialogLanguage.h"

#include "platform/TextRes.h"
#include "win/QtString.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace {

// The columns of Qt's file system model.
constexpr int kSizeColumn = 1, kTypeColumn = 2, kDateColumn = 3;

QLocale LocaleOf(int nType)
{
    if (nType == 0) return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    if (nType == 1) return QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan);
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// A date and time as the language writes them in short. The Taiwan time
// format marks the half of the day with "B", a letter this Qt does not know
// and would print before the hour; its "AP" writes the same 上午 or 下午.
QString ShortDateTime(const QLocale& locale, const QDateTime& when)
{
    QString time = locale.timeFormat(QLocale::ShortFormat);
    time.replace(QLatin1Char('B'), QStringLiteral("AP"));
    return locale.toString(when, locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + time);
}

class CLanguageColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        const int column = index.column();
        if (!files || role != Qt::DisplayRole || (column != kSizeColumn && column != kTypeColumn && column != kDateColumn))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        CTextRes* texts = CTextRes::GetInstance();
        const QLocale locale = LocaleOf(texts->GetLangType());
        const bool folder = files->isDir(source);
        if (column == kTypeColumn) {
            if (folder) return ToQString(texts->LoadStringW(IDS_FILE_DIALOG_FOLDER));
            CString type;
            type.Format(texts->LoadStringW(IDS_FILE_DIALOG_FILE_TYPE).GetString(),
                        FromQString(files->fileInfo(source).suffix()));
            return ToQString(type.Trim());
        }
        if (column == kSizeColumn) {
            if (folder) return QString();
            return locale.formattedDataSize(files->size(source));
        }
        return ShortDateTime(locale, files->lastModified(source));
    }
};

} // namespace

void FollowLanguageInFileDialog(QFileDialog& dlg)
{
    // Only Qt's own dialog takes a proxy; a desktop's dialog would speak the
    // desktop's language whatever the program's.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setProxyModel(new CLanguageColumns(&dlg));
    // A type or a date in the language may be longer than the column the
    // toolkit gives it ("2026/12/17 上午2:24"): the columns take the width
    // of what they show, never a cut text.
    if (auto* tree = dlg.findChild<QTreeView*>(QStringLiteral("treeView")))
        for (const int column : {kSizeColumn, kTypeColumn, kDateColumn})
            tree->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}
