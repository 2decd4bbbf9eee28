// The quote board's colours in the two skins of the colour scheme: the grid's
// background, its alternate row background, text, lines, selection and header
// text, and the text colours of the column kinds (names, times, volumes, a
// changed volume, values, second volumes) and the background of a flashing
// cell. The board reads them at each restyle, so a skin switch recolours it.
#pragma once

#include "win/Gdi.h"

struct tagBoardScheme
{
    COLORREF back, altBack, text, line, selection, header;
    COLORREF name, time, volume, volumeChange, value, secondVolume, flash;
};

// The board's colours in the colour scheme's current skin (CColorManager).
const tagBoardScheme& GetBoardScheme();
