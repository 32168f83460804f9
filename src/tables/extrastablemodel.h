#pragma once

#include "pricing/pricingrule.h"
#include "tables/producttablemodel.h"

// ExtrasTableModel: an extras (options) group of a product, one "Extras/<group>.csv" file such as
// "Extra,Pricing a,Cost a,Pricing b,Cost b" (with a leading "Code" column when orders go to a
// supplier's system). Each extra has up to two pricing rules: a pricing column ("Pricing ...")
// holding the method and the cost column ("Cost ...") right after it holding the amount.
//
// Costs are stored as base amounts (trade or retail) and shown as selling amounts after the
// group's own percentages, by the pricing rule (Pricing::displayedCost / storedCost): a cost is
// adjusted unless its method is "percentage" or starts with "inc width"; a cost whose method is
// "price table" holds the name of an extras price table and is shown and stored as text.
// A cost typed into a cell is a selling amount and is stored as the base amount that shows as it.
//
// The display of a cost depends on the method to its left, so a change of a pricing cell also
// announces the cost cell after it, and a change of the percentages announces the whole table.
class ExtrasTableModel : public ProductTableModel
{
    Q_OBJECT

public:
    // What a cell holds, by its column heading and (for costs) the method to its left.
    enum class CellKind {
        Text, // name, code or any other column
        Pricing, // a pricing method
        Cost, // an amount
        PriceTableCost, // the name of an extras price table
    };

    explicit ExtrasTableModel(QObject *parent = nullptr);
    ~ExtrasTableModel() override;

    // Display role: the stored text, except for costs, which show their selling amount with two
    // decimals (as a number), or empty text when the cost is 0 or not a number.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Edit role. A cost (not a price table name) must be a number or empty text: empty text and
    // 0 store an empty cell for adjusted costs; other numbers store the base amount that shows as
    // the value (rounded to a whole number when rounding is on). Other cells store the value as
    // text the file form can hold. False outside a row's cells, for other roles, for a cost that
    // is not a number, and when the percentages turn every cost into 0.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // The file form, each row over its own cells: costs that are non-zero numbers with two
    // decimals (base amounts when basePrices is true, else the selling amounts); every other
    // cell as text (white space simplified, between double quotes when it holds a comma).
    QString toCsv(bool basePrices = true) const override;

    void setTradeMode(bool trade) override;
    void setApplyVat(bool apply) override;
    void setDiscount(double percent) override;
    void setMarkup(double percent) override;
    void setRounding(bool round) override;
    void setRoundingThreshold(double threshold) override;
    void setAdjustments(double allBandsChange, double discount, double markup) override;
    // The band change is not used by extras: it stays 0.
    void setPricing(const PricingParameters &pricing) override;

    // The pricing parameters the costs are shown with (the band change always 0).
    const PricingParameters &pricing() const { return m_pricing; }
    bool rounding() const { return m_rounding.round; }
    double roundingThreshold() const { return m_rounding.threshold; }

    CellKind cellKind(int row, int column) const;
    // The method of a cost cell: the text of the cell to its left (empty for the first column).
    QString pricingMethod(int row, int column) const;
    // The cost column that follows a pricing column, or -1.
    int costColumnOf(int pricingColumn) const;

    // The kind of a cell from its column heading and the method to its left.
    static CellKind cellKind(const QString &heading, const QString &method);
    // The pricing methods offered for a pricing cell, in the order shown.
    static QStringList pricingTypes();
    // The text to store when typed is entered into a cost cell. Returns false when the entry is
    // refused (not a number, or outside -99999.99 to 99999.99); the cell then keeps its value.
    // Empty text and 0 give empty text; other numbers are written with two decimals, without a
    // trailing ".00" (12.00 gives 12, 12.50 stays 12.50).
    static bool costFromEntry(const QString &typed, QString *entry);

private:
    // The selling amount of a cost cell's stored value.
    double shownCost(int row, int column, const QVariant &stored) const;
    void pricingChanged();
    void announceDependentCosts(const QModelIndex &topLeft, const QModelIndex &bottomRight);

    PricingParameters m_pricing;
    Pricing::Rounding m_rounding;
};
