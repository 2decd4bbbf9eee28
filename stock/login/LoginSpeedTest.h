// The login's side of the server speed test: the servers the speed-test
// library measures (the login's lists, or the environment's when no login
// name is given) and the program's one tester that the main frame drives.
#pragma once

#include "login/LoginServers.h"
#include "speedtest/VandrelTester.h"

#include <vector>

// The login's servers as the speed-test library lists them.
std::vector<tagSpeedTestServer> ToSpeedTestServers(const std::vector<tagLoginServer>& servers);

// The servers of a kind: the user's downloaded lists while they are ready and
// a user is named, else the environment's; with the environment's TLS trust.
tagSpeedTestTargets GetLoginSpeedTestTargets(int kind, const CString& user);

// Registers the server source and, once, installs the program's tester for
// the main frame (created and initialised here, released at exit).
void InstallLoginSpeedTester();
