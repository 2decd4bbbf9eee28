// The GIF decoder of the animation player: decodes a GIF87a/GIF89a file held
// in memory frame by frame into one 8-bit palette canvas with a 1-bit mask of
// the pixels drawn opaque. Frames are decoded on demand, one per call; nothing
// is cached per frame.
//
// The canvas covers only the part of the logical screen that the file's frames
// draw into (found by a walk over the frame headers at Open): a file may
// declare a screen of up to 16 Mi pixels and draw a few pixels on it, and
// zeroing and copying the whole screen for it cost far more than decoding.
// The rest of the screen reads as the background colour, never drawn opaque,
// which is what a whole-screen canvas would hold there.
//
// Within that part the canvas is held in tiles of 64 x 64 pixels, each made
// when a frame first draws into it: a frame may declare a large area and
// bring data for a few rows of it, and a tile never drawn into reads as the
// background, not opaque, as a cleared canvas does. What a picture costs
// follows the pixels its frames really draw.
//
// Damaged data never reads or writes outside the file data or the canvas: a
// frame that reaches beyond the logical screen is clipped to it, a frame
// whose data ends early or holds a code not yet defined shows what decoded,
// and a bad code size or a cut header ends the animation pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct tagGifDecoder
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
    // Palette index at a pixel of the logical screen, and whether it is drawn
    // opaque (the background and not opaque outside the part frames draw into).
    uint8_t PixelAt(int x, int y) const
    {
        if (!InCanvas(x, y)) return m_nBackground;
        const int cx = x - m_rcCanvas[0], cy = y - m_rcCanvas[1];
        const tagTile* t = TileAt(cx, cy);
        return t ? t->pixels[TilePixel(cx, cy)] : m_nBackground;
    }
    bool MaskAt(int x, int y) const
    {
        if (!InCanvas(x, y)) return false;
        const int cx = x - m_rcCanvas[0], cy = y - m_rcCanvas[1];
        const tagTile* t = TileAt(cx, cy);
        return t && ((t->mask[cy & (kTile - 1)] >> (cx & (kTile - 1))) & 1u);
    }
    bool InCanvas(int x, int y) const
    {
        return m_bHasCanvas && x >= m_rcCanvas[0] && x < m_rcCanvas[2] && y >= m_rcCanvas[1] && y < m_rcCanvas[3];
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

    // The part of the logical screen the canvas covers (left, top, right,
    // bottom): the union of every frame of the file as it lies on the screen.
    int m_rcCanvas[4] = {0, 0, 0, 0};

    // A tile of the canvas: palette indexes row by row, and one bit a pixel
    // (bit x of row y) for the pixels drawn opaque.
    static constexpr int kTileBits = 6;
    static constexpr int kTile = 1 << kTileBits;
    struct tagTile
    {
        uint8_t pixels[kTile * kTile];
        uint64_t mask[kTile];
    };
    // The tiles in use: for each tile of the part (row by row, m_nTilesAcross
    // a row) 1 + its place in m_tiles, 0 for one never drawn into since the
    // last clear; m_tileSlot holds the way back. m_tiles keeps the tiles of
    // earlier passes for reuse; the first m_nTilesUsed of them are in use.
    std::vector<uint32_t> m_tileOf;
    std::vector<uint32_t> m_tileSlot;
    std::vector<std::unique_ptr<tagTile>> m_tiles;
    size_t m_nTilesUsed = 0;
    int m_nTilesAcross = 0;
    // What disposal method 3 restores: the tiles the frame's area touched as
    // they were before the frame was drawn (the tiles it made since were
    // blank then, and are given up again).
    std::vector<std::pair<uint32_t, tagTile>> m_backup;
    size_t m_nTilesAtBackup = 0;
    bool m_bBackup = false;
    // Bytes the canvas holds (the tile table and the tiles made).
    size_t CanvasBytes() const
    {
        return m_tileOf.size() * sizeof(uint32_t) + m_tiles.size() * sizeof(tagTile) +
            m_backup.capacity() * sizeof(m_backup[0]);
    }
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
    // A frame's extensions and image descriptor as read from the file.
    struct tagFrameStart
    {
        bool gce = false;
        int disposal = 0;
        int delay = 0;
        bool transparent = false;
        uint8_t transparentIndex = 0;
        uint16_t left = 0, top = 0, w = 0, h = 0;
        uint8_t packed = 0;
    };
    // Reads up to and with the next image descriptor; false at the end of the
    // animation pass.
    bool ReadFrameStart(tagFrameStart& f);
    void ClipFrame(const tagFrameStart& f, int* rc) const;
    // The union of the frames of a pass, by a walk over the file that skips
    // the image data; sets the canvas's area and its tiles across.
    void MeasureCanvas();
    void BackupFrame();
    const tagTile* TileAt(int cx, int cy) const
    {
        const uint32_t id = m_tileOf[static_cast<size_t>(cy >> kTileBits) * static_cast<size_t>(m_nTilesAcross) +
                                     static_cast<size_t>(cx >> kTileBits)];
        return id ? m_tiles[id - 1].get() : nullptr;
    }
    static size_t TilePixel(int cx, int cy)
    {
        return (static_cast<size_t>(cy & (kTile - 1)) << kTileBits) | static_cast<size_t>(cx & (kTile - 1));
    }
    // The tile at a canvas pixel, made blank when it was not in use.
    tagTile& TileFor(int cx, int cy);
    void BlankTile(tagTile& t) const;
    bool Read(uint8_t& b);
    bool Read16(uint16_t& v);
    bool SkipSubBlocks();
    void CreateCanvas();
    void SetPalette(const uint32_t* colours, int count);
    void ClearCanvas();
    // Disposal method 2: the area back to the background, not opaque.
    void ClearRect(const int* rc);
    void ApplyDisposal();
    bool DecodeImage();
    void PutPixel(int x, int y, uint8_t index);
};
