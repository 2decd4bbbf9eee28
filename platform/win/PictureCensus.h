// Pictures of the program folder that the program asked for and did not find.
// Every picture loader of the layer reports here, so a missing file shows in
// the log once ("picture missing: img/x.png") instead of as an empty button,
// and a test can walk the windows and fail on any picture that is not shipped.
#pragma once

#include "win/CString.h"

#include <vector>

class QString;

// Called by the loaders after each try; only paths inside the program folder count.
void NotePictureLoad(const QString& path, bool found);
// The missing pictures so far, relative to the program folder, sorted.
std::vector<CString> MissingPictures();
