/*
 * Builds the percentage panel for either product prices or extras (Kind), with a hidden
 * retail/trade combo over a stack of a retail page and a trade page. The boxes emit
 * adjustmentsEdited or bandChangeEdited only for user edits: showValues sets m_showing while it
 * fills them, and the handlers stay quiet. showStoredValues shows stored settings and collects
 * every value the boxes could not hold as given; tellRefused turns that list into a warning shown
 * once per file and line. Each box's doubleValueChanged is also forwarded as percentChanged.
 */
#include "mainwindow/pricingcontrols.h"

#include "app/interaction.h"

#include "storage/pricinglimits.h"
#include "tables/doublespinbox.h"
#include "widgets/formhelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSet>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

using FormHelpers::named;

namespace {
constexpr int RetailPage = 0;
constexpr int TradePage = 1;

// Range and decimals come from PricingLimits, so every box of one limit clamps and rounds the same
// way.
DoubleSpinBox *limitedBox(QWidget *parent, const char *name, const PricingLimits::Limit &limit)
{
    return PricingControls::percentBox(parent, name, limit.minimum, limit.maximum, PricingLimits::decimals);
}
} // namespace

DoubleSpinBox *PricingControls::percentBox(
    QWidget *parent, const char *name, double minimum, double maximum, int decimals)
{
    auto *box = named(new DoubleSpinBox(parent), name);
    box->setRange(minimum, maximum);
    box->setDecimals(decimals);
    box->setSingleStep(1);
    box->setSuffix(QStringLiteral(" %"));
    // With keyboard tracking off, valueChanged fires once the edit is finished rather than on each
    // keystroke, so typing "12" gives one change, not one for "1" and another for "12".
    box->setKeyboardTracking(false);
    box->setMinimumWidth(100);
    box->setAlignment(Qt::AlignRight);
    return box;
}

PricingControls::PricingControls(Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    const bool prices = kind == Kind::Prices;
    setObjectName(prices ? QStringLiteral("pricingControls") : QStringLiteral("pricingControls_Ex"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_tradeRetail = named(new QComboBox(this), prices ? "cbTradeRetail" : "cbTradeRetail_Ex");
    m_tradeRetail->addItems({ tr("Retail Prices"), tr("Trade to Retail") });
    layout->addWidget(m_tradeRetail);
    m_pages = named(new QStackedWidget(this), prices ? "stackTradeRetail" : "stackTradeRetail_Ex");

    auto *retailPage = named(new QWidget, prices ? "retailPage" : "retailPage_Ex");
    auto *retailLayout = new QGridLayout(retailPage);
    retailLayout->setContentsMargins(0, 0, 0, 0);
    // Only the Prices kind gets a band box and label; the later checks of m_band and m_bandLabel
    // are how the rest of the class tells the two kinds apart.
    if (prices) {
        m_all = limitedBox(retailPage, "sbAllBands", PricingLimits::allBandsChange);
        m_band = limitedBox(retailPage, "sbCurrentBand", PricingLimits::bandChange);
        m_bandLabel = named(new QLabel(tr("All in band:"), retailPage), "lblCurrentBand");
        m_bandLabel->setWordWrap(true);
        retailLayout->addWidget(new QLabel(tr("All Bands"), retailPage), 0, 0);
        retailLayout->addWidget(m_all, 0, 1);
        retailLayout->addWidget(m_bandLabel, 1, 0);
        retailLayout->addWidget(m_band, 1, 1);
        retailLayout->setRowStretch(2, 1);
    } else {
        m_all = limitedBox(retailPage, "sbAll_Ex", PricingLimits::extrasChange);
        retailLayout->addWidget(new QLabel(tr("All Extras"), retailPage), 0, 0);
        retailLayout->addWidget(m_all, 0, 1);
        retailLayout->setRowStretch(1, 1);
    }

    auto *tradePage = named(new QWidget, prices ? "tradePage" : "tradePage_Ex");
    auto *tradeLayout = new QGridLayout(tradePage);
    tradeLayout->setContentsMargins(0, 0, 0, 0);
    // Created in the order they are shown, so the Tab key follows the screen.
    m_discount = limitedBox(tradePage, prices ? "sbDiscount" : "sbDiscount_Ex", PricingLimits::discount);
    m_markup = limitedBox(tradePage, prices ? "sbMarkup" : "sbMarkup_Ex", PricingLimits::markup);
    m_vat = named(new QCheckBox(tr("+VAT"), tradePage), prices ? "chkVAT" : "chkVAT_Ex");
    tradeLayout->addWidget(new QLabel(tr("Trade Discount"), tradePage), 0, 0);
    tradeLayout->addWidget(m_discount, 0, 1);
    tradeLayout->addWidget(new QLabel(tr("Mark-up"), tradePage), 1, 0);
    tradeLayout->addWidget(m_markup, 1, 1);
    tradeLayout->addWidget(m_vat, 2, 0, 1, 2);
    tradeLayout->setRowStretch(3, 1);
    m_pages->addWidget(retailPage);
    m_pages->addWidget(tradePage);
    layout->addWidget(m_pages);

    // The price list is a catalogue setting chosen when a table is created: the choice is not
    // offered here, but its page is always the one shown.
    m_tradeRetail->hide();
    // This runs before the combo is connected, so no handler runs; the page is therefore set by
    // hand as well.
    m_tradeRetail->setCurrentIndex(TradePage);
    m_pages->setCurrentIndex(TradePage);

    connect(
        m_tradeRetail, qOverload<int>(&QComboBox::currentIndexChanged), this, &PricingControls::onTradeRetailChanged);
    // The all, discount and mark-up boxes share one signal; the band box has its own, so a
    // band-only change can be handled apart.
    for (DoubleSpinBox *box : { m_all, m_discount, m_markup }) {
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this] {
            if (!m_showing)
                emit adjustmentsEdited();
        });
    }
    // clicked fires only on user clicks, not on setChecked, so showing a stored value never counts
    // as an edit.
    connect(m_vat, &QCheckBox::clicked, this, [this] {
        if (!m_showing)
            emit adjustmentsEdited();
    });
    if (m_band) {
        connect(m_band, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this] {
            if (!m_showing)
                emit bandChangeEdited();
        });
    }
    // Connected without the m_showing guard, unlike the signals above.
    for (DoubleSpinBox *box : percentBoxes())
        connect(box, &DoubleSpinBox::doubleValueChanged, this, &PricingControls::percentChanged);
}

void PricingControls::onTradeRetailChanged(int index)
{
    // The page always follows the choice, also while values are being shown.
    m_pages->setCurrentIndex(index);
    if (!m_showing)
        emit tradeModeChanged(index == TradePage);
}

void PricingControls::showValues(const PricingParameters &values)
{
    // Restoring the previous flag rather than clearing it keeps an outer showValues call in effect
    // if calls nest.
    const bool wasShowing = m_showing;
    m_showing = true;
    {
        const QSignalBlocker blockVat(m_vat);
        // This reaches onTradeRetailChanged, which switches the page, but tradeModeChanged is held
        // back because m_showing is set.
        m_tradeRetail->setCurrentIndex(values.trade ? TradePage : RetailPage);
        m_discount->setValueQuietly(values.discount);
        m_markup->setValueQuietly(values.markup);
        m_vat->setChecked(values.applyVat);
        m_all->setValueQuietly(values.allBandsChange);
        if (m_band)
            m_band->setValueQuietly(values.bandChange);
    }
    m_showing = wasShowing;
}

PricingParameters PricingControls::values() const
{
    PricingParameters values;
    values.trade = m_tradeRetail->currentIndex() == TradePage;
    values.allBandsChange = m_all->value();
    // Extras have no band box, so their band change reads as 0.
    values.bandChange = m_band ? m_band->value() : 0;
    values.discount = m_discount->value();
    values.markup = m_markup->value();
    values.applyVat = m_vat->isChecked();
    return values;
}

PricingParameters PricingControls::showStoredValues(const PricingParameters &stored, QList<RefusedValue> *refused)
{
    showValues(stored);
    // The values are read back from the boxes, which clamp to their range and round to their
    // decimals; if a box's maximum were 100, a stored 150 would read back as 100 and be reported
    // as refused.
    const PricingParameters shown = values();
    auto check = [refused](const char *key, double before, double after) {
        if (before != after)
            refused->append({ QLatin1String(key), before, after });
    };
    // Only the fields of the mode in use are compared: the other mode's values are not applied to
    // prices.
    if (stored.trade) {
        check("discount", stored.discount, shown.discount);
        check("markup", stored.markup, shown.markup);
    } else {
        check("change", stored.allBandsChange, shown.allBandsChange);
        if (m_band)
            check("bandChange", stored.bandChange, shown.bandChange);
    }
    return shown;
}

void PricingControls::tellRefused(QWidget *parent, const QString &file, const QList<RefusedValue> &refused,
    const std::function<QString(const QString &)> &keyName)
{
    // Static, so it lives for the whole run: a given file and line is warned about at most once,
    // however often the settings are shown again.
    static QSet<QString> told;
    QStringList lines;
    for (const RefusedValue &value : refused) {
        const QString line
            = tr("%1 = %2 (used: %3)")
                  .arg(keyName(value.key), QString::number(value.stored, 'g', 10), QString::number(value.used, 'f', 2));
        if (told.contains(file + QLatin1Char('|') + line))
            continue;
        told.insert(file + QLatin1Char('|') + line);
        lines << line;
    }
    if (lines.isEmpty())
        return;
    Interaction::warning(parent, tr("Ulvo"),
        tr("The price settings %1 hold values the pricing panel cannot show. The prices are shown and "
           "charged with the nearest values it can show:")
                .arg(file)
            + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')));
}

void PricingControls::setVatText(const QString &text)
{
    m_vat->setText(text);
}

void PricingControls::setContextKeys(const QString &allKey, const QString &bandKey)
{
    // The band box gets its own key; the others share allKey.
    for (DoubleSpinBox *box : { m_all, m_discount, m_markup })
        box->setContextKey(allKey);
    if (m_band)
        m_band->setContextKey(bandKey);
}

void PricingControls::setBandLabel(const QString &text)
{
    if (m_bandLabel)
        m_bandLabel->setText(text);
}

QList<DoubleSpinBox *> PricingControls::percentBoxes() const
{
    // Order is discount, mark-up, all, then band when the Prices kind has one.
    QList<DoubleSpinBox *> boxes { m_discount, m_markup, m_all };
    if (m_band)
        boxes << m_band;
    return boxes;
}
