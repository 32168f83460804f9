#include "tables/pricegridedits.h"

#include "tables/pricetablemodel.h"

#include <QCoreApplication>
#include <QWidget>

bool pastePriceGrid(
    QWidget *parent, PriceTableModel *model, const ClipboardText::Table &table, Interaction::Kind warningKind)
{
    const ClipboardText::PriceGridPaste grid = ClipboardText::priceGrid(table);
    // A block without a single price would empty the grid; it is left as it is.
    if (!grid.hasPrices) {
        Interaction::information(parent, QCoreApplication::translate("MainWindow", "Ulvo"),
            QCoreApplication::translate("MainWindow", "The clipboard data is not in the correct format.\n\n"));
        return false;
    }
    model->parsePriceText(grid.csv, QLatin1Char(','));
    QString warning = model->loadWarningText();
    if (warning.isEmpty() && grid.droppedData)
        warning = ClipboardText::invalidDataWarning();
    if (!warning.isEmpty()) {
        Interaction::Message message;
        message.kind = warningKind;
        message.title = QCoreApplication::translate("MainWindow", "Error");
        message.text = warning;
        Interaction::instance()->message(parent, message);
    }
    model->removeEmptyRowsAndColumns();
    model->removeUnlabelledRowsAndColumns();
    const QString repeated = ClipboardText::repeatedSizesWarning(grid);
    if (!repeated.isEmpty())
        Interaction::warning(parent, QCoreApplication::translate("MainWindow", "Ulvo"), repeated);
    return true;
}

void tellTypedPriceRefused(QWidget *parent)
{
    Interaction::warning(parent, QCoreApplication::translate("MainWindow", "Ulvo"),
        QCoreApplication::translate("MainWindow",
            "The price you typed was not taken: with a trade discount of 100 % every price is 0.\n\n"
            "Lower the trade discount before typing prices."));
}
