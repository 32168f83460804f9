#pragma once

#include "app/interaction.h"
#include "tables/clipboardtext.h"

class PriceTableModel;
class QWidget;

// Replaces a price grid (a band of the prices tab or an extras price table) with a grid pasted
// from a spreadsheet. A paste without a single price is refused and leaves the grid as it was;
// otherwise the grid is replaced, the user is warned (in a box of warningKind titled "Error")
// when cells were not numbers or rows or columns holding data were left out, and the empty and
// unlabelled rows and columns are removed. True when the grid was replaced (the caller writes it).
bool pastePriceGrid(
    QWidget *parent, PriceTableModel *model, const ClipboardText::Table &table, Interaction::Kind warningKind);

// Tells the user why a price typed into a grid was not taken: the percentages leave nothing to
// turn it into a base price (a trade discount of 100 %).
void tellTypedPriceRefused(QWidget *parent);
