// Texts the layer draws while a census is open. A test opens it, lets the
// windows paint, and reads back every text that reached a device context
// (TextOut, ExtTextOut, DrawText), so it can check what a person reads in
// the painted windows, not only what the controls hold.
#pragma once

#include "win/CString.h"
#include "win/WinTypes.h"

#include <vector>

// Starts a census (forgetting an earlier one's texts); drawing is not slowed
// while none is open.
void StartTextCensus();
// Ends the census and hands back the distinct texts drawn since it started.
std::vector<CString> StopTextCensus();
// Called by the text drawing calls of the device context; count -1 reads to
// the terminating zero. Costs one flag test while no census is open.
void NoteDrawnText(const char16_t* text, int count);

// The one-line texts drawn into a box too narrow for them while a text
// census is open (cut off at the box's edge or ended with an ellipsis),
// measured in the font they were drawn with.
struct tagCutText
{
    CString strText;
    int nBoxWidth = 0;
    int nTextWidth = 0;
};
bool TextCensusOpen();
void NoteCutText(const char16_t* text, int count, int boxWidth, int textWidth);
// The cut texts of the census that StopTextCensus last ended.
std::vector<tagCutText> CutTextsOfLastCensus();

// The colours of the texts drawn while a colour census is open: each text
// with its colour and the ground it went onto (the background colour in
// opaque mode, else the commonest colour of the pixels under its box just
// before it was drawn). A text drawn where the pixels cannot be read back is
// left out. Like the text census, it costs one flag test while closed.
struct tagDrawnTextColours
{
    CString strText;
    COLORREF crText = 0;
    COLORREF crGround = 0;
};
void StartColourCensus();
std::vector<tagDrawnTextColours> StopColourCensus();
bool ColourCensusOpen();
void NoteDrawnColours(const char16_t* text, int count, COLORREF crText, COLORREF crGround);
