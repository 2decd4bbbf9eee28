/*
 * Decodes a GIF held in memory frame by frame onto a canvas of palette indices. Open checks the
 * header, reads the global colours and walks the file once to find the area the frames cover;
 * NextFrame then disposes of the previous frame, decodes the next one and returns 0 at the end of
 * a pass, after which Rewind starts over. The canvas is split into tiles that come into use with
 * their first drawn pixel, so clearing and backup touch only used tiles. The data is not copied
 * and must outlive the decoder's use of it.
 */
#include "widgets/GifDecoder.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {
// Above this the canvas would be unreasonably large for any picture the
// program shows (16 Mi pixels).
constexpr size_t kMaxPixels = 16u * 1024u * 1024u;
constexpr int kMaxCodes = 4096;
} // namespace

void tagGifDecoder::Reset() { *this = tagGifDecoder(); }

// Reading keeps m_nPos at or below m_nSize. The bounds tests elsewhere rely on this: they compare
// m_nSize - m_nPos, which would wrap around if the position ran past the end.
bool tagGifDecoder::Read(uint8_t& b)
{
    if (m_nPos >= m_nSize) return false;
    b = m_pData[m_nPos++];
    return true;
}

// Low byte first: 0x90 0x01 reads as 400.
bool tagGifDecoder::Read16(uint16_t& v)
{
    uint8_t lo = 0, hi = 0;
    if (!Read(lo) || !Read(hi)) return false;
    v = static_cast<uint16_t>(lo | (hi << 8));
    return true;
}

// Walks a chain of length-prefixed blocks up to and including the zero length that ends it. A
// block longer than the remaining data moves the position to the end, so later reads fail too.
bool tagGifDecoder::SkipSubBlocks()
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

bool tagGifDecoder::Open(const uint8_t* data, size_t size)
{
    Reset();
    // 13 bytes are the signature (6) and the screen descriptor (7), which is why the reads below
    // need no check of their results.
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
    if (packed & 0x80) {
        // The low three bits hold the table size as a power of two: 7 means 256 colours and 768
        // bytes.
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
    }
    m_nFirstBlock = m_nPos;
    // Must come before CreateCanvas, which sizes the tile table from the measured rectangle.
    // Without global colours the canvas waits for the first frame that brings its own.
    MeasureCanvas();
    if (m_nGlobalCount) {
        CreateCanvas();
        SetPalette(m_global, m_nGlobalCount);
    }
    return true;
}

// Gives left, top, right and bottom, cut to the screen. On a screen 100 wide, a frame at 90 with
// width 20 spans 90 to 100; one at 120 gives 100 to 100, which is empty.
void tagGifDecoder::ClipFrame(const tagFrameStart& f, int* rc) const
{
    rc[0] = std::min<int>(f.left, m_nWidth);
    rc[1] = std::min<int>(f.top, m_nHeight);
    rc[2] = std::min<int>(f.left + f.w, m_nWidth);
    rc[3] = std::min<int>(f.top + f.h, m_nHeight);
}

void tagGifDecoder::MeasureCanvas()
{
    // The walk follows the frames as NextFrame meets them: a pass that ends
    // early on bad data only makes the union larger than needed. The loop
    // count is left for the first pass to find, as before.
    const size_t pos = m_nPos;
    const int loopCount = m_nLoopCount;
    // The union starts inside out, so the first visible frame replaces all four edges. If none is
    // visible it stays that way and is set to zero below.
    int u[4] = {m_nWidth, m_nHeight, 0, 0};
    tagFrameStart f;
    while (ReadFrameStart(f)) {
        if (f.packed & 0x80) {
            const size_t table = (size_t(1) << ((f.packed & 7) + 1)) * 3;
            if (m_nSize - m_nPos < table) break;
            m_nPos += table;
        }
        int rc[4];
        ClipFrame(f, rc);
        if (rc[2] > rc[0] && rc[3] > rc[1]) {
            u[0] = std::min(u[0], rc[0]);
            u[1] = std::min(u[1], rc[1]);
            u[2] = std::max(u[2], rc[2]);
            u[3] = std::max(u[3], rc[3]);
        }
        uint8_t minCode = 0;
        if (!Read(minCode) || !SkipSubBlocks()) break;
    }
    if (u[2] <= u[0] || u[3] <= u[1]) std::fill(std::begin(u), std::end(u), 0);
    std::copy(std::begin(u), std::end(u), m_rcCanvas);
    // Rounded up to whole tiles: with tiles of 64, a width of 130 needs 3.
    m_nTilesAcross = (u[2] - u[0] + kTile - 1) >> kTileBits;
    m_nPos = pos;
    m_nLoopCount = loopCount;
}

// Sets up only the table from canvas slot to tile, where 0 means no tile; pixel memory comes later
// in TileFor. A 4096 x 4096 canvas needs 4096 entries.
void tagGifDecoder::CreateCanvas()
{
    if (m_bHasCanvas) return;
    const size_t down = static_cast<size_t>((m_rcCanvas[3] - m_rcCanvas[1] + kTile - 1) >> kTileBits);
    m_tileOf.assign(down * static_cast<size_t>(m_nTilesAcross), 0);
    m_nTilesUsed = 0;
    m_bHasCanvas = true;
}

// The canvas holds indices and not colours, so old pixels would change colour under a new palette;
// it is cleared with the change. Entries beyond count become 0.
void tagGifDecoder::SetPalette(const uint32_t* colours, int count)
{
    std::fill(std::begin(m_palette), std::end(m_palette), 0u);
    std::copy(colours, colours + std::min(count, 256), m_palette);
    ClearCanvas();
}

void tagGifDecoder::ClearCanvas()
{
    // Only the tiles in use hold anything but the background.
    for (size_t i = 0; i < m_nTilesUsed; ++i) m_tileOf[m_tileSlot[i]] = 0;
    m_nTilesUsed = 0;
    // The backup refers to tiles by number, and those numbers are about to be given out again.
    m_bBackup = false;
}

// Pixels get the background index, while the empty mask records that nothing has been drawn on
// them.
void tagGifDecoder::BlankTile(tagTile& t) const
{
    std::memset(t.pixels, m_nBackground, sizeof t.pixels);
    std::memset(t.mask, 0, sizeof t.mask);
}

// Takes canvas coordinates that lie inside the canvas. With 3 tiles across, (130, 70) is slot 1 *
// 3 + 2 = 5. The first m_nTilesUsed tiles are in use, m_tileSlot leads from a tile back to its
// slot, and m_tileOf holds the tile number plus one.
tagGifDecoder::tagTile& tagGifDecoder::TileFor(int cx, int cy)
{
    const size_t slot = static_cast<size_t>(cy >> kTileBits) * static_cast<size_t>(m_nTilesAcross) +
        static_cast<size_t>(cx >> kTileBits);
    if (const uint32_t id = m_tileOf[slot]) return *m_tiles[id - 1];
    if (m_nTilesUsed == m_tiles.size()) {
        m_tiles.push_back(std::make_unique<tagTile>());
        m_tileSlot.push_back(0);
    }
    tagTile& t = *m_tiles[m_nTilesUsed];
    // The tile may be left over from an earlier frame or pass and still hold its old pixels.
    BlankTile(t);
    m_tileSlot[m_nTilesUsed] = static_cast<uint32_t>(slot);
    m_tileOf[slot] = static_cast<uint32_t>(++m_nTilesUsed);
    return t;
}

void tagGifDecoder::ClearRect(const int* rc)
{
    if (!m_bHasCanvas) return;
    // In canvas coordinates; tiles not in use are clear already.
    const int left = std::max(rc[0], m_rcCanvas[0]) - m_rcCanvas[0];
    const int top = std::max(rc[1], m_rcCanvas[1]) - m_rcCanvas[1];
    const int right = std::min(rc[2], m_rcCanvas[2]) - m_rcCanvas[0];
    const int bottom = std::min(rc[3], m_rcCanvas[3]) - m_rcCanvas[1];
    if (right <= left || bottom <= top) return;
    for (size_t i = 0; i < m_nTilesUsed; ++i) {
        const int tx = static_cast<int>(m_tileSlot[i] % static_cast<uint32_t>(m_nTilesAcross)) << kTileBits;
        const int ty = static_cast<int>(m_tileSlot[i] / static_cast<uint32_t>(m_nTilesAcross)) << kTileBits;
        const int x0 = std::max(left, tx), x1 = std::min(right, tx + kTile);
        const int y0 = std::max(top, ty), y1 = std::min(bottom, ty + kTile);
        if (x1 <= x0 || y1 <= y0) continue;
        tagTile& t = *m_tiles[i];
        // The columns x0..x1 of the tile as bits (x1 - x0 may be all 64).
        const int n = x1 - x0;
        // Four columns starting at column 8 of the tile give 0xF00. A full row is a case of its
        // own because shifting a 64-bit value by 64 is undefined.
        const uint64_t bits = (n == kTile ? ~uint64_t(0) : ((uint64_t(1) << n) - 1)) << (x0 - tx);
        for (int y = y0; y < y1; ++y) {
            std::memset(t.pixels + TilePixel(x0, y), m_nBackground, static_cast<size_t>(n));
            t.mask[y - ty] &= ~bits;
        }
    }
}

void tagGifDecoder::Rewind()
{
    m_nPos = m_nFirstBlock;
    m_nPrevDisposal = 0;
    m_nDisposal = 0;
    m_nFramesInPass = 0;
    std::fill(std::begin(m_rcPrev), std::end(m_rcPrev), 0);
    std::fill(std::begin(m_rcFrame), std::end(m_rcFrame), 0);
    // Setting the global palette again also undoes local colour tables and the white that
    // NextFrame writes over transparent entries.
    if (m_bHasCanvas && m_nGlobalCount)
        SetPalette(m_global, m_nGlobalCount);
    else
        ClearCanvas();
}

void tagGifDecoder::BackupFrame()
{
    // Only the frame's own area changes until the next frame restores it: the
    // tiles in use that it touches are kept as they are, and the tiles it
    // makes come after the ones in use now.
    m_backup.clear();
    // Tiles are only appended while the frame is drawn, so this count later separates its new
    // tiles from the older ones.
    m_nTilesAtBackup = m_nTilesUsed;
    m_bBackup = true;
    const int left = std::max(m_rcFrame[0], m_rcCanvas[0]) - m_rcCanvas[0];
    const int top = std::max(m_rcFrame[1], m_rcCanvas[1]) - m_rcCanvas[1];
    const int right = std::min(m_rcFrame[2], m_rcCanvas[2]) - m_rcCanvas[0];
    const int bottom = std::min(m_rcFrame[3], m_rcCanvas[3]) - m_rcCanvas[1];
    if (right <= left || bottom <= top) return;
    for (size_t i = 0; i < m_nTilesUsed; ++i) {
        const int tx = static_cast<int>(m_tileSlot[i] % static_cast<uint32_t>(m_nTilesAcross)) << kTileBits;
        const int ty = static_cast<int>(m_tileSlot[i] / static_cast<uint32_t>(m_nTilesAcross)) << kTileBits;
        if (tx + kTile <= left || tx >= right || ty + kTile <= top || ty >= bottom) continue;
        m_backup.emplace_back(static_cast<uint32_t>(i), *m_tiles[i]);
    }
}

// Disposal is put off until the next frame starts, so a finished frame stays on the canvas while
// it is shown. 2 clears its area, 3 brings back what was there before, and other values leave the
// picture as it is.
void tagGifDecoder::ApplyDisposal()
{
    if (!m_bHasCanvas) return;
    if (m_nPrevDisposal == 2) {
        ClearRect(m_rcPrev);
    } else if (m_nPrevDisposal == 3 && m_bBackup) {
        // Tiles made by the frame were blank before it: out of use again.
        for (size_t i = m_nTilesAtBackup; i < m_nTilesUsed; ++i) m_tileOf[m_tileSlot[i]] = 0;
        m_nTilesUsed = std::min(m_nTilesUsed, m_nTilesAtBackup);
        for (const auto& [i, tile] : m_backup) *m_tiles[i] = tile;
    }
}

// Reads on to the next image and gathers the extensions on the way; the settings start fresh for
// each frame. On success the position is just behind the image descriptor, at the local colours or
// the image data. It can change m_nLoopCount, which MeasureCanvas therefore restores.
bool tagGifDecoder::ReadFrameStart(tagFrameStart& f)
{
    f = tagFrameStart();
    for (;;) {
        uint8_t kind = 0;
        if (!Read(kind)) return false;
        if (kind == 0x21) {
            uint8_t label = 0;
            if (!Read(label)) return false;
            if (label == 0xF9) {
                uint8_t n = 0;
                if (!Read(n)) return false;
                if (n >= 4 && m_nSize - m_nPos >= n) {
                    const uint8_t* b = m_pData + m_nPos;
                    f.gce = true;
                    // A flag byte of 0x09 means disposal 2 with a transparent colour.
                    f.disposal = (b[0] >> 2) & 7;
                    f.transparent = (b[0] & 1) != 0;
                    f.delay = b[1] | (b[2] << 8);
                    f.transparentIndex = b[3];
                    m_nPos += n;
                } else if (m_nSize - m_nPos >= n) {
                    m_nPos += n;
                } else {
                    return false;
                }
                if (!SkipSubBlocks()) return false;
            } else if (label == 0xFF) {
                uint8_t n = 0;
                if (!Read(n)) return false;
                if (m_nSize - m_nPos < n) return false;
                const bool loopExt = n == 11 &&
                    (std::memcmp(m_pData + m_nPos, "NETSCAPE2.0", 11) == 0 ||
                     std::memcmp(m_pData + m_nPos, "ANIMEXTS1.0", 11) == 0);
                m_nPos += n;
                // Only looks ahead: the position stays at the sub-block, so SkipSubBlocks walks
                // over the whole chain afterwards.
                if (loopExt && m_nSize - m_nPos >= 4 && m_pData[m_nPos] >= 3 && m_pData[m_nPos + 1] == 1)
                    m_nLoopCount = m_pData[m_nPos + 2] | (m_pData[m_nPos + 3] << 8);
                if (!SkipSubBlocks()) return false;
            } else {
                if (!SkipSubBlocks()) return false;
            }
            continue;
        }
        if (kind != 0x2C) return false; // trailer or anything unknown ends the pass
        break;
    }
    return Read16(f.left) && Read16(f.top) && Read16(f.w) && Read16(f.h) && Read(f.packed);
}

int tagGifDecoder::NextFrame()
{
    if (!m_pData || m_nPos < m_nFirstBlock) return 0;
    tagFrameStart f;
    // Nothing has been drawn or disposed of yet, so the last picture remains when the pass ends
    // here.
    if (!ReadFrameStart(f)) return 0;
    const uint8_t packed = f.packed;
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
        // This clears the whole canvas, so disposal of the previous frame is needed only in the
        // other branch.
        SetPalette(local, count);
    } else {
        ApplyDisposal();
    }
    m_nDisposal = f.gce ? f.disposal : 0;
    m_bTransparent = f.gce && f.transparent;
    m_nTransparent = f.transparentIndex;
    m_nDelay = f.gce && f.delay > 0 ? f.delay : 1;
    m_bInterlace = (packed & 0x40) != 0;
    // The frame as it lies on the screen: the part outside is decoded but not drawn.
    ClipFrame(f, m_rcFrame);
    m_bFullScreen = f.left == 0 && f.top == 0 && f.w >= m_nWidth && f.h >= m_nHeight;
    // After the previous frame's disposal and before decoding, so that the backup holds exactly
    // the picture under this frame.
    if (m_bHasCanvas && m_nDisposal == 3) BackupFrame();
    m_nFrameLeft = f.left;
    m_nFrameTop = f.top;
    m_nFrameW = f.w;
    m_nFrameH = f.h;
    const bool complete = DecodeImage();
    if (m_bHasCanvas && m_bTransparent) m_palette[m_nTransparent] = 0xFFFFFF;
    std::copy(std::begin(m_rcFrame), std::end(m_rcFrame), std::begin(m_rcPrev));
    m_nPrevDisposal = m_nDisposal;
    ++m_nFramesInPass;
    // Data that ends inside the frame: what decoded stays, and the pass ends here.
    if (!complete) m_nPos = m_nSize;
    return 1;
}

void tagGifDecoder::PutPixel(int x, int y, uint8_t index)
{
    if (!InCanvas(x, y)) return;
    // A transparent pixel leaves what lies beneath and brings no tile into use.
    if (m_bTransparent && index == m_nTransparent) return;
    const int cx = x - m_rcCanvas[0], cy = y - m_rcCanvas[1];
    tagTile& t = TileFor(cx, cy);
    t.pixels[TilePixel(cx, cy)] = index;
    t.mask[cy & (kTile - 1)] |= uint64_t(1) << (cx & (kTile - 1));
}

// LZW with variable code widths up to 12 bits. Returns false when the data
// ended early, a code was bad or the code size is out of range.
bool tagGifDecoder::DecodeImage()
{
    uint8_t minCode = 0;
    if (!Read(minCode)) return false;
    // Codes start one bit wider than this and may reach 12 bits, so 11 is the largest usable size.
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
        // Pixels beyond the frame's area are dropped. Those outside the canvas still count, since
        // the position of the next pixel depends on it.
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
        // Skips passes that have no row in a low frame: at height 5 the rows come as 0, 4, 2, 1,
        // 3, and at height 2 as 0, 1.
        while (py >= fh && pass < 3) {
            ++pass;
            py = kStart[pass];
        }
    };

    uint16_t prefix[kMaxCodes];
    uint8_t suffix[kMaxCodes];
    uint8_t stack[kMaxCodes + 1];
    // With a minimum size of 8, clear is 256, end is 257, the first new string is 258 and codes
    // start at 9 bits.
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
                // The terminator has been read already, so there is nothing left to skip. A
                // missing end code is accepted if all pixels have been written.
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
            // Resetting next is enough to empty the table: codes above it are refused, and old
            // entries are overwritten before they can be used.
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
        // The code being defined right now stands for the previous string plus its own first
        // symbol. After a lone 5, code 258 thus gives 5, 5.
        if (code == next) {
            stack[sp++] = first;
            c = prev;
        }
        // The chain yields the symbols from last to first, hence the stack; it ends at a plain
        // symbol, which is the first of the string.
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
            // The width grows once next no longer fits: at 512 from 9 to 10 bits. A full table
            // stays as it is, at 12 bits, until a clear code.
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
    // An end code that comes before all pixels are written still counts as complete; the remaining
    // pixels keep what was on the canvas.
    return ok;
}
