#include "exchange/catalogueimport.h"

#include "app/inifiles.h"
#include "app/temporarynames.h"
#include "app/utils.h"
#include "app/workspace.h"
#include "exchange/ziputils.h"
#include "storage/catalogue.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

namespace {

const QString kProductsPrefix = QStringLiteral("Products/");
const QString kPercentChanges = QStringLiteral("import/pcntChanges");

// An item path names a place inside the file's "Products/" folder: relative, no "." or ".."
// parts, no empty parts (a folder's path ends in one "/").
bool isItemPath(const QString &itemPath)
{
    if (!itemPath.startsWith(kProductsPrefix) || !ZipUtils::isSafeEntryName(itemPath))
        return false;
    QStringList parts = itemPath.split(QLatin1Char('/'));
    if (itemPath.endsWith(QLatin1Char('/')))
        parts.removeLast();
    for (const QString &part : qAsConst(parts)) {
        if (part.isEmpty() || part == QLatin1String("."))
            return false;
    }
    return true;
}

// Moves a file to its place in the catalogue. The destination is replaced in one step: by a
// rename where source and destination share a file system, otherwise by a complete copy that is
// renamed over it (the source is removed afterwards). An existing destination is never emptied
// or removed first, so a failure leaves it whole.
bool moveReplacing(const QString &source, const QString &destination, QString *errorText)
{
    if (Utils::Fs::renameOver(source, destination))
        return true;
    if (!Utils::Fs::copyFileAtomic(source, destination, errorText))
        return false;
    QFile::remove(source);
    return true;
}

// The work list with a look-up that ignores letter case, so that an import of many items does
// not search the whole growing list for each folder.
class WorkList
{
public:
    explicit WorkList(const QStringList &items)
        : m_items(items)
    {
        m_folded.reserve(items.size());
        for (const QString &item : items)
            m_folded.insert(item.toCaseFolded());
    }
    int size() const { return m_items.size(); }
    const QString &at(int i) const { return m_items.at(i); }
    bool containsIgnoringCase(const QString &item) const { return m_folded.contains(item.toCaseFolded()); }
    void append(const QString &item)
    {
        m_items.append(item);
        m_folded.insert(item.toCaseFolded());
    }

private:
    QStringList m_items;
    QSet<QString> m_folded;
};

} // namespace

CatalogueImport::CatalogueImport(const QString &filePath)
    : m_filePath(filePath)
    , m_productFolder(Utils::Fs::withTrailingSlash(QDir::cleanPath(Utils::Workspace::productFolder())))
    , m_cfgFolder(Utils::Workspace::cfgFolder())
    , m_account(Utils::Workspace::account())
{ }

CatalogueImport::~CatalogueImport() = default;

QString CatalogueImport::temporaryFolder() const
{
    return m_temporary && m_temporary->isValid() ? m_temporary->path() : QString();
}

CatalogueImport::UnpackStatus CatalogueImport::unpack(const Progress &progress, const Cancel &cancel)
{
    m_tree.clear();
    m_unpackProblem.clear();
    m_hasAccountFile = m_hasSettingsValues = false;
    m_temporary = std::make_unique<QTemporaryDir>(Utils::TemporaryNames::importFolderTemplate());
    if (!m_temporary->isValid())
        return UnpackStatus::NoTemporaryFolder;

    const QString archive = QDir::fromNativeSeparators(m_filePath);
    // Every entry is looked at before anything is written: one unsafe name refuses the file,
    // and the sizes the archive claims must be sane and fit where it is unpacked.
    const ZipContents contents = ZipUtils::inspect(archive);
    switch (contents.status) {
    case ZipContents::Ok:
        break;
    case ZipContents::Unreadable:
        return UnpackStatus::Unreadable;
    case ZipContents::UnsafeEntry:
        qWarning() << "Refused catalogue file" << m_filePath << "with the entry" << contents.refusedName;
        return UnpackStatus::UnsafeEntries;
    case ZipContents::BeyondLimits:
        return UnpackStatus::BeyondLimits;
    case ZipContents::TooManyEntries:
    case ZipContents::SameFile:
        m_unpackProblem = ZipUtils::refusalText(contents);
        return UnpackStatus::BadEntries;
    }
    const QStorageInfo storage(m_temporary->path());
    if (storage.isValid() && storage.bytesAvailable() >= 0 && contents.claimed > quint64(storage.bytesAvailable())) {
        qWarning() << "Catalogue file" << m_filePath << "claims" << contents.claimed
                   << "bytes; free:" << storage.bytesAvailable();
        return UnpackStatus::TooLarge;
    }

    const ZipExtraction result = ZipUtils::extract(
        archive, contents, m_temporary->path(), [&progress, &cancel](quint64 written, quint64 total) {
            if (progress)
                progress(written, total);
            return !(cancel && cancel());
        });
    qDebug() << "temp dir=" << m_temporary->path();
    if (result.status == ZipExtraction::Cancelled) {
        m_temporary.reset();
        return UnpackStatus::Cancelled;
    }
    if (result.written.isEmpty())
        return UnpackStatus::Unreadable;
    scanUnpacked(result.written);
    return UnpackStatus::Unpacked;
}

QString CatalogueImport::unpackErrorText(UnpackStatus status, const QString &filePath, const QString &problem)
{
    switch (status) {
    case UnpackStatus::Unpacked:
        break;
    case UnpackStatus::NoTemporaryFolder:
        return tr("Unable to create temporary directory");
    case UnpackStatus::Unreadable:
        return tr("Unable to uncompress:") + filePath;
    case UnpackStatus::UnsafeEntries:
        return tr("Unable to uncompress:") + filePath + QLatin1Char('\n') + tr("It is not a valid catalogue file.");
    case UnpackStatus::TooLarge:
        return tr("Unable to uncompress:") + filePath + QLatin1Char('\n')
            + tr("There is not enough free space to unpack it.");
    case UnpackStatus::BeyondLimits:
        return tr("Unable to uncompress:") + filePath + QLatin1Char('\n')
            + tr("It claims more data than a catalogue file can hold.");
    case UnpackStatus::BadEntries:
        return tr("Unable to uncompress:") + filePath + QLatin1Char('\n') + problem;
    case UnpackStatus::Cancelled:
        break;
    }
    return QString();
}

void CatalogueImport::scanUnpacked(const QStringList &written)
{
    const QString temporary = Utils::Fs::withTrailingSlash(m_temporary->path());
    QStringList relative;
    relative.reserve(written.size());
    for (const QString &path : written)
        relative << path.mid(temporary.size());

    // Our own files hold "Products/", "Cfg/" and "account.ini" at the top. A zip tool run on the
    // account folder itself puts everything below that folder's name instead.
    m_root = temporary;
    bool atTop = false;
    QSet<QString> tops;
    for (const QString &path : qAsConst(relative)) {
        if (path.startsWith(kProductsPrefix) || path.startsWith(QLatin1String("Cfg/"))
            || path == QLatin1String("account.ini"))
            atTop = true;
        const int slash = path.indexOf(QLatin1Char('/'));
        const QString top = slash < 0 ? QString() : path.left(slash);
        if (top != QLatin1String("__MACOSX"))
            tops.insert(top);
    }
    if (!atTop && tops.size() == 1 && !tops.constBegin()->isEmpty()) {
        const QString wrapper = *tops.constBegin() + QLatin1Char('/');
        for (const QString &path : qAsConst(relative)) {
            if (path.startsWith(wrapper + kProductsPrefix)) {
                m_root = temporary + wrapper;
                break;
            }
        }
    }

    QSet<QString> made;
    for (const QString &path : written) {
        if (!path.startsWith(m_root))
            continue;
        const QString name = path.mid(m_root.size());
        if (name == QLatin1String("account.ini"))
            m_hasAccountFile = true;
        else if (name == QLatin1String("Cfg/values.cfg"))
            m_hasSettingsValues = true;

        if (name.endsWith(QLatin1String(".ini"))) {
            qDebug() << name;
            continue;
        }
        if (!name.endsWith(QLatin1String(".csv")) || !isItemPath(name))
            continue;
        const QStringList parts = name.split(QLatin1Char('/'));
        QString itemPath;
        QString parentPath;
        for (int i = 0; i < parts.size(); ++i) {
            const bool last = i == parts.size() - 1;
            itemPath += parts.at(i);
            if (!last)
                itemPath += QLatin1Char('/');
            if (!made.contains(itemPath)) {
                TreeEntry entry;
                entry.itemPath = itemPath;
                entry.name = last ? parts.at(i).chopped(4) : parts.at(i);
                entry.parentPath = parentPath;
                entry.folder = !last;
                m_tree.append(entry);
                made.insert(itemPath);
            }
            parentPath = itemPath;
        }
    }
}

QString CatalogueImport::sourceOf(const QString &itemPath) const
{
    return m_root + itemPath;
}

QString CatalogueImport::destinationOf(const QString &itemPath) const
{
    // "Products/" of the file is the account's products folder, whatever its own name.
    return m_productFolder + itemPath.mid(kProductsPrefix.size());
}

CatalogueImport::ItemResult CatalogueImport::importItems(
    const QStringList &workList, bool excludePriceChanges, bool replace, const ImportProgress &progress)
{
    ItemResult result;
    // Nothing unpacked, or no open catalogue to import into.
    if (m_root.isEmpty() || m_productFolder.isEmpty())
        return result;
    const QString title = tr("Ulvo Import Data");
    WorkList work(workList);
    QSet<QString> preparedProducts;
    // The list grows while it is worked through: its length is read again at every step.
    for (int i = 0; i < work.size(); ++i) {
        if (progress && !progress(i, work.size())) {
            // Everything before this item is in; nothing after it was touched.
            result.cancelled = true;
            break;
        }
        const QString entry = work.at(i);
        if (!isItemPath(entry) || m_moved.contains(entry))
            continue;
        const QString source = sourceOf(entry);
        const QString destination = destinationOf(entry);

        // The product folder, with its standard subfolders (made once per product and run).
        const int productEnd = entry.indexOf(QLatin1Char('/'), kProductsPrefix.size());
        if (productEnd > 0) {
            const QString product
                = m_productFolder + entry.mid(kProductsPrefix.size(), productEnd - kProductsPrefix.size());
            if (!preparedProducts.contains(product)) {
                if (!QDir().mkpath(product)) {
                    result.failures.append({ tr("Error"), tr("Failed to create new product folder\n") + product });
                    result.stopped = true;
                    break;
                }
                for (const char *sub : { "Ranges", "Prices", "Extras", "Extras/Prices" })
                    QDir().mkpath(product + QLatin1Char('/') + QLatin1String(sub));
                preparedProducts.insert(product);
            }
        }

        if (entry.endsWith(QLatin1Char('/'))) {
            // A folder: its product settings and price settings come along; its tables are items
            // of their own.
            if (QFileInfo(source + Catalogue::productIniFileName()).isFile())
                work.append(entry + Catalogue::productIniFileName());
            if (!QFileInfo(destination).isDir() && !QDir().mkpath(destination)) {
                result.failures.append(
                    { title, tr("Failed to create :") + QFileInfo(destination.chopped(1)).fileName() });
                result.stopped = true;
                break;
            }
            if (!excludePriceChanges
                && (entry.contains(QLatin1String("/Prices/")) || entry.endsWith(QLatin1String("/Extras/")))) {
                const QString settings = entry.endsWith(QLatin1String("/Extras/"))
                    ? entry + QStringLiteral("Prices/") + Catalogue::settingsFileName()
                    : entry + Catalogue::settingsFileName();
                if (!work.containsIgnoringCase(settings) && QFileInfo(sourceOf(settings)).isFile())
                    work.append(settings);
            }
            continue;
        }

        const QFileInfo target(destination);
        const QString baseName = target.completeBaseName();
        const bool exists = target.exists() || target.isSymLink();
        if (exists && !replace)
            continue;
        if (!QFileInfo(target.absolutePath()).isDir() && !QDir().mkpath(target.absolutePath())) {
            result.failures.append({ title, tr("Failed to create :") + baseName });
            result.stopped = true;
            break;
        }
        if (exists && target.isDir() && !target.isSymLink()) {
            // A folder stands where the file belongs; it is not removed for it.
            qDebug() << "Remove: " << destination;
            result.failures.append({ title, tr("Failed to remove existing file: ") + tr("Is a folder") });
            continue;
        }
        qDebug() << "rename: " << destination;
        QString error;
        if (!moveReplacing(source, destination, &error)) {
            result.failures.append({ title, tr("Failed to create file: ") + baseName + QLatin1Char('\n') + error });
            continue;
        }
        m_moved.insert(entry);
        result.imported << baseName;
        result.importedItems << entry;
        if (exists)
            result.replaced << baseName;
    }
    if (progress && !result.cancelled && !result.stopped)
        progress(work.size(), work.size());
    return result;
}

CatalogueImport::Outcome CatalogueImport::run(const Choices &choices, const Progress &progress, const Cancel &cancel)
{
    Outcome outcome;
    if (choices.workList.isEmpty())
        return outcome;
    outcome.items = importItems(
        choices.workList, choices.excludePriceChanges, choices.replace, [&progress, &cancel](int done, int total) {
            if (progress)
                progress(quint64(done), quint64(total));
            return !(cancel && cancel());
        });
    const ItemResult &items = outcome.items;
    outcome.failures = items.failures;
    if (items.cancelled) {
        // The items moved in before the cancel stay, and the user is told which they are.
        outcome.status = Outcome::Status::Cancelled;
        outcome.summary = cancelledText(items, choices.replace);
    } else if (items.stopped) {
        // What was moved in before the stop stays; the user is told how much that was.
        outcome.status = Outcome::Status::Stopped;
        if (!items.imported.isEmpty())
            outcome.summary = countsText(items, choices.replace);
    } else if (items.imported.isEmpty()) {
        outcome.status = Outcome::Status::NothingImported;
        outcome.summary = nothingImportedText(choices.replace);
    } else {
        outcome.status = Outcome::Status::Imported;
        storeExcludePriceChangesSetting(choices.excludePriceChanges);
        outcome.summary = countsText(items, choices.replace);
        outcome.settingsOffer = settingsOffer();
    }
    return outcome;
}

QString CatalogueImport::countsText(const ItemResult &result, bool replace)
{
    QString counts = tr("Number of items imported: %1").arg(result.imported.size());
    if (replace)
        counts += QLatin1Char('\n') + tr("Number of items replaced:  %1").arg(result.replaced.size());
    return counts;
}

QString CatalogueImport::cancelledText(const ItemResult &result, bool replace)
{
    // Named one by one while the list is short; otherwise the first ones and where it stopped
    // (the items go in the order of the list).
    constexpr int named = 50;
    const QStringList &items = result.importedItems;
    QString text = items.isEmpty() ? tr("The import was cancelled before any item was imported.")
                                   : tr("The import was cancelled. Only these items were imported:");
    for (int i = 0; i < items.size() && i < named; ++i)
        text += QLatin1Char('\n') + items.at(i);
    if (items.size() > named)
        text += QLatin1Char('\n')
            + tr("... and %1 more, the last of them %2").arg(items.size() - named).arg(items.last());
    return text + QStringLiteral("\n\n") + countsText(result, replace);
}

QString CatalogueImport::nothingImportedText(bool replace)
{
    QString text = tr("No items imported.");
    if (!replace)
        text += QLatin1Char('\n') + tr("You must select the Replace exiting items checkbox to overwrite entries");
    return text;
}

QString CatalogueImport::fileAccount() const
{
    if (!m_hasAccountFile)
        return QString();
    const QSettings ini(m_root + QStringLiteral("account.ini"), IniFiles::format());
    return ini.value(QStringLiteral("account")).toString();
}

CatalogueImport::SettingsOffer CatalogueImport::settingsOffer() const
{
    if (!m_hasAccountFile && !m_hasSettingsValues)
        return SettingsOffer::None;
    const QString account = fileAccount();
    qDebug() << "importSettings" << account << m_account;
    // Settings go only to the account they were made for.
    // Two accounts without an identity yet (a backup of a new installation) are the same one.
    if (account != m_account)
        return SettingsOffer::OtherAccount;
    if (!QFileInfo(m_root + QStringLiteral("Cfg")).isDir() || m_cfgFolder.isEmpty())
        return SettingsOffer::None;
    return SettingsOffer::Ask;
}

QString CatalogueImport::otherAccountText() const
{
    const QString account = fileAccount();
    if (account.isEmpty())
        return tr("The import settings do not name an account.\nYour account is %1\nImport failed").arg(m_account);
    return tr("The import settings are for the account %1\nYour account is %2\nImport failed").arg(account, m_account);
}

QString CatalogueImport::settingsQuestion()
{
    return tr("This import  includes quote, worksheet and other settings data.\n\nDo you want to "
              "overwrite your current settings data?");
}

bool CatalogueImport::importSettings(QString *errorText)
{
    const QString account = fileAccount();
    const QString cfg = m_root + QStringLiteral("Cfg");
    if (account != m_account || !QFileInfo(cfg).isDir() || m_cfgFolder.isEmpty())
        return false;
    const bool copied = Utils::Fs::copyFolder(cfg, m_cfgFolder, true);
    // A copy that failed part-way has changed some settings files too.
    m_settingsImported = true;
    if (copied)
        return true;
    if (errorText)
        *errorText = tr("Failed to import the settings.\n") + Utils::lastError();
    return false;
}

bool CatalogueImport::excludePriceChangesSetting()
{
    return Utils::Workspace::appSettings().value(kPercentChanges, false).toBool();
}

void CatalogueImport::storeExcludePriceChangesSetting(bool exclude)
{
    Utils::Workspace::appSettings().setValue(kPercentChanges, exclude);
}
