// The program put together in one place: ComposeProgram installs a provider
// for every call upward (the trade window roles, the login and disclaimer
// windows, the chart and quote-board views, the positions panel's factory
// and runners, the real/demo switching). main() calls it once at start-up;
// the tests that claim what a person sees call the same function.
#pragma once

#include <string>
#include <vector>

// Installs every registry, hook, runner, site and factory of the program,
// and begins its application context (the state every accessor answers
// from) when none is current. Called again it changes nothing.
void ComposeProgram();

// The slots still empty (each named); empty when the program is whole.
std::vector<std::string> ListEmptySlots();

// Writes each empty slot to the log; a debug build stops on one. Returns
// whether every slot is provided.
bool CheckCompositionAtStartup();

// The windows of the trade side go before the toolkit does (exit).
void ReleaseProgramWindows();

// Empties every slot ComposeProgram filled and frees its providers, while
// the toolkit still runs (the end of main, the end of a test).
void DecomposeProgram();

// Ends the program's application context after DecomposeProgram: its state
// (stores, configuration, caches) goes, the last made first, while the
// toolkit still runs.
void EndProgramContext();
