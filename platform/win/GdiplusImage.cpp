/*
 * Decodes a picture in the constructor, from a file or a memory block, and records the outcome in
 * m_status. Both constructors allocate the QImage first, so the size getters and GetQImage can
 * dereference m_image even after a failure.
 */
#include "win/GdiplusImage.h"
#include "win/PictureCensus.h"
#include "win/Utf.h"

#include <QFile>
#include <QImage>
#include <QString>

namespace Gdiplus {

Image::Image(const WCHAR* filename) : m_image(std::make_unique<QImage>())
{
    if (!filename || !*filename) {
        m_status = InvalidParameter;
        return;
    }
    QFile f(QString::fromUtf16(filename));
    // Tested once for both the load note and the status, so a missing file stays distinct from one
    // that cannot be opened.
    const bool exists = f.exists();
    NotePictureLoad(f.fileName(), exists);
    if (!exists) {
        m_status = FileNotFound;
        return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        m_status = GenericError;
        return;
    }
    const QByteArray bytes = f.readAll();
    if (!m_image->loadFromData(bytes)) m_status = UnknownImageFormat;
}

Image::Image(const void* data, size_t size) : m_image(std::make_unique<QImage>())
{
    // The decoder is given an int length, so larger sizes are refused before the cast.
    if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX)) {
        m_status = InvalidParameter;
        return;
    }
    if (!m_image->loadFromData(static_cast<const uchar*>(data), static_cast<int>(size))) m_status = UnknownImageFormat;
}

Image::~Image() = default;

UINT Image::GetWidth() const { return m_image->isNull() ? 0 : static_cast<UINT>(m_image->width()); }
UINT Image::GetHeight() const { return m_image->isNull() ? 0 : static_cast<UINT>(m_image->height()); }

} // namespace Gdiplus
