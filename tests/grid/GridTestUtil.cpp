/*
 * Routes the grid's notices, page requests and scroll ranges to Owner's recorders.
 */
#include "GridTestUtil.h"

namespace gridtest {

BEGIN_MESSAGE_MAP(Owner, CWnd)
ON_MESSAGE(WM_NOTIFY, OnNotify)
ON_MESSAGE(WM_GRID_PAGEREQUEST, OnPage)
ON_MESSAGE(WM_GRID_HSCROLLRANGE, OnHRange)
END_MESSAGE_MAP()

} // namespace gridtest
