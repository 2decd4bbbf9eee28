// The formula dialogs as the chart and the program's composition open them.
#pragma once

#include "win/CString.h"

class CWnd;

// The parameter dialog of a formula for a chart: periodCode is the chart's
// period, defaultsMode non-zero on the time-sharing and tick charts (their
// parameters are the formula's defaults). True when OK changed the values.
bool RunIndicatorParamDialog(CWnd* pOwner, const CString& strName, int periodCode, int defaultsMode);
// The formula editor on a formula of the store, or on a new formula when
// the name is empty. A formula protected by a password asks for it first.
// True when the formula was saved.
bool RunFormulaEditor(CWnd* pOwner, const CString& strName);
// The editor on a new formula: the name it was saved under, empty when cancelled.
CString RunNewFormulaEditor(CWnd* pOwner);
// The explanation of a formula in the note dialog, read-only.
void ShowFormulaExplanation(CWnd* pOwner, const CString& strName);
