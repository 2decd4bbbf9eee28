// What every test program's batch parses first: the program's common
// headers and GoogleTest's, precompiled once for all test programs
// (unoptimised, as their own files are).
#pragma once

#include "Precompiled.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
