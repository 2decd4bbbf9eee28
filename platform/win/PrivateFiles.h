// The user's own files: everything under the program folder's "UserData/"
// (remembered accounts and password cipher text, settings, cookies, the
// client store) is readable by the user alone, folders 0700 and files 0600,
// set explicitly so that the umask does not matter.
#pragma once

#include <string>

// True when the path is the program folder's "UserData" folder or lies in it
// (compared after resolving "." and ".." in the text).
bool IsUserDataPath(const std::string& path);

// True when the path is the folder or lies in it, compared as IsUserDataPath
// compares.
bool IsPathWithin(const std::string& path, const std::string& folder);

// Creates the folder and its missing parents. Folders from "UserData" down
// are made 0700, those that exist already too. False when it cannot.
bool CreatePrivateFolder(const std::string& dir);

// Makes an existing file 0600 (a symbolic link is left alone). False when
// the file is missing or its mode cannot be set.
bool MakeFilePrivate(const std::string& path);

// Makes a whole tree owner-only: the folder and every folder in it 0700,
// every file 0600. Links are not followed. Returns the number of entries
// whose mode had to change.
int MakeTreePrivate(const std::string& root);
