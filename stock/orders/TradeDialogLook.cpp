/*
 * Gives the buttons their picture and colours for the light or dark skin. The three-button form
 * passes each button through the single-button one and then repaints.
 */
#include "orders/TradeDialogLook.h"

void ApplyTradeButtonSkin(CPngButtonEx& button, bool white, bool mainAction)
{
    const UINT picture = mainAction ? (white ? 640u : 645u) : (white ? 641u : 644u);
    button.m_image.SetImage(picture, 3, 1, u"png");
    button.m_crBack = white ? 0xE6E6E6 : 0x3A3A3A;
    button.m_crText = white ? 0x000000 : 0xFFFFFF;
}

void ApplyTradeButtonsSkin(bool white, CPngButtonEx& first, CPngButtonEx& second, CPngButtonEx& other)
{
    ApplyTradeButtonSkin(first, white, true);
    ApplyTradeButtonSkin(second, white, true);
    ApplyTradeButtonSkin(other, white, false);
    // The skin may be applied before the buttons have windows, when there is nothing to repaint.
    for (CPngButtonEx* b : {&first, &second, &other})
        if (b->GetSafeHwnd()) b->Invalidate(TRUE);
}
