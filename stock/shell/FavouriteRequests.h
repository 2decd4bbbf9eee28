// The favourites requests of the chart and board context menus (message
// 0x52C of the main view). The block-name dialog belongs to the quote
// board's library, above the shell; it registers itself here at start-up.
#pragma once

#include "win/CString.h"

class CWnd;

// Asks the user for a new block's name; true with the name on OK.
using BlockNameDialogFn = bool (*)(CWnd* pParent, CString& strName);
void SetBlockNameDialog(BlockNameDialogFn fn);
BlockNameDialogFn GetBlockNameDialog();
