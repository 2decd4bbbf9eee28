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
// Damaged data never reads or writes outside the file data or the canvas: a
// frame that reaches beyond the logical screen is clipped to it, a frame
// whose data ends early or holds a code not yet defined shows what decoded,
// and a bad code size or a cut header ends the animation pass.
#pragma once

#include <cstddef>
#include <cstdint>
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
        return m_canvas[static_cast<size_t>(y - m_rcCanvas[1]) * m_nStride + static_cast<size_t>(x - m_rcCanvas[0])];
    }
    bool MaskAt(int x, int y) const
    {
        if (!InCanvas(x, y)) return false;
        const int cx = x - m_rcCanvas[0];
        return (m_mask[static_cast<size_t>(y - m_rcCanvas[1]) * m_nMaskStride + static_cast<size_t>(cx >> 3)] >>
                (7 - (cx & 7))) &
            1;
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
    // The canvas and mask (rows rounded up to 4 bytes) over that part, and
    // what disposal method 3 restores: the frame's own area, pixel by pixel,
    // as it was before the frame was drawn (one byte a pixel for the mask).
    std::vector<uint8_t> m_canvas;
    std::vector<uint8_t> m_mask;
    std::vector<uint8_t> m_backup;
    std::vector<uint8_t> m_backupMask;
    int m_rcBackup[4] = {0, 0, 0, 0};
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
    // the image data; sets the canvas's area and strides.
    void MeasureCanvas();
    void BackupFrame();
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
