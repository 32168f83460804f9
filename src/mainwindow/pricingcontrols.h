#pragma once

#include "storage/pricingparameters.h"

#include <QWidget>

#include <functional>

class DoubleSpinBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QStackedWidget;

// The selling-price controls of a table: the choice between retail prices and trade to retail,
// and the percentages of each choice (retail: a change for all bands or extras and, on the
// prices tab, one for the shown band; trade: trade discount, mark-up and VAT). The prices tab
// and the extras groups page each have one; their widgets carry the names of the window's form,
// with the suffix "_Ex" on the extras page.
//
// The controls hold the values they show (values()); loading new values (showValues) reports
// nothing, while every change the user makes is reported, and each percentage box also reports
// its old and new value so the owner can record an undo step.
class PricingControls : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Prices, Extras };

    PricingControls(Kind kind, QWidget *parent);

    // A percentage box of the pricing panels.
    static DoubleSpinBox *percentBox(QWidget *parent, const char *name, double minimum, double maximum, int decimals);

    // Shows values loaded from the catalogue without reporting them.
    void showValues(const PricingParameters &values);
    // The values as shown (the trade choice included; the band's own change is 0 for extras).
    PricingParameters values() const;

    // A stored percentage the controls cannot show: beyond the box's limits, or with more
    // decimals than it has.
    struct RefusedValue
    {
        QString key; // "change", "bandChange", "discount" or "markup"
        double stored = 0;
        double used = 0;
    };
    // Shows values read from settings and returns what the controls hold, which is what must be
    // priced with, so that the panel and the grid always agree: a value the controls cannot show
    // is replaced by the nearest one they can, and listed in refused (only the values the shown
    // choice uses: the changes in retail mode, discount and mark-up in trade mode).
    PricingParameters showStoredValues(const PricingParameters &stored, QList<RefusedValue> *refused);
    // Tells the user, once per file and value in this run, which stored values were not used.
    // keyName turns a RefusedValue key into the settings key to name.
    static void tellRefused(QWidget *parent, const QString &file, const QList<RefusedValue> &refused,
        const std::function<QString(const QString &)> &keyName);

    // The box of the change of all bands (retail mode).
    DoubleSpinBox *allBandsBox() const { return m_all; }

    // The text of the VAT check box, such as "+ 20% VAT".
    void setVatText(const QString &text);
    // What the percentages belong to, so an undo step made for one product, band or group does
    // not change the boxes while they show another.
    void setContextKeys(const QString &allKey, const QString &bandKey = QString());
    // The text beside the band's own change ("All in Band A:").
    void setBandLabel(const QString &text);

    QList<DoubleSpinBox *> percentBoxes() const;

signals:
    // The user chose retail prices or trade to retail.
    void tradeModeChanged(bool trade);
    // The user changed a value that applies to every band (or the extras group): the change for
    // all, the discount, the mark-up or VAT.
    void adjustmentsEdited();
    // The user changed the shown band's own change.
    void bandChangeEdited();
    // A percentage box changed, with its value before (for undo).
    void percentChanged(DoubleSpinBox *box, double oldValue, double newValue);

private:
    void onTradeRetailChanged(int index);

    Kind m_kind;
    bool m_showing = false;
    QComboBox *m_tradeRetail;
    QStackedWidget *m_pages;
    DoubleSpinBox *m_all;
    DoubleSpinBox *m_band = nullptr;
    QLabel *m_bandLabel = nullptr;
    DoubleSpinBox *m_markup;
    DoubleSpinBox *m_discount;
    QCheckBox *m_vat;
};
