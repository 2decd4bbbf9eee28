// A program folder of its own and the demo dealer on free loopback ports for
// each test of the HTTP layer.
#pragma once

#include "core/Config.h"
#include "support/DealerProcess.h"
#include "core/HttpRequest.h"
#include "win/Profile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <memory>
#include <string>

class HttpFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfig::DestroyInstance();
        m_app = std::make_unique<testsupport::TempAppFolder>();
        m_dealer = std::make_unique<testsupport::DealerProcess>();
        ASSERT_TRUE(m_dealer->Ready()) << m_dealer->Stderr();
    }
    void TearDown() override
    {
        m_dealer.reset();
        CConfig::DestroyInstance();
        m_app.reset();
    }

    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_dealer->WebPort()) + path;
    }
    // Writes a value of the client ini of this test's program folder.
    void SetClientIni(const char16_t* section, const char16_t* key, const std::string& value)
    {
        const CString ini = CString(m_app->file("config/zqclt.ini").c_str());
        ASSERT_TRUE(WritePrivateProfileStringW(section, key, CString(value.c_str()), ini));
    }
    // GET of a dealer path, parsed as JSON.
    Json::Value GetJson(const std::string& path, bool cookieJar = false)
    {
        std::string body;
        int len = 0;
        const int rc = CurlHttpRequest("", Url(path).c_str(), "", body, len, false, cookieJar, false);
        EXPECT_EQ(rc, 0) << path;
        return ParseJson(body);
    }
    static Json::Value ParseJson(const std::string& text)
    {
        Json::Value v;
        Json::CharReaderBuilder b;
        std::string errors;
        std::unique_ptr<Json::CharReader> r(b.newCharReader());
        EXPECT_TRUE(r->parse(text.data(), text.data() + text.size(), &v, &errors)) << text;
        return v;
    }

    std::unique_ptr<testsupport::TempAppFolder> m_app;
    std::unique_ptr<testsupport::DealerProcess> m_dealer;
};
