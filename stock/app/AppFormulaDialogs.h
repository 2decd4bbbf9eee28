// The chart's formula commands (edit this indicator, its parameters, its
// explanation) open the formula dialogs.
#pragma once

// Puts the formula dialogs in charge of the chart hooks' formula commands;
// the hooks in use before stay in charge of everything else.
void InstallFormulaDialogHooks();
