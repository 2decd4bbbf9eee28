// Texts of the formula system by number. The program installs the language
// library's lookup at start-up; until then (and in tests) built-in English
// texts stand in.
#pragma once

#include "win/CString.h"

using FormulaTextLoader = CString (*)(int number);

void SetFormulaTextLoader(FormulaTextLoader loader);
CString FormulaText(int number);

// Numbers of the texts used by the engine and the library.
enum FormulaTextNumber : int
{
    kTextCatchAllCategory = 4660,
    kTextBadCharacter = 5082,
    kTextTooManyFloats = 5083,
    kTextTooManyInts = 5084,
    kTextNameTooLong = 5085,
    kTextColonAtEnd = 5086,
    kTextTooManyVars = 5087,
    kTextTooManyLines = 5088,
    kTextUnknownWord = 5089,
    kTextNameDefinedAgain = 5090,
    kTextOperatorAtEnd = 5091,
    kTextBadOperatorPair = 5092,
    kTextAssignAfterKeyword = 5093,
    kTextAssignAfterOther = 5094,
    kTextNoClosingDoubleQuote = 5095,
    kTextNoClosingQuote = 5096,
    kTextMissingValue = 5097,
    kTextMissingOperator = 5098,
    kTextBadParenthesis = 5099,
    kTextUnopenedParenthesis = 5100,
    kTextUnclosedParenthesis = 5101,
    kTextFormulaReference = 5102,
    kTextTooLong = 5103,
    kTextNoArgumentList = 5104,
    kTextWrongArgumentCount = 5105,
    kTextPeriodWordName = 5106,
    kTextAlreadyRun = 5107,
    kTextRunFailed = 5108,
};
