// Fuzz target of the drawing file reader: any text is read or refused as
// damaged; what is read writes back to a text that reads to the same text.
#include "drawtools/DrawFile.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<tagDrawLine> list;
    int skipped = 0;
    if (ParseDrawingFile(text, list, &skipped) != EDrawFileRead::Ok) {
        if (!list.empty()) std::abort(); // a refused file adds nothing
        return 0;
    }
    const std::string first = FormatDrawingFile(list);
    std::vector<tagDrawLine> again;
    if (ParseDrawingFile(first, again, &skipped) != EDrawFileRead::Ok || skipped != 0) std::abort();
    if (again.size() != list.size() || FormatDrawingFile(again) != first) std::abort();
    return 0;
}
