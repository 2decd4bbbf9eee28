// Where the texts of the windows landed on screen, for the window census: while
// it is open, every text the device contexts draw is kept with the window it
// reached and its box there. A text drawn on a memory picture reaches the
// window the picture is copied to (BitBlt and its kin carry it along); a
// picture at least as large as the window being painted counts as that
// window's own double buffer.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

struct tagPlacedText
{
    QPointer<QWidget> widget;
    QString strText;
    QRect rect; // in the widget's coordinates
};

// Opens the census (forgetting what an earlier one kept).
void StartPlacedTexts();
bool PlacedTextsOpen();
// Ends it and hands back what landed on windows.
std::vector<tagPlacedText> StopPlacedTexts();

// The window whose WM_PAINT runs, while its handler draws.
class CPaintingWindowScope
{
public:
    explicit CPaintingWindowScope(QWidget* widget);
    ~CPaintingWindowScope();
    CPaintingWindowScope(const CPaintingWindowScope&) = delete;
    CPaintingWindowScope& operator=(const CPaintingWindowScope&) = delete;

private:
    QWidget* m_pPrevious;
};
