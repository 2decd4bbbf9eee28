// The demo dealer's products as its configuration lists them: the file the
// build copies beside the dealer binary (ctest names the binary in
// RAVN5_DEALER).
#pragma once

#include <json/json.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace testsupport {

inline Json::Value DealerConfigProducts()
{
    const std::string dealer = std::getenv("RAVN5_DEALER") ? std::getenv("RAVN5_DEALER") : "";
    const std::string path = dealer.substr(0, dealer.rfind('/') + 1) + "config/dealer.json";
    std::ifstream f(path);
    Json::Value root;
    Json::CharReaderBuilder b;
    std::string err;
    EXPECT_TRUE(Json::parseFromStream(b, f, &root, &err)) << path << ": " << err;
    return root["products"];
}

} // namespace testsupport
