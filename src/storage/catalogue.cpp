#include "storage/catalogue.h"

#include "app/utils.h"
#include "app/workspace.h"
#include "storage/cataloguesettings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
// A name with every character case-folded on its own (as a case-insensitive comparison does).
QString foldedName(const QString &name)
{
    QString folded;
    folded.reserve(name.size());
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            const uint folding = QChar::toCaseFolded(QChar::surrogateToUcs4(c, name.at(i + 1)));
            folded += QChar(QChar::highSurrogate(folding));
            folded += QChar(QChar::lowSurrogate(folding));
            ++i;
        } else {
            folded += c.toCaseFolded();
        }
    }
    return folded;
}

// Names in order ignoring case; names that differ only in case in their plain order. Each name is
// folded once, so that listing a catalogue of thousands of products stays quick.
void sortNames(QStringList &names)
{
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(size_t(names.size()));
    for (const QString &name : qAsConst(names))
        keyed.emplace_back(foldedName(name), name);
    std::sort(keyed.begin(), keyed.end());
    for (int i = 0; i < names.size(); ++i)
        names[i] = keyed[size_t(i)].second;
}

// Whether a price settings file may hold an older per-section change or the "excludePriceBands"
// flag; a missing file holds neither, a file that cannot be read counts as one that may.
bool mayHoldSectionsOrExclusion(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QFileInfo::exists(path);
    const QByteArray text = file.readAll().toLower();
    return text.contains("section_") || text.contains("excludepricebands");
}

QStringList subFolders(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    sortNames(names);
    return names;
}

const QString kInfo = QStringLiteral("_info");
} // namespace

Catalogue::Catalogue(const QString &productFolder)
    : m_folder(Utils::Fs::withTrailingSlash(productFolder))
{ }

Catalogue Catalogue::current()
{
    return Catalogue(Utils::Workspace::productFolder());
}

QString Catalogue::productPath(const QString &product) const
{
    return m_folder + product + QLatin1Char('/');
}

QString Catalogue::pricesFolder(const QString &product) const
{
    return productPath(product) + QStringLiteral("Prices/");
}

QString Catalogue::bandFile(const QString &product, const QString &band) const
{
    return tableFile(pricesFolder(product), band);
}

QString Catalogue::priceSettingsFile(const QString &product) const
{
    return pricesFolder(product) + settingsFileName();
}

QString Catalogue::rangesFolder(const QString &product) const
{
    return productPath(product) + QStringLiteral("Ranges/");
}

QString Catalogue::rangeFile(const QString &product, const QString &rangeSet) const
{
    return tableFile(rangesFolder(product), rangeSet);
}

QString Catalogue::extrasFolder(const QString &product) const
{
    return productPath(product) + QStringLiteral("Extras/");
}

QString Catalogue::extrasGroupFile(const QString &product, const QString &group) const
{
    return tableFile(extrasFolder(product), group);
}

QString Catalogue::groupIndexFile(const QString &product) const
{
    return tableFile(extrasFolder(product), kInfo);
}

QString Catalogue::extrasPricesFolder(const QString &product) const
{
    return extrasFolder(product) + QStringLiteral("Prices/");
}

QString Catalogue::extrasPriceTableFile(const QString &product, const QString &table) const
{
    return tableFile(extrasPricesFolder(product), table);
}

QString Catalogue::extrasPriceSettingsFile(const QString &product) const
{
    return extrasPricesFolder(product) + settingsFileName();
}

QString Catalogue::productIniFile(const QString &product) const
{
    return productPath(product) + productIniFileName();
}

QString Catalogue::settingsFileName()
{
    return QStringLiteral("setting.ini");
}

QString Catalogue::productIniFileName()
{
    return QStringLiteral("prod.ini");
}

QString Catalogue::tableFile(const QString &folder, const QString &name)
{
    return Utils::Fs::withTrailingSlash(folder) + name + QStringLiteral(".csv");
}

QStringList Catalogue::products() const
{
    return subFolders(m_folder);
}

QStringList Catalogue::tableNames(const QString &folder)
{
    QDir::Filters filters = QDir::Files;
#ifndef Q_OS_WIN
    // Tables are opened by name + ".csv", so on case-sensitive file systems only that spelling counts.
    filters |= QDir::CaseSensitive;
#endif
    QStringList names;
    const QFileInfoList files
        = QDir(folder).entryInfoList(QStringList(QStringLiteral("*.csv")), filters, QDir::Unsorted);
    names.reserve(files.size());
    for (const QFileInfo &file : files)
        names.append(file.completeBaseName());
    sortNames(names);
    return names;
}

QStringList Catalogue::bands(const QString &product) const
{
    return tableNames(pricesFolder(product));
}

QStringList Catalogue::rangeSets(const QString &product) const
{
    return tableNames(rangesFolder(product));
}

QStringList Catalogue::extrasGroups(const QString &product) const
{
    QStringList groups = tableNames(extrasFolder(product));
    groups.removeAll(kInfo);
    return groups;
}

QStringList Catalogue::extrasPriceTables(const QString &product) const
{
    return tableNames(extrasPricesFolder(product));
}

bool Catalogue::isValidName(const QString &name, QString *errorText)
{
    auto refuse = [errorText](const QString &reason) {
        if (errorText)
            *errorText = reason;
        return false;
    };
    if (name.trimmed().isEmpty())
        return refuse(tr("Please enter a name."));
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            return refuse(tr("The name must not contain control characters."));
    }
    static const QString reserved = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : reserved) {
        if (name.contains(c))
            return refuse(tr("The name must not contain any of these characters: %1").arg(reserved));
    }
    if (name.contains(QLatin1String("..")) || name == QLatin1String("."))
        return refuse(tr("The name must not be \".\" or contain \"..\"."));
    if (name != name.trimmed() || name.endsWith(QLatin1Char('.')))
        return refuse(tr("The name must not begin or end with a space or end with a dot."));
    if (name.startsWith(QLatin1Char('_')))
        return refuse(tr("Names beginning with \"_\" are kept for the catalogue's own files."));
    static const QRegularExpression device(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"), QRegularExpression::CaseInsensitiveOption);
    if (device.match(name).hasMatch())
        return refuse(tr("The name %1 is reserved by the system.").arg(name));
    if (errorText)
        errorText->clear();
    return true;
}

QString Catalogue::rangeHeader(bool ediEnabled, bool full)
{
    QString header = QStringLiteral("Range,Colour,Band,Max Width,Min Width,Max Drop");
    if (full)
        header += QStringLiteral(",Pattern Direction,Turnable");
    if (ediEnabled)
        header.prepend(QStringLiteral("Type Code,Fabric Code,"));
    return header;
}

QString Catalogue::extrasGroupHeader(bool ediEnabled)
{
    const QString header = QStringLiteral("Extra,Pricing a,Cost a,Pricing b,Cost b");
    return ediEnabled ? QStringLiteral("Code,") + header : header;
}

QString Catalogue::groupIndexHeader()
{
    return QStringLiteral("group,required,multiple,notes");
}

QString Catalogue::sqmHeader()
{
    return QStringLiteral(",Price/Sq metre,Min Price");
}

void Catalogue::includeAll() const
{
    // Each product's own settings and the settings of its extras are found through the layout,
    // so a product whose name happens to end in "Extras" is treated as a product.
    const QStringList productNames = products();
    for (const QString &product : productNames) {
        const QString priceFile = priceSettingsFile(product);
        if (QFileInfo::exists(priceFile)) {
            PriceSettings settings(priceFile);
            settings.setExcludeProduct(false);
            settings.setExcludePriceBands(false);
            settings.sync();
        }
        const QString extrasFile = extrasPriceSettingsFile(product);
        if (QFileInfo::exists(extrasFile)) {
            ExtrasPriceSettings settings(extrasFile);
            const QStringList groups = tableNames(extrasFolder(product));
            for (const QString &group : groups)
                settings.setGroupExcluded(group, false);
            settings.sync();
        }
    }
}

Catalogue::V3Scan Catalogue::findOlderFormat(const QString &productFolder, const std::function<bool()> &stop)
{
    // Exactly the products the conversion works on: the product folders of the account's
    // products folder. Copies of the catalogue elsewhere in the account folder (a backup such as
    // "Products - Copy") are not the live catalogue and must never keep the conversion going.
    V3Scan scan;
    const Catalogue catalogue(productFolder);
    const QStringList productNames = catalogue.products();
    for (const QString &product : productNames) {
        if (stop && stop())
            break;
        const QString file = catalogue.priceSettingsFile(product);
        // Most settings files hold neither section changes nor the exclusion flag tidied below:
        // they are passed over unparsed.
        if (!mayHoldSectionsOrExclusion(file))
            continue;
        const QString pricesFolder = catalogue.pricesFolder(product);
        const PriceSettings settings(file);
        const QStringList bandNames = settings.bandGroups();
        for (const QString &band : bandNames) {
            const QString bandPath = tableFile(pricesFolder, band);
            if (!QFileInfo::exists(bandPath)) {
                scan.notes.append(QStringLiteral("Removing price band in settings for missing price file ") + bandPath);
                continue;
            }
            if (!settings.hasOlderSectionChanges(band))
                continue;
            // Any change counts: changes that add up to 0 (+5 and -5) still alter prices.
            const QList<double> changes = settings.olderSectionChanges(band);
            if (std::any_of(changes.cbegin(), changes.cend(), [](double change) { return change != 0; }))
                scan.tables.append(product + QStringLiteral(", Band ") + band);
        }

        // "excludePriceBands" is the user's lasting choice that keeps the product's prices out of
        // uploads: it stays. Only a stored false, which means the same as no key, is tidied away.
        if (settings.storesExcludePriceBandsOff())
            scan.exclusionsToTidy.append(file);
    }
    scan.mask = scan.tables.isEmpty() ? 0 : 2;
    return scan;
}

void Catalogue::tidyAfterScan(const V3Scan &scan)
{
    for (const QString &note : scan.notes)
        qDebug().noquote() << note;
    for (const QString &file : scan.exclusionsToTidy) {
        PriceSettings settings(file);
        // Read again: the file may have changed since the scan.
        if (settings.storesExcludePriceBandsOff()) {
            settings.setExcludePriceBands(false);
            settings.sync();
        }
    }
}

Catalogue::V3Scan Catalogue::scanV3Settings(const QString &productFolder)
{
    const V3Scan scan = findOlderFormat(productFolder);
    tidyAfterScan(scan);
    return scan;
}
