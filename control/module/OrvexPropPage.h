#pragma once

#include "platform/framework/PropertyPage.h"

// The control's one property page: a placeholder line, no values exchanged.
class COrvexPropPage : public framework::PropertyPage {
public:
    static constexpr int IDD_PROPPAGE_ORVEX = 200;
    static constexpr int IDS_ORVEX_PPG_CAPTION = 200;

    COrvexPropPage();
    ~COrvexPropPage() override;

protected:
    void DoDataExchange(framework::DataExchange& dx) override;
};
