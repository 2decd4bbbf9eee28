// Price, volume and time texts, exact price arithmetic at a product's
// decimals, product code ids and the display time zone.
#pragma once

#include "win/CString.h"
#include "win/WinTypes.h"

#include <cstdint>
#include <string>

// The empty marker: a quote float whose bits equal it is missing. 0 until
// the central store's Init sets all bits.
extern uint32_t g_dwEmptyMarker; // stays: one fixed value, set when the store starts
bool IsEmptyValue(float x);
float EmptyFloat();

// Display time zone in whole hours (-12..12).
int& DisplayTimeZoneOfContext();
#define g_nDisplayTimeZone (DisplayTimeZoneOfContext())

struct tagDateTimeParts
{
    int32_t nYear;
    int32_t nMonth; // 1..12
    int32_t nDay;
    int32_t nHour;
    int32_t nMinute;
    int32_t nSecond;
    int32_t nDayOfYear; // 0 based
    int32_t nWeekday; // 0 Sunday
};
static_assert(sizeof(tagDateTimeParts) == 32);

// ---- price texts ----
bool IsNearZeroAt(int digits, double x);
void FormatPrice(CString& out, int digits, double x);
void FormatPriceOrDash(CString& out, bool keepZero, int digits, double x);
void FormatFloatPrice(CString& out, int digits, float x, bool keepZero);

// ---- volume texts ----
void FormatSignedVolume(CString& out, float x);
void FormatVolume(CString& out, float x);

// ---- rounding and exact arithmetic ----
double RoundPrice(int digits, double x);
double RoundByFormat(int digits, double x);
double SubtractPrices(int digits, double a, double b);
double AddPrices(int digits, double a, double b);
double MultiplyPrices(int digits, double a, double b);
double MultiplyByCount(int count, double x);
double DividePrices(int digits, double a, double b);
int PriceDiffInPoints(int digits, double a, double b);
double PriceDiffInSteps(int digits, BYTE multiplier, double a, double b);
double ScaleByPow10(int digits, double x);
double DiffTimesPow10(int digits, double a, double b);
int CountDigitsMinusOne(int64_t v);

// ---- product code ids ----
DWORD CodeStringToInt(const char* text);
DWORD CodeStringToInt(const CString& text);
std::string CodeIntToString(DWORD id);
CString CodeIntToCString(DWORD id);

// "BZ7" -> "UKOil1712", "CLF8" -> "USOil1801"; other codes stay as they are.
bool FormatFuturesContractName(const CString& code, CString& out);

// ---- times ----
void FormatTimeInZone(int64_t t, CString& out);
void SplitTimeInZone(int64_t t, tagDateTimeParts& parts);
int SplitTimeGmt(int64_t t, tagDateTimeParts& parts);
// Start and end (UTC seconds) of the US daylight-saving window of a year:
// 02:00 UTC of the second Sunday of March and of the first Sunday of November.
void GetUsDstWindowOfYear(int year, int64_t& start, int64_t& end);
int IsUsStandardTime(int64_t t);
int LoadTimeZoneSetting();
void SetTimeZoneSetting(int hours);

// ---- narrow/wide buffers (code page 936, 65001 UTF-8; 0 the ANSI page) ----
char* WideToMultiByteBuffer(char* buffer, const char16_t* text, int bufferSize, UINT codePage);
char16_t* MultiByteToWideBuffer(char16_t* buffer, const char* text, int sizeInChars, UINT codePage);
