/*
 * Keeps the file's bytes, drives the decoder and paints its canvas at the pace of a tick that
 * fires once. Both load methods stop playback, copy the bytes into m_data and let Adopt open the
 * decoder on them. Play shows the first frame and arms the tick; OnTick decodes the next,
 * invalidates the targets and arms it again, so playback ends when a tick returns without
 * rearming. The lock is recursive because locked methods call each other.
 */
#include "widgets/GifPlayer.h"

#include "win/QtString.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTimer>

namespace {
// Files larger than this are not taken for an animation.
constexpr qint64 kMaxFileSize = 32 * 1024 * 1024;
constexpr int kFirstTickMs = 100;
} // namespace

CGifPlayer::CGifPlayer() : m_decoder(std::make_unique<tagGifDecoder>()) { m_pDecoder = m_decoder.get(); }

CGifPlayer::~CGifPlayer()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    StopTick();
    m_pTimer.reset();
}

// Expects the lock held and the new bytes in m_data. The decoder reads that buffer in place, so on
// failure it is reset before the vector is cleared.
BOOL CGifPlayer::Adopt()
{
    m_nLoopCounter = 0;
    if (m_data.empty() || !m_decoder->Open(m_data.data(), m_data.size())) {
        m_decoder->Reset();
        m_data.clear();
        return FALSE;
    }
    if (m_decoder->HasCanvas()) RedrawTargets();
    return TRUE;
}

BOOL CGifPlayer::LoadFromFile(LPCTSTR path)
{
    Stop();
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_decoder->Reset();
    m_data.clear();
    QFile f(ToQString(CString(path ? path : u"")));
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileSize) return FALSE;
    const QByteArray bytes = f.readAll();
    m_data.assign(bytes.begin(), bytes.end());
    return Adopt();
}

BOOL CGifPlayer::LoadFromMemory(const void* data, size_t size)
{
    Stop();
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_decoder->Reset();
    m_data.clear();
    if (!data || size == 0 || size > static_cast<size_t>(kMaxFileSize)) return FALSE;
    const auto* p = static_cast<const uint8_t*>(data);
    m_data.assign(p, p + size);
    return Adopt();
}

CSize CGifPlayer::GetImageSize() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return CSize(m_decoder->m_nWidth, m_decoder->m_nHeight);
}

void CGifPlayer::SetTargetRect(HWND hWnd, const RECT& rect)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (tagGifTarget& t : m_targets)
        if (t.hWnd == hWnd) t.rect = rect;
}

QImage CGifPlayer::CurrentFrame() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const tagGifDecoder& d = *m_decoder;
    if (!d.HasCanvas()) return QImage();
    QImage img(d.m_nWidth, d.m_nHeight, QImage::Format_ARGB32);
    for (int y = 0; y < d.m_nHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < d.m_nWidth; ++x) {
            const uint32_t c = d.PaletteAt(d.PixelAt(x, y));
            // With m_bTransparent off, pixels never drawn show the background entry; with it on, a
            // clear mask bit gives 0, fully transparent. A drawn pixel of colour 0x00102030
            // becomes 0xFF102030.
            const bool opaque = !m_bTransparent || d.MaskAt(x, y);
            row[x] = opaque ? (0xFF000000u | c) : 0u;
        }
    }
    return img;
}

void CGifPlayer::DrawTarget(HWND hWnd, CDC* dc)
{
    if (!dc) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_decoder->HasCanvas()) return;
    QPainter* p = dc->GetPainter();
    if (!p) return;
    const QImage frame = CurrentFrame();
    for (const tagGifTarget& t : m_targets) {
        if (t.hWnd != hWnd) continue;
        const QRect r(t.rect.left, t.rect.top, t.rect.right - t.rect.left, t.rect.bottom - t.rect.top);
        // Only opaque drawing stretches; otherwise the frame keeps its own size at the target's
        // top left corner.
        if (!m_bTransparent && m_bStretch)
            p->drawImage(r, frame);
        else
            p->drawImage(QPoint(r.left(), r.top()), frame);
    }
}

void CGifPlayer::RedrawTargets()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The background is erased only while stopped; erasing it before each frame of a running
    // animation would flicker.
    for (const tagGifTarget& t : m_targets)
        if (CWnd* w = CWnd::FromHandle(t.hWnd)) w->InvalidateRect(&t.rect, !m_bPlaying);
}

void CGifPlayer::StartTick(int ms)
{
    m_nNextInterval = ms < 1 ? 1 : ms;
    m_bTicking = true;
    if (m_hOwner) {
        ::SetTimer(m_hOwner, m_nTimerId, static_cast<UINT>(m_nNextInterval), nullptr);
        return;
    }
    if (!m_pTimer) {
        m_pTimer = std::make_unique<QTimer>();
        m_pTimer->setSingleShot(true);
        m_pTimer->setTimerType(Qt::PreciseTimer);
        // The lambda holds a raw pointer to the player, so the timer must not outlive it.
        QObject::connect(m_pTimer.get(), &QTimer::timeout, m_pTimer.get(), [this] { OnTick(); });
    }
    m_pTimer->start(m_nNextInterval);
}

void CGifPlayer::StopTick()
{
    m_bTicking = false;
    m_nNextInterval = 0;
    if (m_hOwner) ::KillTimer(m_hOwner, m_nTimerId);
    if (m_pTimer) m_pTimer->stop();
}

void CGifPlayer::Play()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_hOwner && m_pTimer) m_pTimer->stop();
    StartTick(kFirstTickMs);
    if (m_data.empty()) return;
    m_nLoopCounter = 0;
    m_decoder->Rewind();
    m_decoder->NextFrame();
    m_bPlaying = 1;
    RedrawTargets();
}

void CGifPlayer::Stop()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    StopTick();
    m_bPlaying = 0;
    RedrawTargets();
}

void CGifPlayer::OnTick()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // A window timer repeats until killed; killing it here makes it fire once, like the
    // single-shot QTimer.
    if (m_hOwner) ::KillTimer(m_hOwner, m_nTimerId);
    m_bTicking = false;
    m_nNextInterval = 0;
    if (m_data.empty() || !m_bPlaying) return;
    tagGifDecoder& d = *m_decoder;
    if (d.NextFrame() <= 0) {
        // The end of a pass: loop as the file says, for ever when it says
        // nothing; a file of one frame has nothing more to show.
        const int framesInPass = d.m_nFramesInPass;
        ++m_nLoopCounter;
        // The counter is already raised here: with a loop count of 2 it reads 1 and 2 after the
        // first two passes, which rewind, and 3 after the third, which ends playback.
        const bool lastPass = d.m_nLoopCount > 0 && m_nLoopCounter > d.m_nLoopCount;
        if (lastPass || framesInPass <= 1) return;
        d.Rewind();
        if (d.NextFrame() <= 0) return;
    }
    if (d.HasCanvas()) RedrawTargets();
    // The delay is in hundredths of a second: 7 gives 70 ms.
    StartTick(10 * d.m_nDelay);
}
