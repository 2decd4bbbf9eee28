// The trading controller's feed of the positions pane, as the program's trade
// windows forward it to the panel (each does nothing while no panel exists).
#pragma once

#include "win/CString.h"

#include <string>

struct RAVN5_CHICANG_INDENT;
struct tagQuoteSnapshot;

void IndentPaneInsertRow(const RAVN5_CHICANG_INDENT& row);
void IndentPaneUpdateRow(const RAVN5_CHICANG_INDENT& row);
void IndentPaneRemoveRow(const CString& idText);
void IndentRefreshAccountLine();
void IndentClearPanes();
void IndentShowPositionsPane(int show);
bool IsIndentPaneVisible();
void IndentOnQuoteUpdate(const tagQuoteSnapshot& quote);
void IndentReloadTexts();
void IndentTimeZoneChanged();
