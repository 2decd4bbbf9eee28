// The per-test environment of the application: a private program folder,
// runtime folder (the instance socket) and data folder (the URL scheme's
// desktop entry), and a server list that points at a demo dealer.
#pragma once

#include "support/DealerProcess.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

class AppEnv
{
public:
    AppEnv()
    {
        ::chmod(runtimeDir.path().c_str(), 0700);
        Save("XDG_RUNTIME_DIR", runtimeDir.path());
        Save("XDG_DATA_HOME", dataDir.path());
    }
    ~AppEnv()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second.empty())
                unsetenv(it->first.c_str());
            else
                setenv(it->first.c_str(), it->second.c_str(), 1);
        }
    }
    // The demo environment's server list: the dealer's trade and message ports.
    void PointAt(const testsupport::DealerProcess& dealer) const
    {
        testsupport::PointAppFolderAtDealer(app, dealer);
    }

    testsupport::TempAppFolder app;
    testsupport::TempDir runtimeDir;
    testsupport::TempDir dataDir;

private:
    void Save(const char* name, const std::string& value)
    {
        const char* prev = std::getenv(name);
        m_saved.emplace_back(name, prev ? prev : "");
        setenv(name, value.c_str(), 1);
    }
    std::vector<std::pair<std::string, std::string>> m_saved;
};
