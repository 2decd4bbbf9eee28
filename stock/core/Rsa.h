// RSA public-key encryption (PKCS#1 v1.5) of the web-login parameters.
#pragma once

#include <string>

// The text cut into equal pieces of at most 117 bytes, each encrypted with the
// public key of the named PEM file, or with the installation's web-login key
// when no name is given or the file cannot be read; the result is the
// concatenation of the cipher blocks (128 bytes each for the 1024-bit key).
// Empty for an empty text, and when any piece cannot be encrypted: a partial
// cipher text would be sent as if it were whole.
// A relative file name is taken from the program folder.
std::string RsaEncryptLoginParam(const std::string& text, const char* keyFile = nullptr);

// The whole text encrypted as one block with the public key of the named PEM
// file. Empty when the name or the text is empty, the file cannot be read,
// holds no public key, or the text is too long for one block.
std::string RsaEncryptWithPemFile(const char* keyFile, const std::string& text);
