// Plays an animated GIF file into rectangles of windows. The player decodes
// the file itself (tagGifDecoder), one frame per tick, and paces the frames
// on the GUI thread: with an owner window on that window's timer (the owner
// forwards the timer to OnTick), otherwise on a timer of its own. The
// targets repaint the frame from their paint handlers (DrawTarget); the
// player only invalidates them.
#pragma once

#include "widgets/GifDecoder.h"
#include "win/Gdi.h"
#include "win/Window.h"

#include <memory>
#include <mutex>
#include <vector>

class QImage;
class QTimer;

struct tagGifTarget
{
    HWND hWnd;
    RECT rect;
};

class CGifPlayer
{
public:
    CGifPlayer();
    ~CGifPlayer();
    CGifPlayer(const CGifPlayer&) = delete;
    CGifPlayer& operator=(const CGifPlayer&) = delete;

    // Stops, reads the whole file and parses its header; false when the file
    // cannot be read or is no GIF (the player then has no data).
    BOOL LoadFromFile(LPCTSTR path);
    // The same from bytes in memory (copied).
    BOOL LoadFromMemory(const void* data, size_t size);
    CSize GetImageSize() const;
    void SetTargetRect(HWND hWnd, const RECT& rect);
    // Draws the current frame into the DC at every target of that window.
    void DrawTarget(HWND hWnd, CDC* dc);
    void Play();
    void Stop();
    void OnTick();
    void RedrawTargets();

    // The current frame as a picture (transparent where the mask is clear);
    // a null image without a canvas.
    QImage CurrentFrame() const;
    bool IsTicking() const { return m_bTicking; }
    // The interval of the next tick in ms (0 when none is scheduled).
    int NextInterval() const { return m_nNextInterval; }

    tagGifDecoder* m_pDecoder;
    std::vector<uint8_t> m_data;
    int m_bPlaying = 1;
    HWND m_hOwner = nullptr;
    UINT_PTR m_nTimerId = 1;
    int m_bTransparent = 1;
    int m_bStretch = 0;
    std::vector<tagGifTarget> m_targets;
    // Passes completed since Play or the last load.
    int m_nLoopCounter = 0;

private:
    void StartTick(int ms);
    void StopTick();
    BOOL Adopt();

    mutable std::recursive_mutex m_lock;
    std::unique_ptr<tagGifDecoder> m_decoder;
    std::unique_ptr<QTimer> m_pTimer;
    bool m_bTicking = false;
    int m_nNextInterval = 0;
};
