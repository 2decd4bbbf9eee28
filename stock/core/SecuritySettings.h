// The cipher keys of the installation, read from "config/security.ini" of the
// program folder. They are settings rather than constants so that an
// installation can change them together with the dealer's services; the
// shipped values are the ones every existing installation uses, so stored
// passwords and the dealer's web services keep working.
// The keys are never written to the log, and the files that hold them are
// the user's alone.
#pragma once

#include <string>

struct tagSecuritySettings
{
    std::string strUrlParamAesKey; // AES-128 key of the URL protocol's parameters, 16 bytes or empty
    std::string strPasswordDesKey; // DES key of the remembered passwords, 8 bytes or empty
    std::string strRsaPublicKeyPem; // PEM text of the web-login public key, or empty
};

// The settings, read on first use and again when the program folder changed.
// A missing or malformed value is empty (and logged, by name only); the
// cipher that needs it then fails.
tagSecuritySettings GetSecuritySettings();
// Forgets what was read so that the next call reads the file again (after
// the file was changed while the program runs).
void ReloadSecuritySettings();

// Makes "config/security.ini" of the given program folder and the key file it
// names (when inside that folder) readable by the user alone (0600). Called
// whenever the settings are read, and at start-up.
void ProtectSecurityFiles(const std::string& folder);
