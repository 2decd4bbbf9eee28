// The GIF decoder as it was before its canvas shrank to the frames' part of
// the screen: one canvas of the whole logical screen, disposal 3 backing up
// all of it. Kept here only so that tests can check, frame by frame and pixel
// by pixel, that the decoder draws every picture exactly as this one does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace gifreference {

struct tagWholeScreenGif
{
    // Parses the header (signature, logical screen, global colour table).
    // False for anything but a GIF87a/GIF89a header with a sensible screen.
    // The data is not copied: it must outlive the decoder's use of it.
    bool Open(const uint8_t* data, size_t size);
    void Reset();
    // Decodes the next frame onto the canvas: 1 when a frame was read, 0 at
    // the end of the animation pass (trailer, anything unknown, end of data).
    int NextFrame();
    // Back to the first frame: an empty canvas and no pending disposal.
    void Rewind();

    bool HasCanvas() const { return m_bHasCanvas; }
    // Palette index at a canvas pixel, and whether it is drawn opaque.
    uint8_t PixelAt(int x, int y) const
    {
        return m_canvas[static_cast<size_t>(y) * m_nStride + static_cast<size_t>(x)];
    }
    bool MaskAt(int x, int y) const
    {
        return (m_mask[static_cast<size_t>(y) * m_nMaskStride + static_cast<size_t>(x >> 3)] >> (7 - (x & 7))) & 1;
    }
    // The colour of a palette entry as 0x00RRGGBB.
    uint32_t PaletteAt(int i) const { return m_palette[i & 255]; }

    // The file.
    const uint8_t* m_pData = nullptr;
    size_t m_nSize = 0;
    size_t m_nPos = 0;
    size_t m_nFirstBlock = 0;
    int m_nVersion = 0; // 87 or 89
    uint16_t m_nWidth = 0; // logical screen
    uint16_t m_nHeight = 0;
    uint8_t m_nBackground = 0;
    // The loop count of the NETSCAPE2.0 extension: -1 when the file says
    // nothing, 0 for ever, n: n further passes after the first.
    int m_nLoopCount = -1;

    // The canvas and mask (rows rounded up to 4 bytes) and the backup of
    // disposal method 3.
    std::vector<uint8_t> m_canvas;
    std::vector<uint8_t> m_mask;
    std::vector<uint8_t> m_backup;
    std::vector<uint8_t> m_backupMask;
    size_t m_nStride = 0;
    size_t m_nMaskStride = 0;
    uint32_t m_palette[256] = {};
    uint32_t m_global[256] = {};
    int m_nGlobalCount = 0;
    bool m_bHasCanvas = false;

    // The frame just decoded and the one before (clipped to the screen).
    int m_rcFrame[4] = {0, 0, 0, 0}; // left, top, right, bottom
    int m_rcPrev[4] = {0, 0, 0, 0};
    int m_nPrevDisposal = 0;
    int m_nDisposal = 0;
    bool m_bTransparent = false;
    uint8_t m_nTransparent = 0;
    int m_nDelay = 1; // hundredths of a second, at least 1
    bool m_bInterlace = false;
    bool m_bFullScreen = false;
    int m_nFramesInPass = 0;
    // The frame's own origin and size as the file gives them.
    int m_nFrameLeft = 0, m_nFrameTop = 0, m_nFrameW = 0, m_nFrameH = 0;

private:
    bool Read(uint8_t& b);
    bool Read16(uint16_t& v);
    bool SkipSubBlocks();
    void CreateCanvas();
    void SetPalette(const uint32_t* colours, int count);
    void ClearCanvas();
    void FillRect(const int* rc, uint8_t index, bool clearMask);
    void ApplyDisposal();
    bool DecodeImage();
    void PutPixel(int x, int y, uint8_t index);
};

// Above this the canvas would be unreasonably large for any picture the
// program shows (16 Mi pixels).
constexpr size_t kMaxPixels = 16u * 1024u * 1024u;
constexpr int kMaxCodes = 4096;

inline void tagWholeScreenGif::Reset() { *this = tagWholeScreenGif(); }

inline bool tagWholeScreenGif::Read(uint8_t& b)
{
    if (m_nPos >= m_nSize) return false;
    b = m_pData[m_nPos++];
    return true;
}

inline bool tagWholeScreenGif::Read16(uint16_t& v)
{
    uint8_t lo = 0, hi = 0;
    if (!Read(lo) || !Read(hi)) return false;
    v = static_cast<uint16_t>(lo | (hi << 8));
    return true;
}

inline bool tagWholeScreenGif::SkipSubBlocks()
{
    for (;;) {
        uint8_t n = 0;
        if (!Read(n)) return false;
        if (n == 0) return true;
        if (m_nSize - m_nPos < n) {
            m_nPos = m_nSize;
            return false;
        }
        m_nPos += n;
    }
}

inline bool tagWholeScreenGif::Open(const uint8_t* data, size_t size)
{
    Reset();
    if (!data || size < 13) return false;
    m_pData = data;
    m_nSize = size;
    auto lower = [](uint8_t c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    char sig[6];
    for (int i = 0; i < 6; ++i) sig[i] = lower(data[i]);
    if (std::memcmp(sig, "gif87a", 6) == 0)
        m_nVersion = 87;
    else if (std::memcmp(sig, "gif89a", 6) == 0)
        m_nVersion = 89;
    else {
        Reset();
        return false;
    }
    m_nPos = 6;
    uint8_t packed = 0, aspect = 0;
    Read16(m_nWidth);
    Read16(m_nHeight);
    Read(packed);
    Read(m_nBackground);
    Read(aspect);
    if (m_nWidth == 0 || m_nHeight == 0 || static_cast<size_t>(m_nWidth) * m_nHeight > kMaxPixels) {
        Reset();
        return false;
    }
    m_nStride = (static_cast<size_t>(m_nWidth) + 3) & ~size_t(3);
    m_nMaskStride = ((static_cast<size_t>(m_nWidth) + 31) / 32) * 4;
    if (packed & 0x80) {
        const int count = 1 << ((packed & 7) + 1);
        if (m_nSize - m_nPos < static_cast<size_t>(count) * 3) {
            Reset();
            return false;
        }
        for (int i = 0; i < count; ++i) {
            const uint8_t* c = m_pData + m_nPos + static_cast<size_t>(i) * 3;
            m_global[i] = (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2];
        }
        m_nGlobalCount = count;
        m_nPos += static_cast<size_t>(count) * 3;
        CreateCanvas();
        SetPalette(m_global, count);
    }
    m_nFirstBlock = m_nPos;
    return true;
}

inline void tagWholeScreenGif::CreateCanvas()
{
    if (m_bHasCanvas) return;
    m_canvas.assign(m_nStride * m_nHeight, 0);
    m_mask.assign(m_nMaskStride * m_nHeight, 0);
    m_backup.assign(m_canvas.size(), 0);
    m_backupMask.assign(m_mask.size(), 0);
    m_bHasCanvas = true;
}

inline void tagWholeScreenGif::SetPalette(const uint32_t* colours, int count)
{
    std::fill(std::begin(m_palette), std::end(m_palette), 0u);
    std::copy(colours, colours + std::min(count, 256), m_palette);
    ClearCanvas();
}

inline void tagWholeScreenGif::ClearCanvas()
{
    if (!m_bHasCanvas) return;
    std::fill(m_canvas.begin(), m_canvas.end(), m_nBackground);
    std::fill(m_mask.begin(), m_mask.end(), 0);
}

inline void tagWholeScreenGif::FillRect(const int* rc, uint8_t index, bool clearMask)
{
    if (!m_bHasCanvas) return;
    for (int y = rc[1]; y < rc[3]; ++y)
        for (int x = rc[0]; x < rc[2]; ++x) {
            m_canvas[static_cast<size_t>(y) * m_nStride + static_cast<size_t>(x)] = index;
            if (clearMask)
                m_mask[static_cast<size_t>(y) * m_nMaskStride + static_cast<size_t>(x >> 3)] &=
                    static_cast<uint8_t>(~(0x80 >> (x & 7)));
        }
}

inline void tagWholeScreenGif::Rewind()
{
    m_nPos = m_nFirstBlock;
    m_nPrevDisposal = 0;
    m_nDisposal = 0;
    m_nFramesInPass = 0;
    std::fill(std::begin(m_rcPrev), std::end(m_rcPrev), 0);
    std::fill(std::begin(m_rcFrame), std::end(m_rcFrame), 0);
    if (m_bHasCanvas && m_nGlobalCount)
        SetPalette(m_global, m_nGlobalCount);
    else
        ClearCanvas();
}

inline void tagWholeScreenGif::ApplyDisposal()
{
    if (!m_bHasCanvas) return;
    if (m_nPrevDisposal == 2) {
        FillRect(m_rcPrev, m_nBackground, true);
    } else if (m_nPrevDisposal == 3) {
        for (int y = m_rcPrev[1]; y < m_rcPrev[3]; ++y) {
            const size_t row = static_cast<size_t>(y) * m_nStride;
            std::copy(m_backup.begin() + static_cast<std::ptrdiff_t>(row + static_cast<size_t>(m_rcPrev[0])),
                      m_backup.begin() + static_cast<std::ptrdiff_t>(row + static_cast<size_t>(m_rcPrev[2])),
                      m_canvas.begin() + static_cast<std::ptrdiff_t>(row + static_cast<size_t>(m_rcPrev[0])));
        }
        m_mask = m_backupMask;
    }
}

inline int tagWholeScreenGif::NextFrame()
{
    if (!m_pData || m_nPos < m_nFirstBlock) return 0;
    bool gce = false;
    int disposal = 0, delay = 0;
    bool transparent = false;
    uint8_t transparentIndex = 0;
    for (;;) {
        uint8_t kind = 0;
        if (!Read(kind)) return 0;
        if (kind == 0x21) {
            uint8_t label = 0;
            if (!Read(label)) return 0;
            if (label == 0xF9) {
                uint8_t n = 0;
                if (!Read(n)) return 0;
                if (n >= 4 && m_nSize - m_nPos >= n) {
                    const uint8_t* b = m_pData + m_nPos;
                    gce = true;
                    disposal = (b[0] >> 2) & 7;
                    transparent = (b[0] & 1) != 0;
                    delay = b[1] | (b[2] << 8);
                    transparentIndex = b[3];
                    m_nPos += n;
                } else if (m_nSize - m_nPos >= n) {
                    m_nPos += n;
                } else {
                    return 0;
                }
                if (!SkipSubBlocks()) return 0;
            } else if (label == 0xFF) {
                uint8_t n = 0;
                if (!Read(n)) return 0;
                if (m_nSize - m_nPos < n) return 0;
                const bool loopExt = n == 11 &&
                    (std::memcmp(m_pData + m_nPos, "NETSCAPE2.0", 11) == 0 ||
                     std::memcmp(m_pData + m_nPos, "ANIMEXTS1.0", 11) == 0);
                m_nPos += n;
                if (loopExt && m_nSize - m_nPos >= 4 && m_pData[m_nPos] >= 3 && m_pData[m_nPos + 1] == 1)
                    m_nLoopCount = m_pData[m_nPos + 2] | (m_pData[m_nPos + 3] << 8);
                if (!SkipSubBlocks()) return 0;
            } else {
                if (!SkipSubBlocks()) return 0;
            }
            continue;
        }
        if (kind != 0x2C) return 0; // trailer or anything unknown ends the pass
        break;
    }
    uint16_t left = 0, top = 0, w = 0, h = 0;
    uint8_t packed = 0;
    if (!Read16(left) || !Read16(top) || !Read16(w) || !Read16(h) || !Read(packed)) return 0;
    if (packed & 0x80) {
        const int count = 1 << ((packed & 7) + 1);
        if (m_nSize - m_nPos < static_cast<size_t>(count) * 3) return 0;
        uint32_t local[256];
        for (int i = 0; i < count; ++i) {
            const uint8_t* c = m_pData + m_nPos + static_cast<size_t>(i) * 3;
            local[i] = (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2];
        }
        m_nPos += static_cast<size_t>(count) * 3;
        CreateCanvas();
        SetPalette(local, count);
    } else {
        ApplyDisposal();
    }
    m_nDisposal = gce ? disposal : 0;
    m_bTransparent = gce && transparent;
    m_nTransparent = transparentIndex;
    m_nDelay = gce && delay > 0 ? delay : 1;
    m_bInterlace = (packed & 0x40) != 0;
    // The frame as it lies on the screen: the part outside is decoded but not drawn.
    m_rcFrame[0] = std::min<int>(left, m_nWidth);
    m_rcFrame[1] = std::min<int>(top, m_nHeight);
    m_rcFrame[2] = std::min<int>(left + w, m_nWidth);
    m_rcFrame[3] = std::min<int>(top + h, m_nHeight);
    m_bFullScreen = left == 0 && top == 0 && w >= m_nWidth && h >= m_nHeight;
    if (m_bHasCanvas && m_nDisposal == 3) {
        m_backup = m_canvas;
        m_backupMask = m_mask;
    }
    m_nFrameLeft = left;
    m_nFrameTop = top;
    m_nFrameW = w;
    m_nFrameH = h;
    const bool complete = DecodeImage();
    if (m_bHasCanvas && m_bTransparent) m_palette[m_nTransparent] = 0xFFFFFF;
    std::copy(std::begin(m_rcFrame), std::end(m_rcFrame), std::begin(m_rcPrev));
    m_nPrevDisposal = m_nDisposal;
    ++m_nFramesInPass;
    // Data that ends inside the frame: what decoded stays, and the pass ends here.
    if (!complete) m_nPos = m_nSize;
    return 1;
}

inline void tagWholeScreenGif::PutPixel(int x, int y, uint8_t index)
{
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return;
    if (m_bTransparent && index == m_nTransparent) return;
    m_canvas[static_cast<size_t>(y) * m_nStride + static_cast<size_t>(x)] = index;
    m_mask[static_cast<size_t>(y) * m_nMaskStride + static_cast<size_t>(x >> 3)] |=
        static_cast<uint8_t>(0x80 >> (x & 7));
}

// LZW with variable code widths up to 12 bits. Returns false when the data
// ended early, a code was bad or the code size is out of range.
inline bool tagWholeScreenGif::DecodeImage()
{
    uint8_t minCode = 0;
    if (!Read(minCode)) return false;
    if (minCode < 1 || minCode > 11) {
        SkipSubBlocks();
        return false;
    }
    const int fw = m_nFrameW, fh = m_nFrameH;
    const long long total = static_cast<long long>(fw) * fh;
    // Where the next pixel goes, with the four passes of an interlaced frame.
    int px = 0, py = 0, pass = 0;
    long long written = 0;
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    auto emit = [&](uint8_t index) {
        if (written >= total) return;
        if (m_bHasCanvas) PutPixel(m_nFrameLeft + px, m_nFrameTop + py, index);
        ++written;
        if (++px < fw) return;
        px = 0;
        if (!m_bInterlace) {
            ++py;
            return;
        }
        py += kStep[pass];
        while (py >= fh && pass < 3) {
            ++pass;
            py = kStart[pass];
        }
    };

    uint16_t prefix[kMaxCodes];
    uint8_t suffix[kMaxCodes];
    uint8_t stack[kMaxCodes + 1];
    const int clear = 1 << minCode, end = clear + 1;
    int codeSize = minCode + 1, next = end + 1, prev = -1;
    uint8_t first = 0;
    for (int i = 0; i < clear; ++i) {
        prefix[i] = 0;
        suffix[i] = static_cast<uint8_t>(i);
    }
    uint32_t bits = 0;
    int nbits = 0;
    uint8_t blockLeft = 0;
    bool ok = true, done = false;
    while (!done) {
        // Fill the bit reader across sub-blocks.
        while (nbits < codeSize) {
            if (blockLeft == 0) {
                if (!Read(blockLeft)) return false;
                if (blockLeft == 0) return written >= total; // data ended before the end code
            }
            uint8_t b = 0;
            if (!Read(b)) return false;
            --blockLeft;
            bits |= static_cast<uint32_t>(b) << nbits;
            nbits += 8;
        }
        const int code = static_cast<int>(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        nbits -= codeSize;
        if (code == clear) {
            codeSize = minCode + 1;
            next = end + 1;
            prev = -1;
            continue;
        }
        if (code == end) {
            done = true;
            break;
        }
        if (prev < 0) {
            if (code >= clear) {
                ok = false;
                break;
            } // a string before any was defined
            first = static_cast<uint8_t>(code);
            emit(first);
            prev = code;
            continue;
        }
        if (code > next || (code == next && next >= kMaxCodes)) {
            ok = false;
            break;
        }
        int c = code, sp = 0;
        if (code == next) {
            stack[sp++] = first;
            c = prev;
        }
        while (c >= clear && sp < kMaxCodes) {
            stack[sp++] = suffix[c];
            c = prefix[c];
        }
        first = static_cast<uint8_t>(c);
        stack[sp++] = first;
        while (sp > 0) emit(stack[--sp]);
        if (next < kMaxCodes) {
            prefix[next] = static_cast<uint16_t>(prev);
            suffix[next] = first;
            ++next;
            if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
        }
        prev = code;
    }
    // Whatever follows the end code in this frame's data is skipped.
    if (blockLeft) {
        if (m_nSize - m_nPos < blockLeft) return false;
        m_nPos += blockLeft;
    }
    if (!SkipSubBlocks()) return false;
    return ok;
}

} // namespace gifreference
