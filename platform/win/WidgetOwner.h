// The window of this layer behind a Qt widget, for code that walks Qt's
// top-level widgets and must ask about the windows they stand for.
#pragma once

class CWnd;
class QWidget;

// Null for a widget that is not a window's own widget.
CWnd* WndFromWidget(QWidget* widget);
