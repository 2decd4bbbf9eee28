// A fresh program folder, configuration and client store for each test.
#pragma once

#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "win/Profile.h"
#include "support/TestSupport.h"
#include "platform/ClientStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

class ConfigFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfig::DestroyInstance();
        CClientStore::ReleaseInstance();
        g_nLanguage = 0;
        // The per-user mirrors outlive a test's user: a flag another test set
        // would be written into this test's files by the exit save.
        CUserUsageHabit::GetInstance()->ResetMirrors();
        m_prevMarketData = CConfig::SetMarketDataLink(nullptr);
        m_prevLogin = CConfig::SetLoginSource(nullptr);
        m_prevColumns = CConfig::SetColumnSets(nullptr);
    }
    void TearDown() override
    {
        CConfig::DestroyInstance();
        CClientStore::ReleaseInstance();
        // Links a test replaced go back to what the program registered.
        CConfig::SetMarketDataLink(m_prevMarketData);
        CConfig::SetLoginSource(m_prevLogin);
        CConfig::SetColumnSets(m_prevColumns);
        g_nLanguage = 0;
    }

    CConfig* Cfg() { return CConfig::GetInstance(); }
    CClientStore* Store() { return CClientStore::GetInstance(); }

    // Opens the user's database and makes the user current, as the login does.
    void LoginAs(const char16_t* name)
    {
        ASSERT_EQ(Store()->OpenDb(name), 1);
        ASSERT_TRUE(Cfg()->SetCurrentUser(name, CString(), 0));
    }

    // The whole user blob; false when absent.
    bool UserBlob(int type, std::string& out)
    {
        int size = 0;
        if (!Store()->LoadUserConfigParamBlobInfo(type, nullptr, size)) return false;
        out.assign(static_cast<size_t>(size), '\0');
        if (size == 0) return true;
        return Store()->LoadUserConfigParamBlobInfo(type, out.data(), size) != 0;
    }
    void PutUserBlob(int type, const std::string& data)
    {
        ASSERT_EQ(Store()->SavUserConfigParamBlobInfo(type, data.data(), static_cast<int>(data.size())), 1);
    }
    template <class T>
    static std::string Raw(const T& v)
    {
        return std::string(reinterpret_cast<const char*>(&v), sizeof v);
    }

    CString Path(const char* rel) const { return CString(m_app.file(rel)); }
    CString Ini(const char* file, const char16_t* section, const char16_t* key)
    {
        return GetPrivateProfileCString(section, key, u"<none>", Path(file));
    }

    testsupport::TempAppFolder m_app;
    IConfigMarketData* m_prevMarketData = nullptr;
    IConfigLoginSource* m_prevLogin = nullptr;
    IConfigColumnSets* m_prevColumns = nullptr;
};
