// The dealer's TLS identity: a key and a self-signed certificate for
// 127.0.0.1 and localhost in its state folder, made at the first start.
// Clients trust the certificate file or pin its SHA-256 fingerprint.
#pragma once

#include <memory>
#include <string>

namespace asio::ssl {
class context;
}

namespace dealer {

// "dealer-cert.pem" and "dealer-key.pem" (0600) in the state folder.
std::string DealerCertPath(const std::string& stateDir);
std::string DealerKeyPath(const std::string& stateDir);

// Creates the state folder (0700) when it is missing.
bool EnsureStateDir(const std::string& stateDir, std::string& error);

// Loads the key and certificate of the state folder, making both when neither
// is there (or only a key is: the certificate was never handed out). A server
// context (TLS 1.2 or later) with them; null with the reason otherwise.
std::shared_ptr<asio::ssl::context> LoadServerTls(const std::string& stateDir, std::string& error);

} // namespace dealer
