/*
 * Loads a strip of state frames into one premultiplied image and draws a chosen frame scaled into
 * a rectangle. SetImage must succeed first; before that, and after Release or a failed load,
 * m_image is null and drawing does nothing. Frame sizes are not stored but divided out of the
 * picture size by m_nStates, along the axis m_nDirection selects.
 */
#include "win/ImageObj.h"
#include "win/AppFolder.h"
#include "win/Gdi.h"
#include "win/PictureCensus.h"
#include "win/QtString.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>

CImageObj::CImageObj() = default;
CImageObj::~CImageObj() = default;

BOOL CImageObj::SetImage(const CString& path, int nStates, int nDirection, LPCTSTR type)
{
    m_image.reset();
    QImageReader reader(ToQString(path));
    if (type && *type) reader.setFormat(ToQString(CString(type)).toLatin1());
    QImage img = reader.read();
    // The flag is also true for a file that exists but does not decode; the disk is asked only
    // after a failed read.
    NotePictureLoad(ToQString(path), !img.isNull() || QFile::exists(ToQString(path)));
    if (img.isNull()) return FALSE;
    // Kept at 1 or more because the frame size is a division by this count.
    m_nStates = nStates > 0 ? nStates : 1;
    m_nDirection = nDirection;
    m_image = std::make_unique<QImage>(img.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return TRUE;
}

BOOL CImageObj::SetImage(UINT nResourceId, int nStates, int nDirection, LPCTSTR type)
{
    CString path = GetAppFolder();
    path.AppendFormat(u"img/png/%u.png", nResourceId);
    return SetImage(path, nStates, nDirection, type);
}

void CImageObj::Release() { m_image.reset(); }

bool CImageObj::IsEmpty() const { return !m_image || m_image->isNull(); }

CSize CImageObj::GetFrameSize() const
{
    if (IsEmpty()) return CSize(0, 0);
    if (m_nDirection == 1) return CSize(m_image->width(), m_image->height() / m_nStates);
    return CSize(m_image->width() / m_nStates, m_image->height());
}

void CImageObj::DrawPng(CDC* dc, const CRect& rect, int state) const
{
    if (IsEmpty() || !dc || rect.IsRectEmpty()) return;
    QPainter* p = dc->GetPainter();
    if (!p) return;
    const int f = FrameOf(state);
    QRect src;
    if (m_nDirection == 1) {
        const int h = m_image->height() / m_nStates;
        src = QRect(0, f * h, m_image->width(), h);
    } else {
        // Four frames in a picture 100 pixels wide give w = 25, so state 2 starts at x = 50.
        const int w = m_image->width() / m_nStates;
        src = QRect(f * w, 0, w, m_image->height());
    }
    // Saved so that the smoothing hint and the opacity do not carry over into later drawing with
    // the same painter.
    p->save();
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Without a frame of its own the disabled state shows the normal frame
    // faded into what lies beneath, so that it never passes for enabled.
    if (state == 3 && m_nStates <= 3) p->setOpacity(0.4);
    p->drawImage(QRect(rect.left, rect.top, rect.Width(), rect.Height()), *m_image, src);
    p->restore();
}
