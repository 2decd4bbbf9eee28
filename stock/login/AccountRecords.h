// The account logic's records: a trading account linked to a mobile user of
// the account centre, and the answers the logic hands to its receivers. Every
// answer is a new heap record that belongs to its receiver, which deletes it.
// An answer is built afresh from the request it answers: a field that the
// request did not set is empty or zero, never left over from an earlier one.
//
// Texts are narrow (UTF-8, the "ANSI" text of this platform).
#pragma once

#include "win/Window.h"

#include <cstdint>
#include <string>
#include <vector>

// One trading account linked to a mobile user.
struct tagLinkedAccount
{
    int nEnv = 0; // 0 real, 1 demo
    int nCompanyId = 0;
    int nPlatformCustomerId = 0;
    std::string strCustomerNumber;
    std::string strReserved; // never filled
    int bBound = 0; // 1 bound to the user, 0 a candidate that may be bound
    std::string strMobilePhone;
    std::string strMobilePhonePrefix;
    std::string strUuid; // bound accounts only
    uint8_t bMatchPassword = 0; // the query's password matched this account
};
using LinkedAccountList = std::vector<tagLinkedAccount>;

// Account state of a phone user: 4100 to 4114 (EvaluateAccountState).
constexpr int ACCOUNT_STATE_FIRST = 4100;
constexpr int ACCOUNT_STATE_LAST = 4114;

// Status of a new demo account.
enum ENewDemoStatus : int
{
    NEWDEMO_CREATED = 0,
    NEWDEMO_NOT_JSON = -1, // also: the request failed (see the error texts)
    NEWDEMO_CODE_ERROR = -2,
    NEWDEMO_NO_ACCOUNT = -3,
};

struct tagNewDemoResult
{
    int nStatus = NEWDEMO_NOT_JSON;
    std::string strDemoAccount;
    std::string strPassword;
    std::string strErrorCode;
    std::string strErrorMessage;
};

// Answer of a binding (0x14CD real, 0x14CE demo).
struct tagBindResult
{
    uint8_t bReal = 0;
    int nResult = -1; // 0 when the account centre bound the account
    std::string strAccount; // the customer number of the request
    std::string strPassword; // the password of the request
    std::string strErrorCode;
    std::string strErrorMessage;
    std::string strUuid;
    std::string strMobilePhone;
    uint8_t bMatch = 0;
};

// Status of a download.
constexpr int DOWNLOAD_OK = 200;
constexpr int DOWNLOAD_FAILED = 1;

struct tagDownloadResult
{
    HWND hWnd = nullptr;
    int nStatus = DOWNLOAD_FAILED;
    UINT nMsg = 0;
    int nQueryType = 0;
    std::vector<char> data; // the reply body
    int nLength = 0; // bytes of data
    std::string strText; // always empty
};

// Phone login status (tagPhoneLoginResult::nStatus).
enum EPhoneLoginStatus : int
{
    PHONELOGIN_SEVERAL_DEMO = 0x200, // no usable real account, several demo accounts
    PHONELOGIN_REAL_MATCHED = 0x10, // the bound real account's password matched
    PHONELOGIN_NO_ACCOUNT = 0x800, // nothing to log in with
    PHONELOGIN_REAL_SEVERAL_DEMO = 0x1000, // a real account without a match, several demo accounts
    PHONELOGIN_DEMO = 0x1002, // the bound demo account
};

// Answer of the phone login (query type 0, message 0x78B).
struct tagPhoneLoginResult
{
    int nEnv = 0; // 1 the proposal is a real account, 0 a demo account
    int bByPhone = 1;
    std::string strReserved;
    std::string strAccount;
    std::string strPassword;
    int nStatus = PHONELOGIN_NO_ACCOUNT;
    uint8_t bMatch = 0;
    int nResult = 0;
    std::string strErrorCode;
    std::string strErrorMessage;
    int nHttpError = 0;
    std::string strHttpError;
    uint8_t bRealMatch = 0;
    uint8_t bDemoMatch = 0;
    int nAccountState = ACCOUNT_STATE_FIRST;
    std::string strRealAccount;
    std::string strDemoAccount;
};

// Answer of the demo-account query (query type 1, message 0x7F1).
enum EDemoQueryStatus : int
{
    DEMOQUERY_NONE = 1,
    DEMOQUERY_SEVERAL = 2,
    DEMOQUERY_BOUND = 3,
    DEMOQUERY_ONE_CANDIDATE = 4,
};

struct tagDemoQueryResult
{
    int nStatus = DEMOQUERY_NONE;
    std::string strDemoAccount;
    std::string strReserved;
    std::string strUuid;
    int nResult = 0;
    std::string strErrorCode;
    std::string strErrorMessage;
    uint8_t bMatch = 0;
    std::string strResult; // nResult as decimal text
    std::string strHttpError;
    int nAccountState = ACCOUNT_STATE_FIRST;
    LinkedAccountList candidates;
};

// Answer of the real-account query (query type 2, 0x7F0) and of the binding
// candidates (query types 3 and 4, 0x2217).
struct tagPhoneQueryResult
{
    int nStatus = 0;
    std::string strAccount;
    std::string strSecond;
    std::string strUuid;
    int nResult = 0;
    std::string strErrorCode;
    std::string strErrorMessage;
    int nFlag = 0;
    std::string strPhone;
    int nAccountState = ACCOUNT_STATE_FIRST;
    std::string strResult;
    std::string strHttpError;
    LinkedAccountList accounts;
};

// Messages of the answers.
constexpr UINT WM_PHONE_LOGIN_RESULT = 0x78B;
constexpr UINT WM_REAL_ACCOUNT_QUERY_RESULT = 0x7F0;
constexpr UINT WM_DEMO_ACCOUNT_QUERY_RESULT = 0x7F1;
constexpr UINT WM_NEW_DEMO_RESULT = 0x7F2;
constexpr UINT WM_BIND_CANDIDATES_RESULT = 0x2217;
constexpr UINT WM_BIND_REAL_RESULT = 0x14CD;
constexpr UINT WM_BIND_DEMO_RESULT = 0x14CE;
