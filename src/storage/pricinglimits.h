#pragma once

// The values the pricing panels can show and edit, in percent with two decimals. A stored value
// outside these limits, or with more decimals, cannot be shown as it is computed; the panels use
// these limits and the catalogue check reports values beyond them.
namespace PricingLimits {

struct Limit
{
    double minimum;
    double maximum;
    bool contains(double value) const { return value >= minimum && value <= maximum; }
};

constexpr int decimals = 2;
// Price tables.
constexpr Limit allBandsChange { -200, 10000 };
constexpr Limit bandChange { -100, 10000 };
constexpr Limit markup { 0, 10000 };
constexpr Limit discount { 0, 100 };
// Extras groups (mark-up and discount as for price tables).
constexpr Limit extrasChange { -200, 500 };

} // namespace PricingLimits
