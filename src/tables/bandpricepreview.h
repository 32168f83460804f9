#pragma once

#include "pricing/priceadjustment.h"

#include <QList>
#include <QString>

class Catalogue;

// What a change of the all-bands percentage does to the selling prices of every price table of a
// product, worked out by the price table model exactly as the price grid shows them.
namespace BandPricePreview {

// The selling prices of each band of product with the all-bands change at from and at to (all
// other pricing values as stored): one change per band, its path the band's name, before and
// after the grid as the price grid shows it (CSV text). Bands that cannot be read are left out.
QList<PriceAdjustment::FileChange> allBandsChange(
    const Catalogue &catalogue, const QString &product, double from, double to);

} // namespace BandPricePreview
