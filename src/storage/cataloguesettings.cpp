/*
 * Reads and writes the INI settings files of a catalogue (a product's price settings, its extras
 * price settings and its notes) and a few application-wide options. CatalogueIni owns a QSettings
 * with atomic sync. Each setter marks the file changed, and sync(), also run by the destructor
 * when something changed, writes it and raises a counter shared by all instances that
 * changeCount() returns. Pricing lives under "all_bands", per-band changes under "band_<name>",
 * and per-group extras pricing under "xg_<name>". Exclusions are "exc_" keys kept only while on.
 * Renames move groups or keys to the new name.
 */
#include "storage/cataloguesettings.h"

#include "app/inifiles.h"
#include "app/utils.h"
#include "app/workspace.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
// A function-local static, so every CatalogueIni shares one counter; only sync() raises it.
quint64 &changeCounter()
{
    static quint64 count = 0;
    return count;
}

const QString kAllBands = QStringLiteral("all_bands/");
const QString kTrade = QStringLiteral("trade");
const QString kChange = QStringLiteral("change");
const QString kDiscount = QStringLiteral("discount");
const QString kMarkup = QStringLiteral("markup");
const QString kApplyVat = QStringLiteral("applyVat");

// Index i matches case i of sectionField(), which lets sectionLimits(), sectionLimitTexts() and
// setSectionLimits() walk the four limits in one loop.
const char *const kSectionKeys[4]
    = { "section_1/maxWidth", "section_1/maxDrop", "section_2/maxWidth", "section_2/maxDrop" };

int *sectionField(SectionLimits &limits, int index)
{
    switch (index) {
    case 0:
        return &limits.maxWidth1;
    case 1:
        return &limits.maxDrop1;
    case 2:
        return &limits.maxWidth2;
    default:
        return &limits.maxDrop2;
    }
}

// Section limits are whole millimetres; anything else stored there counts as 0.
int wholeNumber(const QVariant &value)
{
    bool ok = false;
    // Trimmed and read in base 10, so " 1200 " gives 1200, while "1200.5" or "abc" fail and give
    // 0.
    const int number = value.toString().trimmed().toInt(&ok, 10);
    return ok ? number : 0;
}

// A yes/no setting. The settings class writes "true" and "false"; files edited by hand may hold
// other words: "true", "yes", "on" and "1" are yes, "false", "no", "off", "0" and nothing are no
// (letter case ignored), and anything else means the default. A plain conversion would read "no" as yes.
bool flagValue(const QVariant &value, bool defaultValue)
{
    if (!value.isValid())
        return defaultValue;
    // A value set through setValue(bool) can come back as a bool rather than text, so it is taken
    // directly.
    if (value.userType() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    static const QStringList yes { QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("on"),
        QStringLiteral("1") };
    static const QStringList no { QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("off"),
        QStringLiteral("0"), QString() };
    if (yes.contains(text))
        return true;
    if (no.contains(text))
        return false;
    return defaultValue;
}

// What a settings file without pricing keys holds: trade prices, no VAT, no changes.
PricingParameters storedDefaults()
{
    PricingParameters values;
    values.trade = true;
    values.applyVat = false;
    return values;
}

// Reads the five stored pricing values under prefix, each falling back to the matching default;
// the band change is not among them (0).
PricingParameters readPricing(const QSettings &settings, const QString &prefix, const PricingParameters &defaults)
{
    PricingParameters values;
    values.trade = flagValue(settings.value(prefix + kTrade), defaults.trade);
    values.allBandsChange = settings.value(prefix + kChange, defaults.allBandsChange).toDouble();
    values.discount = settings.value(prefix + kDiscount, defaults.discount).toDouble();
    values.markup = settings.value(prefix + kMarkup, defaults.markup).toDouble();
    values.applyVat = flagValue(settings.value(prefix + kApplyVat), defaults.applyVat);
    // The band change lives in the band's own group, not under prefix; pricing() fills it in.
    values.bandChange = 0;
    return values;
}

void writePricing(QSettings &settings, const QString &prefix, const PricingParameters &values)
{
    // Flags go in as bools and numbers as numberText() strings, the forms that readPricing() reads
    // back.
    settings.setValue(prefix + kTrade, values.trade);
    settings.setValue(prefix + kChange, Utils::Workspace::numberText(values.allBandsChange));
    settings.setValue(prefix + kDiscount, Utils::Workspace::numberText(values.discount));
    settings.setValue(prefix + kMarkup, Utils::Workspace::numberText(values.markup));
    settings.setValue(prefix + kApplyVat, values.applyVat);
}

// Copies every key of one group into another and removes the old group.
void moveGroup(QSettings &settings, const QString &from, const QString &to)
{
    // An absent source group changes nothing, so an existing target group survives a rename of a
    // group that was never stored.
    if (from == to || !settings.childGroups().contains(from))
        return;
    settings.beginGroup(from);
    // allKeys() inside the group gives keys relative to it, and each is given the new prefix
    // below.
    const QStringList keys = settings.allKeys();
    QList<QVariant> values;
    values.reserve(keys.size());
    for (const QString &key : keys)
        values.append(settings.value(key));
    settings.endGroup();
    // The target is cleared first, so it ends up holding only the moved keys and no stale ones of
    // an earlier group of that name.
    settings.remove(to);
    for (int i = 0; i < keys.size(); ++i)
        settings.setValue(to + QLatin1Char('/') + keys.at(i), values.at(i));
    settings.remove(from);
}

void moveKey(QSettings &settings, const QString &from, const QString &to)
{
    if (from == to || !settings.contains(from))
        return;
    // Overwrites any value already stored under to.
    settings.setValue(to, settings.value(from));
    settings.remove(from);
}
} // namespace

// --- CatalogueIni ---

CatalogueIni::CatalogueIni(const QString &fileName)
    : m_fileName(fileName)
    , m_settings(std::make_unique<QSettings>(fileName, IniFiles::format()))
{
    // Written to a new file that replaces the old one only when complete.
    m_settings->setAtomicSyncRequired(true);
}

CatalogueIni::~CatalogueIni()
{
    // Pending changes are written on destruction; a failure here is only logged.
    if (m_changed)
        sync();
}

bool CatalogueIni::exists() const
{
    return QFileInfo::exists(m_fileName);
}

quint64 CatalogueIni::changeCount()
{
    return changeCounter();
}

void CatalogueIni::setPricingMode(const QString &group, const PricingModeChange &change)
{
    const QString prefix = group + QLatin1Char('/');
    m_settings->setValue(prefix + kTrade, change.trade);
    // trade is always written. In trade mode, markup and discount are written only when given and
    // applyVat always is. Otherwise the three keys are removed, so reads fall back to the
    // defaults.
    if (change.trade) {
        if (change.markup)
            m_settings->setValue(prefix + kMarkup, Utils::Workspace::numberText(*change.markup));
        if (change.discount)
            m_settings->setValue(prefix + kDiscount, Utils::Workspace::numberText(*change.discount));
        m_settings->setValue(prefix + kApplyVat, change.applyVat);
    } else {
        for (const QString &key : { kMarkup, kDiscount, kApplyVat })
            m_settings->remove(prefix + key);
    }
    changed();
}

bool CatalogueIni::sync(QString *errorText)
{
    // The changed flag is cleared and the counter raised even when the write then fails, so the
    // destructor does not try the write again.
    m_settings->sync();
    if (m_changed) {
        m_changed = false;
        ++changeCounter();
    }
    if (m_settings->status() != QSettings::NoError) {
        const QString error = m_settings->status() == QSettings::AccessError ? QStringLiteral("access error")
                                                                             : QStringLiteral("format error");
        qCritical().noquote() << "Failed to write settings" << m_fileName << error;
        if (errorText)
            *errorText = error;
        return false;
    }
    return true;
}

bool CatalogueIni::boolValue(const QString &key, bool defaultValue) const
{
    return flagValue(m_settings->value(key), defaultValue);
}

double CatalogueIni::numberValue(const QString &key, double defaultValue) const
{
    // Unlike boolValue(), text that is not a number gives 0 here, not the default.
    return m_settings->value(key, defaultValue).toDouble();
}

void CatalogueIni::setNumber(const QString &key, double value)
{
    m_settings->setValue(key, Utils::Workspace::numberText(value));
    changed();
}

void CatalogueIni::setFlag(const QString &key, bool on)
{
    // On is stored as true, and off removes the key instead of storing false. When the key was
    // already absent, no change is recorded.
    if (on)
        m_settings->setValue(key, true);
    else if (m_settings->contains(key))
        m_settings->remove(key);
    else
        return;
    changed();
}

void CatalogueIni::changed()
{
    m_changed = true;
}

// --- PriceSettings ---

PriceSettings::PriceSettings(const QString &fileName)
    : CatalogueIni(fileName)
{ }

QString PriceSettings::allBandsGroup()
{
    // "all_bands" without its trailing slash.
    return kAllBands.chopped(1);
}

QString PriceSettings::bandGroup(const QString &band)
{
    return QStringLiteral("band_") + band;
}

PricingParameters PriceSettings::allBands() const
{
    return readPricing(*m_settings, kAllBands, storedDefaults());
}

double PriceSettings::bandChange(const QString &band) const
{
    return numberValue(bandGroup(band) + QLatin1Char('/') + kChange);
}

PricingParameters PriceSettings::pricing(const QString &band) const
{
    PricingParameters values = allBands();
    values.bandChange = bandChange(band);
    return values;
}

void PriceSettings::savePricing(const PricingParameters &pricing, const QString &band)
{
    writePricing(*m_settings, kAllBands, pricing);
    // The band's own change applies to retail prices only, so it is kept as it was in trade mode.
    if (!pricing.trade && !band.isEmpty())
        m_settings->setValue(
            bandGroup(band) + QLatin1Char('/') + kChange, Utils::Workspace::numberText(pricing.bandChange));
    changed();
}

void PriceSettings::removeBand(const QString &band)
{
    // Checked first, so removing a band that was never stored records no change.
    if (!m_settings->childGroups().contains(bandGroup(band)))
        return;
    m_settings->remove(bandGroup(band));
    changed();
}

void PriceSettings::renameBand(const QString &from, const QString &to)
{
    // Records a change even when there was no group to move.
    moveGroup(*m_settings, bandGroup(from), bandGroup(to));
    changed();
}

QStringList PriceSettings::bandGroups() const
{
    QStringList bands;
    const QStringList groups = m_settings->childGroups();
    for (const QString &group : groups) {
        if (group.startsWith(QLatin1String("band_")))
            bands.append(group.mid(5));
    }
    return bands;
}

SectionLimits PriceSettings::sectionLimits() const
{
    SectionLimits limits;
    for (int i = 0; i < 4; ++i) {
        const QString key = QLatin1String(kSectionKeys[i]);
        // Only keys that are present replace the SectionLimits defaults; a present but unreadable
        // value becomes 0.
        if (m_settings->contains(key))
            *sectionField(limits, i) = wholeNumber(m_settings->value(key));
    }
    return limits;
}

SectionLimits PriceSettings::readSectionLimits(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return SectionLimits();
    return PriceSettings(fileName).sectionLimits();
}

QStringList PriceSettings::sectionLimitTexts() const
{
    SectionLimits defaults;
    QStringList texts;
    for (int i = 0; i < 4; ++i)
        texts.append(m_settings->value(QLatin1String(kSectionKeys[i]), *sectionField(defaults, i)).toString());
    return texts;
}

void PriceSettings::setSectionLimitTexts(const QStringList &texts)
{
    // Writes at most four texts, in kSectionKeys order; extra texts are ignored, and for a shorter
    // list the remaining keys keep their values.
    for (int i = 0; i < 4 && i < texts.size(); ++i)
        m_settings->setValue(QLatin1String(kSectionKeys[i]), texts.at(i));
    changed();
}

void PriceSettings::setSectionLimits(const SectionLimits &limits)
{
    // A copy, because sectionField() takes a non-const reference.
    SectionLimits copy = limits;
    QStringList texts;
    for (int i = 0; i < 4; ++i)
        texts.append(QString::number(*sectionField(copy, i)));
    setSectionLimitTexts(texts);
}

bool PriceSettings::isSqm() const
{
    return boolValue(QStringLiteral("sqm"), false);
}

void PriceSettings::setSqm(bool on)
{
    // Unlike the exclusion flags, sqm is stored even when off.
    m_settings->setValue(QStringLiteral("sqm"), on);
    changed();
}

bool PriceSettings::excludeProduct() const
{
    return boolValue(QStringLiteral("excludeProduct"), false);
}

void PriceSettings::setExcludeProduct(bool on)
{
    setFlag(QStringLiteral("excludeProduct"), on);
}

bool PriceSettings::excludePriceBands() const
{
    return boolValue(QStringLiteral("excludePriceBands"), false);
}

void PriceSettings::setExcludePriceBands(bool on)
{
    setFlag(QStringLiteral("excludePriceBands"), on);
}

bool PriceSettings::storesExcludePriceBandsOff() const
{
    // True when the key is present but does not read as yes: "false", "0", a blank value, or an
    // unknown word that falls back to no. setFlag() itself never leaves such a key.
    return m_settings->contains(QStringLiteral("excludePriceBands")) && !excludePriceBands();
}

bool PriceSettings::rangeSetExcluded(const QString &rangeSet) const
{
    return boolValue(QStringLiteral("exc_") + rangeSet, false);
}

void PriceSettings::setRangeSetExcluded(const QString &rangeSet, bool on)
{
    setFlag(QStringLiteral("exc_") + rangeSet, on);
}

void PriceSettings::renameRangeSet(const QString &from, const QString &to)
{
    moveKey(*m_settings, QStringLiteral("exc_") + from, QStringLiteral("exc_") + to);
    changed();
}

QVariant PriceSettings::optionsByRange(const QString &product, const QString &rangeSet) const
{
    // Joins product and range set with "_": product "Roller" and range set "A" give
    // "options_by_range/Roller_A".
    const QString key = QStringLiteral("options_by_range/%1_%2").arg(product, rangeSet);
    // An invalid QVariant tells the caller that nothing is stored, which is distinct from a stored
    // false.
    if (!m_settings->contains(key))
        return QVariant();
    return m_settings->value(key).toBool();
}

void PriceSettings::setOptionsByRange(const QString &product, const QString &rangeSet, bool byRange)
{
    m_settings->setValue(QStringLiteral("options_by_range/%1_%2").arg(product, rangeSet), byRange);
    changed();
}

bool PriceSettings::hasOlderSectionChanges(const QString &band) const
{
    // Looks for subgroups such as "band_A/section_1" inside the band's group.
    m_settings->beginGroup(bandGroup(band));
    const QStringList groups = m_settings->childGroups();
    m_settings->endGroup();
    for (const QString &group : groups) {
        if (group.contains(QLatin1String("section_")))
            return true;
    }
    return false;
}

QList<double> PriceSettings::olderSectionChanges(const QString &band) const
{
    QList<double> changes;
    // Always three values, for sections 1 to 3, each read from band_<name>/section_<n>/change.
    for (int section = 1; section <= 3; ++section)
        changes.append(numberValue(QStringLiteral("%1/section_%2/change").arg(bandGroup(band)).arg(section)));
    return changes;
}

void PriceSettings::removeOlderSectionChanges(const QString &band)
{
    for (int section = 1; section <= 3; ++section)
        m_settings->remove(QStringLiteral("%1/section_%2").arg(bandGroup(band)).arg(section));
    changed();
}

// --- ExtrasPriceSettings ---

ExtrasPriceSettings::ExtrasPriceSettings(const QString &fileName)
    : CatalogueIni(fileName)
{ }

QString ExtrasPriceSettings::groupKey(const QString &group)
{
    return QStringLiteral("xg_") + group;
}

PricingParameters ExtrasPriceSettings::allBands() const
{
    return readPricing(*m_settings, kAllBands, storedDefaults());
}

void ExtrasPriceSettings::setAllBands(const PricingParameters &values)
{
    writePricing(*m_settings, kAllBands, values);
    changed();
}

bool ExtrasPriceSettings::hasGroupPricing(const QString &group) const
{
    // An empty group name never has group pricing.
    return !group.isEmpty() && m_settings->childGroups().contains(groupKey(group));
}

PricingParameters ExtrasPriceSettings::groupPricing(const QString &group) const
{
    // Group values fall back to the all-bands values key by key, so a group that stores only a
    // markup takes everything else from all_bands.
    const PricingParameters defaults = allBands();
    if (!hasGroupPricing(group))
        return defaults;
    return readPricing(*m_settings, groupKey(group) + QLatin1Char('/'), defaults);
}

void ExtrasPriceSettings::setGroupPricing(const QString &group, const PricingParameters &values)
{
    // With an empty group name the prefix is empty, so the values go to top-level keys.
    writePricing(*m_settings, group.isEmpty() ? QString() : groupKey(group) + QLatin1Char('/'), values);
    changed();
}

void ExtrasPriceSettings::renameGroup(const QString &from, const QString &to)
{
    moveGroup(*m_settings, groupKey(from), groupKey(to));
    // The group's exclusion key moves with its pricing.
    moveKey(*m_settings, QStringLiteral("exc_") + from, QStringLiteral("exc_") + to);
    changed();
}

void ExtrasPriceSettings::removeGroup(const QString &group)
{
    // An empty name is ignored, so the bare keys "xg_" and "exc_" are never removed.
    if (group.isEmpty())
        return;
    m_settings->remove(groupKey(group));
    m_settings->remove(QStringLiteral("exc_") + group);
    changed();
}

bool ExtrasPriceSettings::groupExcluded(const QString &group) const
{
    return boolValue(QStringLiteral("exc_") + group, false);
}

void ExtrasPriceSettings::setGroupExcluded(const QString &group, bool on)
{
    setFlag(QStringLiteral("exc_") + group, on);
}

// --- ProductIni ---

ProductIni::ProductIni(const QString &fileName)
    : CatalogueIni(fileName)
{ }

QString ProductIni::notes(const QString &rangeSet) const
{
    return m_settings->value(QStringLiteral("notes/") + rangeSet).toString();
}

void ProductIni::setNotes(const QString &rangeSet, const QString &text)
{
    // Empty text removes the note instead of storing a blank one.
    if (text.isEmpty()) {
        removeNotes(rangeSet);
        return;
    }
    m_settings->setValue(QStringLiteral("notes/") + rangeSet, text);
    changed();
}

void ProductIni::removeNotes(const QString &rangeSet)
{
    const QString key = QStringLiteral("notes/") + rangeSet;
    if (!m_settings->contains(key))
        return;
    m_settings->remove(key);
    changed();
}

void ProductIni::renameNotes(const QString &from, const QString &to)
{
    moveKey(*m_settings, QStringLiteral("notes/") + from, QStringLiteral("notes/") + to);
    changed();
}

// --- CatalogueOptions ---

namespace CatalogueOptions {

bool roundBands()
{
    // Kept in the application settings rather than in a catalogue file; off when unset.
    return Utils::Workspace::appSettings().value(QStringLiteral("roundBands"), false).toBool();
}

void setRoundBands(bool on)
{
    Utils::Workspace::appSettings().setValue(QStringLiteral("roundBands"), on);
}

bool roundExtras()
{
    return Utils::Workspace::appSettings().value(QStringLiteral("roundExtras"), false).toBool();
}

void setRoundExtras(bool on)
{
    Utils::Workspace::appSettings().setValue(QStringLiteral("roundExtras"), on);
}

bool ediEnabled(const QString &cfgFolder)
{
    const QString file = QDir(cfgFolder).filePath(QStringLiteral("edi.cfg"));
    // No edi.cfg means EDI is off; otherwise the file's ediEnabled key decides, and is off when
    // absent.
    if (!QFileInfo::exists(file))
        return false;
    return QSettings(file, IniFiles::format()).value(QStringLiteral("ediEnabled"), false).toBool();
}

} // namespace CatalogueOptions
