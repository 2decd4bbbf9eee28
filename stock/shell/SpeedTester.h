// The server speed tester the main frame drives: the speed-test library's
// tester, installed by the login at start-up; without one the frame's test
// steps do nothing. The end of a test arrives as the registered message with
// the kind tested in lParam (0 trade servers, 1 quote servers).
#pragma once

#include "speedtest/VandrelTester.h"

using ISpeedTester = IVandrelTester;

void SetSpeedTester(ISpeedTester* tester);
ISpeedTester* GetSpeedTester();
