/*
 * Passes one text between the program and Qt's clipboard, or straight from a data source to a
 * reader without touching the clipboard. A reader prefers its attached source over the clipboard,
 * and finds nothing until one of them is attached.
 */
#include "win/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void COleDataSource::CacheGlobalData(UINT format, std::string bytes)
{
    // Bytes of another format are dropped without a sign, and the text held before stays.
    if (format == CF_TEXT) m_bytes = std::move(bytes);
}

BOOL COleDataSource::SetClipboard() const
{
    QClipboard* board = QGuiApplication::clipboard();
    if (!board || m_bytes.empty()) return FALSE;
    // The text ends at its 0 byte.
    const size_t len = m_bytes.find('\0');
    board->setText(QString::fromUtf8(m_bytes.data(), static_cast<qsizetype>(len == std::string::npos ? m_bytes.size() : len)));
    return TRUE;
}

BOOL COleDataObject::AttachClipboard()
{
    // An attached source would win over the clipboard in both readers, so it is let go first.
    m_pSource = nullptr;
    m_bClipboard = QGuiApplication::clipboard() != nullptr;
    return m_bClipboard ? TRUE : FALSE;
}

BOOL COleDataObject::IsDataAvailable(UINT format) const
{
    if (format != CF_TEXT) return FALSE;
    if (m_pSource) return m_pSource->GetBytes().empty() ? FALSE : TRUE;
    if (!m_bClipboard) return FALSE;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() ? TRUE : FALSE;
}

std::string COleDataObject::GetTextBytes() const
{
    // The source is only pointed to, not owned, so it must outlive its use here.
    if (m_pSource) {
        const std::string& b = m_pSource->GetBytes();
        const size_t len = b.find('\0');
        return len == std::string::npos ? b : b.substr(0, len);
    }
    if (!m_bClipboard) return {};
    return QGuiApplication::clipboard()->text().toUtf8().toStdString();
}
