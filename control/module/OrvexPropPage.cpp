/*
 * Passes the page's dialog and caption ids to the framework and runs its post-processing on each
 * exchange.
 */
#include "control/module/OrvexPropPage.h"

COrvexPropPage::COrvexPropPage() : PropertyPage(IDD_PROPPAGE_ORVEX, IDS_ORVEX_PPG_CAPTION) {}

COrvexPropPage::~COrvexPropPage() = default;

void COrvexPropPage::DoDataExchange(framework::DataExchange& dx) {
    DDP_PostProcessing(dx);
}
