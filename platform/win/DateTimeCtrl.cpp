/*
 * Shows and edits a date through a Qt date-time widget, which alone holds the moment; the methods
 * convert it to and from UTC seconds or to text.
 */
#include "win/DateTimeCtrl.h"

#include "win/QtString.h"

#include <QDateTime>
#include <QDateTimeEdit>

BOOL CDateTimeCtrl::Create(DWORD, const RECT& rect, CWnd* parent, UINT id)
{
    auto* e = new QDateTimeEdit(QDateTime::currentDateTime());
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The whole date fits the picker's narrow box.
    QFont font = e->font();
    font.setPixelSize(11);
    e->setFont(font);
    return CreateOverWidget(parent, e, rect, id);
}

BOOL CDateTimeCtrl::SetTime(int64_t utc)
{
    auto* e = qobject_cast<QDateTimeEdit*>(GetWidget());
    if (!e) return FALSE;
    e->setDateTime(QDateTime::fromSecsSinceEpoch(utc));
    return TRUE;
}

int64_t CDateTimeCtrl::GetTime() const
{
    auto* e = qobject_cast<QDateTimeEdit*>(GetWidget());
    // 0 is also a real moment, 1970-01-01 00:00 UTC, so it does not by itself tell that the widget
    // is missing.
    return e ? e->dateTime().toSecsSinceEpoch() : 0;
}

CString CDateTimeCtrl::FormatDate() const
{
    auto* e = qobject_cast<QDateTimeEdit*>(GetWidget());
    if (!e) return CString();
    // The local day can differ from the UTC one: 72000 seconds is 20:00 UTC on 1970-01-01, but
    // gives "1970-01-02" at UTC+8.
    return FromQString(e->dateTime().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")));
}
