// The pages the program brings along, written as page blobs: the main view
// builds them as it builds every stored page, by restoring the blob.
#pragma once

#include "win/Geometry.h"

#include <cstdint>
#include <vector>

// Quote board on the left (1 its grid list, 0 its tiles), one chart with the
// drawing-tools strip along its top in the middle, the trade detail on the
// right, laid out over the work area. The program builds it with the grid
// list; the installation ships it with the tiles.
std::vector<uint8_t> DefaultPageBlob(const CRect& rcWork, int32_t nBoardListMode);
// The quote board across the top, one chart below it.
std::vector<uint8_t> BoardOverChartPageBlob(const CRect& rcWork);
