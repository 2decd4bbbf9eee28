// The image object of the in-house control library: a picture of several
// state frames (normal, pressed, hover, disabled) stacked vertically or side
// by side, drawn stretched into a rectangle.
#pragma once

#include "win/CString.h"
#include "win/Geometry.h"

#include <memory>

class CDC;
class QImage;

class CImageObj
{
public:
    CImageObj();
    ~CImageObj();
    CImageObj(const CImageObj&) = delete;
    CImageObj& operator=(const CImageObj&) = delete;

    // Loads the picture file (UTF-16 path) cut into nStates frames; direction
    // 1 stacks them vertically, 0 side by side. The type names the format
    // ("png"); an empty type lets the file tell. False when the file cannot
    // be decoded (the object is then empty).
    BOOL SetImage(const CString& path, int nStates, int nDirection, LPCTSTR type);
    // The same from the program's picture resource of that number: the file
    // "img/png/<number>.png" of the program folder.
    BOOL SetImage(UINT nResourceId, int nStates, int nDirection, LPCTSTR type);
    // Frees the picture; the object is empty until the next SetImage.
    void Release();
    // Draws the frame of the state (0 normal, 1 pressed/checked, 2 hover,
    // 3 disabled) stretched over the rectangle; a state the picture lacks
    // shows frame 0, faded for the disabled state. Nothing when empty.
    void DrawPng(CDC* dc, const CRect& rect, int state) const;
    bool IsEmpty() const;
    int GetStateCount() const { return m_nStates; }
    // The size of one state's frame in the picture (0 x 0 when empty).
    CSize GetFrameSize() const;
    // The frame of a state as DrawPng picks it.
    int FrameOf(int state) const { return state >= 0 && state < m_nStates ? state : 0; }

private:
    std::unique_ptr<QImage> m_image;
    int m_nStates = 1;
    int m_nDirection = 1;
};
