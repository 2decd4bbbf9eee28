// The drawing file of one pane: the header line and one empty "DrawLine"
// element per object, in list order. Saving replaces the file atomically
// (a new file renamed over it); a file that cannot be read is renamed aside
// so that the next save cannot overwrite what the user drew.
#pragma once

#include "drawtools/DrawTypes.h"

#include <string>
#include <string_view>
#include <vector>

constexpr char kDrawFileHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
// Larger files are refused as damaged (a pane holds a few hundred objects).
constexpr size_t kMaxDrawFileBytes = 16u << 20;

// The file's text (UTF-8, no byte-order mark).
std::string FormatDrawingFile(const std::vector<tagDrawLine>& list);

enum class EDrawFileRead
{
    Ok,
    Damaged, // not a drawing file: nothing was appended
};

// Appends one object per well-formed "DrawLine" element (display colour =
// stored colour = the file's). An element whose type, times, offsets or
// prices are not numbers in range is left out and counted in nSkipped.
EDrawFileRead ParseDrawingFile(std::string_view text, std::vector<tagDrawLine>& list, int* nSkipped = nullptr);

// False when the folder or the file cannot be written (the old file stays).
bool SaveDrawingFile(const CString& path, const std::vector<tagDrawLine>& list);

enum class EDrawFileLoad
{
    Loaded,  // (an empty file counts as loaded)
    LoadedPartly, // some objects could not be read: the whole file was copied aside first
    Missing,
    SetAside, // damaged: renamed to the path plus ".damaged", logged
};
EDrawFileLoad LoadDrawingFile(const CString& path, std::vector<tagDrawLine>& list);
// The drawing file of a product's pane in a chart's folder of the user's
// folder ("<folder>/<code>.xml", "<code>_<pane>.xml" below the main pane);
// empty when the user's name is not a safe folder name.
CString PaneDrawingFilePath(const char16_t* folderName, DWORD codeId, int nPane);
