// The per-test environment of the application: a private program folder,
// runtime folder (the instance socket) and data folder (the URL scheme's
// desktop entry), and a server list that points at a demo dealer.
#pragma once

#include "support/DealerProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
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
    void PointAt(const testsupport::DealerProcess& dealer) const { testsupport::PointAppFolderAtDealer(app, dealer); }

    // The program tests point the demo server list at their dealer; this
    // keeps the rest of the shipped list (the toolbar's buttons among it) as
    // a person gets it.
    void KeepShippedServerList() const
    {
        const char* runtime = std::getenv("RAVN5_RUNTIME");
        ASSERT_TRUE(runtime) << "RAVN5_RUNTIME names the shipped program folder";
        const std::string shipped = testsupport::ReadFile(std::string(runtime) + "/config/zqsvrDemo.ini");
        static const std::set<std::string> kPointed = {"[ZQGAMESVR]", "[ZQMARKETSVR]", "[TLS]"};
        std::string kept;
        bool keep = false;
        size_t at = 0;
        while (at < shipped.size()) {
            size_t end = shipped.find('\n', at);
            if (end == std::string::npos) end = shipped.size();
            std::string line = shipped.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty() && line[0] == '[') keep = !kPointed.count(line);
            if (keep) kept += line + "\n";
        }
        const std::string file = app.file("config/zqsvrDemo.ini");
        testsupport::WriteFile(file, testsupport::ReadFile(file) + kept);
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
