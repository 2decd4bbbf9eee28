// The check of a login name before it names anything on disk. The name
// becomes a folder under "UserData" and the name of the user's database
// before any authentication, so only names that cannot leave that folder are
// accepted.
#pragma once

#include "win/CString.h"

// Longest login name accepted, in UTF-16 units.
constexpr int kMaxUserNameLength = 64;

// True when the name is not empty, at most kMaxUserNameLength units, holds no
// path separator ("/" or "\\"), no drive colon, no control character, is not
// "." or ".." and does not contain "..", and does not begin or end with a
// blank or a dot (names the file system would change).
bool IsSafeUserName(const CString& name);
