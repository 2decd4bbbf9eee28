// What the dealer tests that attack a running dealer from outside share: the
// shipped configuration with other limits, guessing threads that end with
// the test, and the figures a run prints ("figure: ...") so that a run
// against another dealer binary (RAVN5_DEALER) compares.
#pragma once

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace dealerattack {

// The shipped configuration with the given limits changed.
inline std::string ConfigWith(const testsupport::TempDir& dir, const Json::Value& limits)
{
    const char* bin = std::getenv("RAVN5_DEALER");
    std::ifstream in(std::filesystem::path(bin ? bin : "").parent_path() / "config" / "dealer.json");
    Json::Value root;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &errors)) << errors;
    for (const auto& key : limits.getMemberNames()) root["limits"][key] = limits[key];
    const std::string path = dir.file("dealer.json");
    std::ofstream(path) << Json::writeString(Json::StreamWriterBuilder(), root);
    return path;
}

// Guessing threads that end with the test, on a failed assertion too (a
// thread left running would end the whole program).
struct GuesserThreads
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    void StopAndJoin()
    {
        stop = true;
        for (auto& t : threads) t.join();
        threads.clear();
    }
    ~GuesserThreads() { StopAndJoin(); }
};

inline void Figure(const std::string& text)
{
    std::printf("figure: %s\n", text.c_str());
    std::fflush(stdout);
}

} // namespace dealerattack
