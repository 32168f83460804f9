#include "tables/pricetablemodel.h"

#include "app/workspace.h"
#include "storage/catalogue.h"
#include "storage/pricegridfile.h"

#include <QDebug>
#include <QFile>

#include <cmath>

namespace {
// The settings file of the product's price tables; none without a product or an open workspace
// (the defaults then apply).
QString priceSettingsFileOf(const QString &product)
{
    if (product.isEmpty() || Utils::Workspace::productFolder().isEmpty())
        return QString();
    return Catalogue::current().priceSettingsFile(product);
}
} // namespace

PriceTableModel::PriceTableModel(QObject *parent, const QString &productName)
    : CsvTableModel(parent)
    , m_productName(productName)
    , m_settingsFile(priceSettingsFileOf(productName))
    , m_encodedSettingsFile(QFile::encodeName(m_settingsFile))
{
    setParseMode(PriceGrid);
}

PriceTableModel::~PriceTableModel() = default;

SectionLimits PriceTableModel::sectionLimits() const
{
    const FileStamp stamp = FileStamp::of(m_encodedSettingsFile);
    if (!m_limitsRead || stamp != m_limitsStamp) {
        m_limits = stamp.exists() ? PriceSettings::readSectionLimits(m_settingsFile) : SectionLimits();
        m_limitsStamp = stamp;
        m_limitsRead = true;
    }
    return m_limits;
}

PriceGridPass PriceTableModel::pass() const
{
    return PriceGridPass(m_pricing, m_rounding, m_sectionChanges, sectionLimits(), horizontalHeaders, verticalHeaders,
        Pricing::vatRate());
}

const PriceGridPass &PriceTableModel::currentPass() const
{
    const SectionLimits limits = sectionLimits();
    const double vat = Pricing::vatRate();
    if (!m_pass || m_passRevision != structureRevision() || m_passVat != vat || m_pass->limits() != limits) {
        m_pass = std::make_unique<PriceGridPass>(
            m_pricing, m_rounding, m_sectionChanges, limits, horizontalHeaders, verticalHeaders, vat);
        m_passRevision = structureRevision();
        m_passVat = vat;
    }
    return *m_pass;
}

void PriceTableModel::pricingChanged()
{
    m_pass.reset();
    // Every shown price follows the new pricing: the views are told at once.
    emitWholeGridChanged();
}

QVariant PriceTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    if (!index.isValid() || row >= rows.size() || column >= rows.at(row).size())
        return QString();
    const double price = currentPass().displayedPrice(row, column, rows.at(row).at(column).toDouble());
    return PriceGridFile::priceText(price).toDouble();
}

bool PriceTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    const int row = index.row();
    const int column = index.column();
    if (row >= rows.size() || column >= rows.at(row).size())
        return false;
    bool ok = false;
    const double typed = value.toDouble(&ok);
    if (!ok || !std::isfinite(typed))
        return false;
    const double base = currentPass().basePrice(row, column, typed, &ok);
    if (!ok)
        return false;
    // The base price is kept as the file keeps it (two decimals), so the cell shows at once the
    // price computed from what is stored: what this program shows after a reload and what the
    // mobile app charges, not the typed figure.
    return setCellValue(row, column, PriceGridFile::priceText(base).toDouble());
}

Qt::ItemFlags PriceTableModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags flags = CsvTableModel::flags(index);
    return index.isValid() ? flags | Qt::ItemIsEditable : flags;
}

QString PriceTableModel::toCsv(bool basePrices) const
{
    const PriceGridPass prices = pass();
    return PriceGridFile::format(
        horizontalHeaders, verticalHeaders, [this, basePrices, &prices](int row, int column, double *value) {
            if (row >= rows.size() || column >= rows.at(row).size())
                return false;
            const double base = rows.at(row).at(column).toDouble();
            *value = basePrices ? base : prices.displayedPrice(row, column, base);
            return true;
        });
}

void PriceTableModel::setProductName(const QString &name)
{
    m_productName = name;
    m_settingsFile = priceSettingsFileOf(name);
    m_encodedSettingsFile = QFile::encodeName(m_settingsFile);
    m_limitsRead = false;
    pricingChanged();
    setFileName(QString());
    clearContent();
}

void PriceTableModel::setTradeMode(bool trade)
{
    m_pricing.trade = trade;
    pricingChanged();
}

void PriceTableModel::setApplyVat(bool apply)
{
    m_pricing.applyVat = apply;
    pricingChanged();
}

void PriceTableModel::setDiscount(double percent)
{
    m_pricing.discount = percent;
    pricingChanged();
}

void PriceTableModel::setMarkup(double percent)
{
    m_pricing.markup = percent;
    pricingChanged();
}

void PriceTableModel::setRounding(bool round)
{
    m_rounding.round = round;
    pricingChanged();
}

void PriceTableModel::setRoundingThreshold(double threshold)
{
    m_rounding.threshold = threshold;
    pricingChanged();
}

void PriceTableModel::setAdjustments(double allBandsChange, double discount, double markup)
{
    m_pricing.allBandsChange = allBandsChange;
    m_pricing.discount = discount;
    m_pricing.markup = markup;
    pricingChanged();
}

void PriceTableModel::setBandChange(double percent)
{
    m_pricing.bandChange = percent;
    pricingChanged();
}

void PriceTableModel::setSectionChanges(const QList<double> &changes)
{
    m_sectionChanges = changes;
    pricingChanged();
}

void PriceTableModel::setPricing(const PricingParameters &pricing)
{
    m_pricing = pricing;
    pricingChanged();
}

bool PriceTableModel::loadFile(const QString &path)
{
    bool ok = false;
    const QString text = readTableFile(path, &ok);
    if (!ok || text.isEmpty()) {
        qWarning().noquote() << "No data in file:" << path;
        clearContent();
        return false;
    }
    if (!parseText(text, QLatin1Char(','), PriceGrid))
        return false;
    emitHeadingsChanged();
    emitWholeGridChanged();
    return true;
}

bool PriceTableModel::parsePriceText(const QString &text, QChar separator)
{
    if (!parseText(text, separator, PriceGrid))
        return false;
    emitHeadingsChanged();
    emitWholeGridChanged();
    return true;
}

float PriceTableModel::basePrice(int row, int column) const
{
    return float(storedPrice(row, column));
}

double PriceTableModel::storedPrice(int row, int column) const
{
    return cellValue(row, column).toDouble();
}

double PriceTableModel::displayedPrice(int row, int column) const
{
    const QVariant base = cellValue(row, column);
    if (!base.isValid())
        return 0.0;
    return currentPass().displayedPrice(row, column, base.toDouble());
}

int PriceTableModel::section(int row, int column) const
{
    return currentPass().section(row, column);
}
