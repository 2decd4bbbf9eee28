// What a person does with the pages of the main view and the charts on them:
// finding the views of the page in screen order, making one the active view
// by clicking it, a chart's product and period chosen as a person chooses
// them, the menus of the main view, saving the page under a name, and a
// restart with the log-in that follows it.
#pragma once

#include "driver/Journey.h"

#include <functional>
#include <string>
#include <vector>

namespace outside {

// The business views of the page (charts, quote lists, the trade detail),
// left to right and top to bottom.
std::vector<CensusWindow> PageViews(const Census& c);
std::vector<CensusWindow> PageViewsOf(const Census& c, const std::string& cls);
// The text of a chart's title button (kTitleProduct, kTitlePeriod).
std::string ChartTitle(const Census& c, const CensusWindow& chart, const ControlName& ctrl);

class PageJourney : public Journey
{
protected:
    // A new user's first start: logged in, the first-use questions answered,
    // the start page drawn.
    bool StartFirstTime();
    // A click into the plot of a chart (or the rows of a quote list): the
    // view becomes the active one as the person's click makes it.
    void ClickInto(const CensusWindow& view);
    // Types the keys on the chart (clicked into first) until the keyboard
    // wizard holds them and `ready` holds for what it shows.
    bool TypeToWizard(const CensusWindow& chart, const std::string& keys,
                      const std::function<bool(const Census&)>& ready);
    // Types the product's symbol on the active chart and takes the keyboard
    // wizard's match; true once the chart's title names the product.
    bool TypeProduct(const CensusWindow& chart, const std::string& symbol, const std::string& name);
    // Chooses a period from the chart's period button.
    bool ChoosePeriod(const CensusWindow& chart, const std::string& period);
    // The census's views, once the page shows that many charts.
    bool WaitCharts(size_t count);
    // The toolbar's 设置: the system settings dialog, once it shows.
    bool OpenSystemSettings();
    // The settings dialog's 确定, once the dialog has gone.
    bool ConfirmSystemSettings();
    // The toolbar's settings, the chart layout's box (kOneChart, kTwoCharts,
    // kFourCharts) chosen, confirmed.
    bool ChooseChartLayout(const ControlName& box);
};

} // namespace outside
