#include "tables/extrastablemodel.h"

#include "storage/csvfile.h"
#include "storage/pricegridfile.h"

#include <cmath>

namespace {
constexpr float LargestCost = 99999.99f;
} // namespace

ExtrasTableModel::ExtrasTableModel(QObject *parent)
    : ProductTableModel(parent)
{
    connect(this, &QAbstractItemModel::dataChanged, this, &ExtrasTableModel::announceDependentCosts);
}

ExtrasTableModel::~ExtrasTableModel() = default;

QVariant ExtrasTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    const QVariant stored = cellValue(index.row(), index.column());
    if (!stored.isValid() || cellKind(index.row(), index.column()) != CellKind::Cost)
        return stored;
    if (Pricing::numberFromText(stored.toString()) == 0)
        return QString();
    return PriceGridFile::priceText(shownCost(index.row(), index.column(), stored)).toDouble();
}

bool ExtrasTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    const int row = index.row();
    const int column = index.column();
    if (!cellValue(row, column).isValid())
        return false;
    if (cellKind(row, column) != CellKind::Cost)
        return setCellValue(row, column, CsvFile::storableValue(value.toString()));

    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return setCellValue(row, column, QString());
    bool ok = false;
    const double typed = Pricing::numberFromText(text, &ok);
    if (!ok)
        return false;
    const QVariant stored = Pricing::storedCost(m_pricing, m_rounding, horizontalHeaders.at(column),
        pricingMethod(row, column), QVariant(typed), Pricing::vatRate(), &ok);
    if (!ok)
        return false;
    return setCellValue(row, column, stored);
}

QString ExtrasTableModel::toCsv(bool basePrices) const
{
    return formatTextTable(WrittenCells::RowCells, [this, basePrices](int row, int column, const QVariant &stored) {
        const double cost = Pricing::numberFromText(stored.toString());
        if (cost != 0 && cellKind(row, column) == CellKind::Cost)
            return PriceGridFile::priceText(basePrices ? cost : shownCost(row, column, stored));
        return stored.toString().simplified();
    });
}

void ExtrasTableModel::setTradeMode(bool trade)
{
    m_pricing.trade = trade;
    pricingChanged();
}

void ExtrasTableModel::setApplyVat(bool apply)
{
    m_pricing.applyVat = apply;
    pricingChanged();
}

void ExtrasTableModel::setDiscount(double percent)
{
    m_pricing.discount = percent;
    pricingChanged();
}

void ExtrasTableModel::setMarkup(double percent)
{
    m_pricing.markup = percent;
    pricingChanged();
}

void ExtrasTableModel::setRounding(bool round)
{
    m_rounding.round = round;
    pricingChanged();
}

void ExtrasTableModel::setRoundingThreshold(double threshold)
{
    m_rounding.threshold = threshold;
    pricingChanged();
}

void ExtrasTableModel::setAdjustments(double allBandsChange, double discount, double markup)
{
    m_pricing.allBandsChange = allBandsChange;
    m_pricing.discount = discount;
    m_pricing.markup = markup;
    pricingChanged();
}

void ExtrasTableModel::setPricing(const PricingParameters &pricing)
{
    m_pricing = pricing;
    m_pricing.bandChange = 0;
    pricingChanged();
}

ExtrasTableModel::CellKind ExtrasTableModel::cellKind(int row, int column) const
{
    if (column < 0 || column >= horizontalHeaders.size())
        return CellKind::Text;
    return cellKind(horizontalHeaders.at(column), pricingMethod(row, column));
}

QString ExtrasTableModel::pricingMethod(int row, int column) const
{
    return column > 0 ? cellValue(row, column - 1).toString() : QString();
}

int ExtrasTableModel::costColumnOf(int pricingColumn) const
{
    const int cost = pricingColumn + 1;
    if (pricingColumn < 0 || cost >= horizontalHeaders.size())
        return -1;
    if (!Pricing::isPricingColumn(horizontalHeaders.at(pricingColumn))
        || !Pricing::isCostColumn(horizontalHeaders.at(cost)))
        return -1;
    return cost;
}

ExtrasTableModel::CellKind ExtrasTableModel::cellKind(const QString &heading, const QString &method)
{
    if (Pricing::isPricingColumn(heading))
        return CellKind::Pricing;
    if (Pricing::isCostColumn(heading))
        return Pricing::isPriceTableMethod(method) ? CellKind::PriceTableCost : CellKind::Cost;
    return CellKind::Text;
}

QStringList ExtrasTableModel::pricingTypes()
{
    // Stored in the group files and read by the mobile app: never translated.
    return { QStringLiteral("Percentage"), QStringLiteral("Price Table"), QStringLiteral("Width"),
        QStringLiteral("Drop"), QStringLiteral("Perimeter"), QStringLiteral("Fixed"), QStringLiteral("Area"),
        QStringLiteral("inc width & drop"), QString() };
}

bool ExtrasTableModel::costFromEntry(const QString &typed, QString *entry)
{
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        entry->clear();
        return true;
    }
    bool ok = false;
    const float cost = text.toFloat(&ok);
    if (!ok || !std::isfinite(cost) || cost < -LargestCost || cost > LargestCost)
        return false;
    *entry = QString::number(double(cost), 'f', 2);
    if (entry->endsWith(QLatin1String(".00")))
        entry->chop(3);
    // 0, and amounts too small to show in two decimals, leave the cell empty.
    if (entry->toDouble() == 0)
        entry->clear();
    return true;
}

double ExtrasTableModel::shownCost(int row, int column, const QVariant &stored) const
{
    return Pricing::displayedCost(
        m_pricing, m_rounding, pricingMethod(row, column), Pricing::numberFromText(stored.toString()));
}

void ExtrasTableModel::pricingChanged()
{
    emitWholeGridChanged();
}

void ExtrasTableModel::announceDependentCosts(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    const int next = bottomRight.column() + 1;
    if (!topLeft.isValid() || !bottomRight.isValid() || next >= horizontalHeaders.size()
        || !Pricing::isCostColumn(horizontalHeaders.at(next)))
        return;
    emit dataChanged(index(topLeft.row(), next), index(bottomRight.row(), next));
}
