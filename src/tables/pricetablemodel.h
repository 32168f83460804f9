#pragma once

#include "pricing/pricingrule.h"
#include "storage/cataloguesettings.h"
#include "storage/pricingparameters.h"
#include "tables/csvtablemodel.h"
#include "tables/filestamp.h"

#include <memory>

// PriceTableModel: one price table (price band) of a product, or one extras price table, as a
// grid of base prices with the widths as column headings and the drops as row headings. Every
// cell is shown as its selling price: the pricing rule applied with this model's percentages,
// the change of the cell's section (by the product's section limits) and rounding. A typed
// selling price is stored as the base price that shows as that price.
//
// Prices are computed in passes: one pass takes the percentages, the section limits and the
// headings once and prices any number of cells. toCsv() and other whole-grid work use one pass;
// cell by cell access (the views) checks before each cell that the product's settings file has
// not changed on disk (a stat, see FileStamp), so edited section limits show at the next
// computation without a reload, while the file is read only when it changed.
class PriceTableModel : public CsvTableModel
{
    Q_OBJECT

public:
    explicit PriceTableModel(QObject *parent = nullptr, const QString &productName = QString());
    ~PriceTableModel() override;

    // Display role: the selling price, two decimals, as a number (empty text outside the grid).
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Edit role: value is a typed selling price; stores the base price that shows as it, with
    // the two decimals of the file form (the cell then shows the price that base gives). False
    // outside the grid, for other roles, for a value that is not a number, and when the
    // percentages turn every price into 0 (no base price shows as the typed one).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The grid in the price file form: base prices when basePrices is true (saving), else the
    // selling prices (copying).
    QString toCsv(bool basePrices) const override;
    // Sets the product whose section limits apply and empties the grid.
    void setProductName(const QString &name) override;
    void setTradeMode(bool trade) override;
    void setApplyVat(bool apply) override;
    void setDiscount(double percent) override;
    void setMarkup(double percent) override;
    void setRounding(bool round) override;
    void setRoundingThreshold(double threshold) override;
    // The setters below announce every cell as changed; the ones above do not.
    void setAdjustments(double allBandsChange, double discount, double markup) override;
    void setBandChange(double percent) override;
    void setSectionChanges(const QList<double> &changes) override;
    void setPricing(const PricingParameters &pricing) override;
    // Reads a price table file. False ("No data in file:" in the log) when it cannot be read or
    // is empty, or when it has no heading row; the grid is then empty.
    bool loadFile(const QString &path) override;

    // Replaces the grid with pasted text (price file form); false when it has no heading row.
    bool parsePriceText(const QString &text, QChar separator);

    // The stored base price (0 outside the grid), as the single-precision value of the file
    // form and exactly.
    float basePrice(int row, int column) const;
    double storedPrice(int row, int column) const;
    // The selling price of a cell before it is shown with two decimals (0 outside the grid).
    double displayedPrice(int row, int column) const;
    // The section (1, 2, 3) of a cell by the product's current limits.
    int section(int row, int column) const;

    // One computation pass over the grid as it is now (settings file read only if it changed).
    PriceGridPass pass() const;

    QString productName() const { return m_productName; }
    // The pricing parameters the cells are shown with.
    const PricingParameters &pricing() const { return m_pricing; }
    bool rounding() const { return m_rounding.round; }
    double roundingThreshold() const { return m_rounding.threshold; }
    QList<double> sectionChanges() const { return m_sectionChanges; }
    // The settings file holding the product's section limits (empty without a product).
    QString settingsFile() const { return m_settingsFile; }

private:
    // The product's section limits as the settings file holds them now; read only when the
    // file changed since the last read.
    SectionLimits sectionLimits() const;
    // The pass for single cells, rebuilt when anything it depends on changed.
    const PriceGridPass &currentPass() const;
    void pricingChanged();

    QString m_productName;
    PricingParameters m_pricing;
    Pricing::Rounding m_rounding;
    QList<double> m_sectionChanges;

    QString m_settingsFile;
    QByteArray m_encodedSettingsFile;
    mutable FileStamp m_limitsStamp;
    mutable SectionLimits m_limits;
    mutable bool m_limitsRead = false;
    mutable std::unique_ptr<PriceGridPass> m_pass;
    mutable quint64 m_passRevision = 0;
    mutable double m_passVat = 0;
};
