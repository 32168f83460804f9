#include "cloud/publishing.h"

#include "app/appinfo.h"
#include "app/temporarynames.h"
#include "app/utils.h"
#include "app/workspace.h"
#include "cloud/cloudstore.h"
#include "exchange/ziputils.h"
#include "storage/catalogue.h"
#include "storage/cataloguesettings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>

namespace {
// The translation context of the publishing texts.
struct PublishingText
{
    Q_DECLARE_TR_FUNCTIONS(Publishing)
};

const QString ProductsEntry = QStringLiteral("Products/");

bool byNameIgnoringCase(const QFileInfo &a, const QFileInfo &b)
{
    const int c = QString::compare(a.fileName(), b.fileName(), Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.fileName() < b.fileName();
}

// The visible entries of a folder of one kind, in archive order (name ignoring case).
QFileInfoList listed(const QString &folder, QDir::Filters filters, const QStringList &nameFilters = QStringList())
{
    QDir dir(folder);
    dir.setFilter(filters | QDir::NoDotAndDotDot);
    dir.setNameFilters(nameFilters);
    dir.setSorting(QDir::Unsorted);
    QFileInfoList entries = dir.entryInfoList();
    std::sort(entries.begin(), entries.end(), byNameIgnoringCase);
    return entries;
}

const QStringList &tableFilters()
{
    static const QStringList filters { QStringLiteral("*.csv"), QStringLiteral("*.ini") };
    return filters;
}

// A folder's entry followed by the given files of it, or nothing when no file is given.
void addFolder(QVector<Publishing::ArchiveEntry> *entries, const QString &folder, const QString &name,
    const QVector<Publishing::ArchiveEntry> &content)
{
    if (content.isEmpty())
        return;
    entries->append({ folder, name });
    entries->append(content);
}

// Every file below a folder, depth first: each sub-folder that holds a file (at any depth) with
// its entry, then the folder's own files. What an interrupted save left is no file of the
// catalogue.
QVector<Publishing::ArchiveEntry> wholeTree(const QString &folder, const QString &name)
{
    QVector<Publishing::ArchiveEntry> content;
    for (const QFileInfo &sub : listed(folder, QDir::Dirs)) {
        if (sub.isSymLink())
            continue;
        const QString subName = name + sub.fileName() + QLatin1Char('/');
        addFolder(&content, sub.filePath(), subName, wholeTree(sub.filePath(), subName));
    }
    for (const QFileInfo &file : listed(folder, QDir::Files)) {
        if (!Utils::TemporaryNames::isSaveLeftover(file.fileName()))
            content.append({ file.filePath(), name + file.fileName() });
    }
    return content;
}

// The files of a catalogue folder matching "*.csv" or "*.ini" whose base name the rule keeps.
QVector<Publishing::ArchiveEntry> tables(
    const QString &folder, const QString &name, const std::function<bool(const QString &)> &keep)
{
    QVector<Publishing::ArchiveEntry> content;
    for (const QFileInfo &file : listed(folder, QDir::Files, tableFilters())) {
        if (keep(file.completeBaseName()))
            content.append({ file.filePath(), name + file.fileName() });
    }
    return content;
}
} // namespace

namespace Publishing {

QString catalogueObject()
{
    return QStringLiteral("V3UlvoData.zip");
}

QString olderCatalogueObject()
{
    return QStringLiteral("UlvoData.zip");
}

QString olderCatalogueFile()
{
    return QStringLiteral("unsupportedV3data.ulz");
}

QString settingsObject()
{
    return QStringLiteral("UlvoCfg.zip");
}

QString versionObject()
{
    return QStringLiteral("setupver.txt");
}

QString exampleObject()
{
    return QStringLiteral("ExampleData.ulz");
}

QString exampleAccount()
{
    return QStringLiteral("0_cfg");
}

QByteArray versionText()
{
    static const QByteArray text = AppInfo::version().toLatin1();
    return text;
}

QString syncKey(Data data)
{
    return data == Data::Catalogue ? QStringLiteral("V3UlvoData") : QStringLiteral("UlvoCfg");
}

QDateTime lastSync(Data data)
{
    return Utils::Workspace::appSettings().value(syncKey(data)).toDateTime();
}

void setLastSync(Data data, const QDateTime &when)
{
    QSettings &settings = Utils::Workspace::appSettings();
    settings.setValue(syncKey(data), when);
    settings.sync();
}

QStringList archiveProducts(const QString &productFolder)
{
    QStringList products;
    for (const QFileInfo &folder : listed(productFolder, QDir::Dirs))
        products.append(folder.fileName());
    return products;
}

QVector<ArchiveEntry> productEntries(const QString &productFolder, const QString &product)
{
    const Catalogue catalogue(productFolder);
    const PriceSettings prices(catalogue.priceSettingsFile(product));
    if (prices.excludeProduct())
        return {};
    const QString base = ProductsEntry + product + QLatin1Char('/');

    const ExtrasPriceSettings extrasPrices(catalogue.extrasPriceSettingsFile(product));
    QVector<ArchiveEntry> extras = tables(catalogue.extrasFolder(product), base + QStringLiteral("Extras/"),
        [&extrasPrices](const QString &group) { return !extrasPrices.groupExcluded(group); });
    if (!extras.isEmpty()) {
        const QString name = base + QStringLiteral("Extras/Prices/");
        QVector<ArchiveEntry> priceTables;
        addFolder(&priceTables, catalogue.extrasPricesFolder(product), name,
            wholeTree(catalogue.extrasPricesFolder(product), name));
        extras = priceTables + extras;
    }
    QVector<ArchiveEntry> bands;
    if (!prices.excludePriceBands()) {
        bands = tables(
            catalogue.pricesFolder(product), base + QStringLiteral("Prices/"), [](const QString &) { return true; });
    }
    const QVector<ArchiveEntry> ranges = tables(catalogue.rangesFolder(product), base + QStringLiteral("Ranges/"),
        [&prices](const QString &rangeSet) { return !prices.rangeSetExcluded(rangeSet); });

    // Sub-folders first, in name order, then the product's own file.
    QVector<ArchiveEntry> content;
    addFolder(&content, catalogue.extrasFolder(product), base + QStringLiteral("Extras/"), extras);
    addFolder(&content, catalogue.pricesFolder(product), base + QStringLiteral("Prices/"), bands);
    addFolder(&content, catalogue.rangesFolder(product), base + QStringLiteral("Ranges/"), ranges);
    const QFileInfo productIni(catalogue.productIniFile(product));
    if (productIni.isFile() && !productIni.isHidden())
        content.append({ productIni.filePath(), base + productIni.fileName() });

    QVector<ArchiveEntry> entries;
    addFolder(&entries, catalogue.productPath(product), base, content);
    return entries;
}

PackStatus packCatalogue(
    const QString &productFolder, const QString &archive, QString *error, const KeepGoing &keepGoing)
{
    const auto failed = [error] {
        if (error)
            *error = PublishingText::tr("Failed to  compress data");
        return PackStatus::Failed;
    };
    if (error)
        error->clear();
    if (!QFileInfo(productFolder).isDir())
        return failed();
    ZipWriter zip(archive);
    if (!zip.open() || !zip.addFolder(productFolder, ProductsEntry))
        return failed();
    for (const QString &product : archiveProducts(productFolder)) {
        for (const ArchiveEntry &entry : productEntries(productFolder, product)) {
            const bool written
                = entry.isFolder() ? zip.addFolder(entry.source, entry.name) : zip.addFile(entry.source, entry.name);
            if (!written) {
                qWarning() << "packCatalogue: failed to pack" << entry.source;
                return failed();
            }
        }
        if (keepGoing && !keepGoing())
            return PackStatus::Cancelled;
    }
    if (!zip.commit())
        return failed();
    return PackStatus::Packed;
}

QStringList settingsExclusions()
{
    QStringList exclusions { QStringLiteral("*.ulz"), QStringLiteral("*.u"), QStringLiteral("job.html"),
        QStringLiteral("quote.html") };
    exclusions += Utils::TemporaryNames::saveLeftoverPatterns();
    return exclusions;
}

bool packSettings(const QString &cfgCopy, const QString &archive, QString *error)
{
    return Utils::Zip::zipFolder(cfgCopy, archive, settingsExclusions(), error);
}

SettingsReplacement replaceSettings(const QString &archive, const QString &cfgFolder)
{
    SettingsReplacement result;
    // The archive is unpacked whole (names, sizes and checksums checked) into a folder of its
    // own before any Cfg file is touched.
    QTemporaryDir unpacked(Utils::TemporaryNames::settingsFolderTemplate());
    if (!unpacked.isValid()) {
        result.error = PublishingText::tr("Failed to create a temporary folder");
        return result;
    }
    const QString staging = unpacked.path() + QStringLiteral("/Cfg");
    // A settings folder holds a few dozen files: an archive of thousands is not one, and
    // replacing file after file would keep the window busy for minutes.
    if (!Utils::Cloud::unzipCloudData(archive, staging, ZipProgress(), ZipLimits::MaxSettingsEntries)) {
        result.error = Utils::lastError();
        return result;
    }

    const QString target = Utils::Fs::withTrailingSlash(cfgFolder);
    QDirIterator it(
        staging, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) {
        const QString relative = QDir(staging).relativeFilePath(it.next());
        // A "logs" folder is this computer's own, never replaced from elsewhere.
        if (relative.split(QLatin1Char('/')).mid(0, relative.count(QLatin1Char('/'))).contains(QLatin1String("logs")))
            continue;
        files.append(relative);
    }
    files.sort();
    const QStringList credentials = Utils::Workspace::credentialFiles(target);
    for (const QString &relative : qAsConst(files)) {
        const QString destination = target + relative;
        // A file holding credentials arrives owner-only: the copy takes its permissions from its
        // source from the first byte on.
        if (credentials.contains(destination))
            Utils::Fs::makeOwnerOnly(staging + QLatin1Char('/') + relative);
        QString reason;
        if (!QDir().mkpath(QFileInfo(destination).absolutePath())
            || !Utils::Fs::copyFileAtomic(staging + QLatin1Char('/') + relative, destination, &reason)) {
            qWarning() << "replaceSettings: not replaced" << destination << reason;
            result.notReplaced.append(relative);
            if (result.error.isEmpty())
                result.error = reason;
        } else {
            result.replaced.append(relative);
        }
    }
    result.status = result.notReplaced.isEmpty() ? SettingsReplacement::Replaced : SettingsReplacement::Partial;
    return result;
}

bool cloudIsNewer(const QDateTime &lastSync, const QDateTime &cloudModified)
{
    return lastSync.isValid() && cloudModified.isValid() && lastSync.addSecs(ChangeToleranceSeconds) < cloudModified;
}

int nextCheckInterval(const QTime &localTime)
{
    const int hour = localTime.hour();
    return hour >= 6 && hour <= 19 ? 5 * 60 * 1000 : 50 * 60 * 1000;
}

QString changeNotice(Data data, const QDateTime &lastSync, const QDateTime &cloudModified)
{
    const QString format = QStringLiteral("ddd dd-MM-yyyy hh:mm a");
    return PublishingText::tr(
        "Your %1 data in the cloud was updated at:\n    %3\n\nYour last upload from this PC was:\n    %2\n\n(This "
        "can happen if another Ulvo Setup has uploaded %1 data)\n\nDownload the cloud data to this device?\n\n")
        .arg(data == Data::Catalogue ? QStringLiteral("product") : QStringLiteral("settings"),
            lastSync.toLocalTime().toString(format), cloudModified.toLocalTime().toString(format));
}

} // namespace Publishing
