#pragma once

// The retailer's pricing parameters of a price table (price band) or of an extras group: how the
// stored base prices, a trade list or a retail list, become the selling prices (the formulas are
// the pricing rule's, see Pricing). The settings files store them (PriceSettings,
// ExtrasPriceSettings), the table models hold them and the pricing panels show them.
//
// The values here are those of a new table model. The member order is that of the models'
// setPricing(trade, apply VAT, discount, mark-up, all-bands change, band change) of old, so a
// brace list reads the same: { true, false, 10, 50, 0, 0 }.
struct PricingParameters
{
    bool trade = false; // base prices are trade prices ("Trade to Retail"); otherwise retail prices
    bool applyVat = true; // trade mode: add VAT at the process-wide rate
    double discount = 0; // trade mode: trade discount, percent
    double markup = 0; // trade mode: mark-up, percent
    double allBandsChange = 0; // retail mode: change for all bands (extras: the group's change), percent
    double bandChange = 0; // retail mode: the band's own change, percent (not used by extras)

    bool operator==(const PricingParameters &other) const
    {
        return trade == other.trade && applyVat == other.applyVat && discount == other.discount
            && markup == other.markup && allBandsChange == other.allBandsChange && bandChange == other.bandChange;
    }
    bool operator!=(const PricingParameters &other) const { return !(*this == other); }
};
