// The device report sent once after a login: the login names and the
// program's version, posted as JSON to the web service of "zqclt.ini".
#pragma once

#include "platform/TradeRecords.h"

#include <string>

class ITradeSideHooks;

class CDeviceReport
{
public:
    // The report's JSON text for the logged-in user and the program version.
    static std::string BuildBody(const tagTradeUserInfo& user, const std::string& version);
    // Posts it through the hooks, or itself on a worker thread when they
    // leave it (nothing is sent without a configured web-service host); the
    // calling thread never waits for the service.
    static void Send(ITradeSideHooks& hooks, const tagTradeUserInfo& user);
};
