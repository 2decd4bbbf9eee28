// Where the texts of the windows landed on screen, for the window census.
// Once the census is asked for (armed at start-up), every text the device
// contexts draw is kept with what it reached: a window, in the box it took
// there, or a memory picture, in the picture's pixels. A copy of a picture
// (BitBlt and its kin) carries the picture's texts to where it lands, and an
// opaque fill or copy drops the texts it paints over, so that what is kept is
// what the pixels show. A window's real paint drops its texts in the area it
// paints before the paint draws them again. A copy carries, and a window's
// paint draws anew, a text when it covers half of the text's box or more; a
// fill hides one it covers whole. Pixels written without a call that says
// so are found at the next copy: a text whose inked rows and columns mostly
// changed since it was last copied is gone. The census then reads what the
// last real paints left on the windows, and paints nothing itself.
//
// A picture at least as large as the window being painted counts as that
// window's own double buffer: its texts land on the window at once too.
#pragma once

#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <vector>

struct tagPlacedText
{
    QPointer<QWidget> widget;
    QString strText;
    QRect rect; // in the widget's coordinates
};

// Keeps texts, and which windows were painted since they were shown, from
// now on (the census is asked for); without it nothing is kept and drawing
// costs one flag test.
void ArmPlacedTexts();
// The texts the windows show now: what their last paints left.
std::vector<tagPlacedText> ShownPlacedTexts();
// A window shown again shows nothing until it is painted: its texts go and
// it counts as unpainted until its first paint after the show.
void NoteWindowShown(QWidget* widget);
// Whether the window was painted since it was last shown (true while the
// census is not asked for).
bool WindowPaintedSinceShown(QWidget* widget);

// The window whose WM_PAINT runs, while its handler draws. The texts it had
// in the area being painted (half of a text's box or more) are dropped: the
// paint draws that area anew.
class CPaintingWindowScope
{
public:
    CPaintingWindowScope(QWidget* widget, const QRegion& painted);
    ~CPaintingWindowScope();
    CPaintingWindowScope(const CPaintingWindowScope&) = delete;
    CPaintingWindowScope& operator=(const CPaintingWindowScope&) = delete;

private:
    QWidget* m_pPrevious;
    QRegion m_previousArea;
    const void* m_pPreviousPixels;
};
