// The program's web pages: the three report windows of the trade side (the
// trade report and web-service chain, the economic calendar, the other news
// pages), the login side's part of the back-office login, and the hot-key
// dialog's help view. ComposeWebPages installs them; the windows are made
// on first use.
#pragma once

// Installs the web-login site and the hot-key help view factory.
void ComposeWebPages();
// Takes them out again (the end of main, the end of a test).
void DecomposeWebPages();
// Destroys the report windows while the toolkit still runs.
void ReleaseWebPages();
// Whether the web-login site is installed (the start-up check).
bool HasWebPagesComposed();

class CDlgReportHtml;
// The report window of an index (0..2) once made, else null.
CDlgReportHtml* FindWebReportWindow(int index);
// The trade side's language switch: the report windows on screen show their
// pages again in the new language.
void ReloadWebReportPages();

// The live-room panel, made over the main frame on first use.
struct tagLiveItem;
class CDlgLiveRoom;
bool HasWebLiveRoom();
bool IsWebLiveRoomVisible();
// Placed at the lower left in its large mode, on top.
void ShowWebLiveRoom();
// A broadcast starts: its card in the large mode, shown.
void ShowWebLiveProgramme(const tagLiveItem& item);
CDlgLiveRoom* FindWebLiveRoom();

// A report window shows a page: index 0 the first window with the trade
// report (page 0) or a web-service page (100..600, through the back-office
// login); index 1 a news page by its type (4 the calendar window, the other
// types the news window); index 2 the trade report through the news window.
void ShowWebReportWindow(int index, int page);
