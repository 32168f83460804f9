/*
 * Keeps dated copies of published catalogue archives, each with a SHA-256 file beside it, lists
 * them with any damage found, and compares one of them with the catalogue's files now. record
 * takes the checksum, copies the archive and prunes the oldest copies; entries reads each copy's
 * directory and checksum, and falls back to verify when the checksum file is missing. verify and
 * compare both go through readEntries, which streams every file entry and checks it. compare
 * counts differing cells for tables and differing bytes for other files, then derives which
 * products were added, removed or changed.
 */
#include "exchange/publishhistory.h"

#include "cloud/publishing.h"

#include "app/utils.h"
#include "exchange/ziputils.h"
#include "storage/catalogue.h"
#include "storage/cataloguesettings.h"
#include "storage/csvfile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/unzip.h>

#include <functional>

namespace {
const QString kFolderName = QStringLiteral("PublishHistory");
const QString kPrefix = QStringLiteral("V3UlvoData_");
const QString kTimeFormat = QStringLiteral("yyyyMMdd_HHmmss");
const QString kChecksumSuffix = QStringLiteral(".sha256");
const QString kProducts = QStringLiteral("Products");

QString tr(const char *text)
{
    return QCoreApplication::translate("PublishHistory", text);
}

// The SHA-256 of a file's bytes in hex; empty when it cannot be read.
QByteArray checksum(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // An empty result stands for an unreadable file, so a caller has to test for it before
    // comparing sums.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

// The product an archive entry belongs to ("Products/<product>/..."), or empty.
QString productOf(const QString &name)
{
    const QStringList steps = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Example: "Products/Tea/prices.csv" and "Products/Tea/" give "Tea", while "Products/" and
    // "Cfg/a.ini" give empty, so files outside Products play no part in counts or comparisons.
    return steps.size() >= 2 && steps.first() == kProducts ? steps.at(1) : QString();
}

QString contentsProblem(const ZipContents &contents)
{
    // Unreadable leaves the switch and shares the text at the end, which also covers any status
    // the switch does not list.
    switch (contents.status) {
    case ZipContents::Ok:
        return QString();
    case ZipContents::UnsafeEntry:
        return tr("It holds an entry that cannot be unpacked safely: %1").arg(contents.refusedName);
    case ZipContents::BeyondLimits:
        return tr("It claims more data than a catalogue can hold.");
    case ZipContents::TooManyEntries:
    case ZipContents::SameFile:
        return ZipUtils::refusalText(contents);
    case ZipContents::Unreadable:
        break;
    }
    return tr("It is not a readable zip archive (error %1).").arg(contents.zipError);
}

// Reads every file entry of an archive, checking each against its own checksum and size, and
// hands each to take (name, data) in archive order; take returning false stops. Returns false
// with the problem when the archive is damaged.
bool readEntries(const QString &archive, QString *problem,
    const std::function<bool(const QString &name, const QByteArray &data)> &take)
{
    // The directory is inspected first, so an archive with an unsafe name, too many entries, two
    // entries for one file or an oversized claim is refused before any data is inflated.
    const ZipContents contents = ZipUtils::inspect(archive);
    *problem = contentsProblem(contents);
    if (!problem->isEmpty())
        return false;
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip)) {
        *problem = tr("It is not a readable zip archive (error %1).").arg(zip.getZipError());
        return false;
    }
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            *problem = tr("Its directory is damaged.");
            return false;
        }
        const QString name = ZipUtils::entryPath(info.name);
        // Folder entries hold no data and are never handed to take.
        if (name.endsWith(QLatin1Char('/')))
            continue;
        auto damaged = [&] {
            *problem = tr("The data of %1 is damaged.").arg(name);
            return false;
        };
        // Flag bit 0 marks an encrypted entry, which cannot be read without a password; a claim
        // beyond ZipLimits::MaxTotalSize is refused before any memory is reserved.
        if (!ZipUtils::isSafeEntry(info) || (info.flags & 1) || info.uncompressedSize > ZipLimits::MaxTotalSize)
            return damaged();
        QuaZipFile in(&zip);
        if (!in.open(QIODevice::ReadOnly) || in.getZipError() != UNZ_OK)
            return damaged();
        QByteArray data;
        // The reservation is capped at 64 MiB, so a false claim cannot force one huge allocation;
        // past that the array grows only as real data arrives.
        data.reserve(int(qMin<quint64>(info.uncompressedSize, 64U * 1024 * 1024)));
        char buffer[16384];
        for (;;) {
            const qint64 n = in.read(buffer, sizeof buffer);
            // Data may never outgrow its claim: with a claim of 10 bytes, a first read of 16 bytes
            // fails at once, so the array never holds more than the claimed size.
            if (n < 0 || quint64(data.size()) + quint64(n) > info.uncompressedSize)
                return damaged();
            if (n == 0)
                break;
            data.append(buffer, int(n));
        }
        // Data shorter than claimed is damage too; the stream's error is read before close, which
        // then updates it with the CRC check.
        const bool readWell = in.getZipError() == UNZ_OK && quint64(data.size()) == info.uncompressedSize;
        in.close(); // checks the entry's CRC
        if (!readWell || in.getZipError() != UNZ_OK)
            return damaged();
        // take returning false ends the walk without any damage being reported, but the directory
        // check below still runs.
        if (!take(name, data))
            break;
    }
    // A walk that stopped with an error means the directory broke off instead of ending.
    if (zip.getZipError() != UNZ_OK) {
        *problem = tr("Its directory is damaged.");
        return false;
    }
    return true;
}

bool sameNumberOrText(const QString &a, const QString &b)
{
    // Exact equality comes first because it also matches texts that do not parse, such as two
    // empty cells; "" against "0" differs, since the empty text is no number.
    if (a == b)
        return true;
    bool okA = false;
    bool okB = false;
    const double x = a.trimmed().toDouble(&okA);
    const double y = b.trimmed().toDouble(&okB);
    return okA && okB && x == y;
}

QList<QStringList> rows(const QByteArray &bytes)
{
    const QStringList lines = CsvFile::splitLines(CsvFile::decode(bytes));
    QList<QStringList> result;
    // CsvFile parses the first line as a header and every later line as data.
    for (int i = 0; i < lines.size(); ++i)
        result << (i == 0 ? CsvFile::parseHeaderLine(lines.at(i)) : CsvFile::parseDataLine(lines.at(i)));
    // Blank lines at the end hold no cells.
    while (!result.isEmpty() && result.last().join(QString()).trimmed().isEmpty())
        result.removeLast();
    return result;
}

// How many cells of two tables differ (a cell present in one only counts when it holds text).
int differentCells(const QByteArray &before, const QByteArray &after)
{
    // Identical bytes need no parsing.
    if (before == after)
        return 0;
    const QList<QStringList> a = rows(before);
    const QList<QStringList> b = rows(after);
    int cells = 0;
    // QList::value fills missing rows and cells with empty strings, so a cell present in one table
    // only counts when it holds text: "a,b" against "a,b," counts 0 cells, against "a,b,c" it
    // counts 1.
    for (int row = 0; row < qMax(a.size(), b.size()); ++row) {
        const QStringList x = a.value(row);
        const QStringList y = b.value(row);
        for (int column = 0; column < qMax(x.size(), y.size()); ++column) {
            if (!sameNumberOrText(x.value(column).trimmed(), y.value(column).trimmed()))
                ++cells;
        }
    }
    return cells;
}

QByteArray readAll(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

bool isTable(const QString &name)
{
    return name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
}

} // namespace

int PublishHistory::Comparison::cellsChanged() const
{
    int cells = 0;
    for (const TableChange &change : tablesChanged)
        cells += change.cells;
    return cells;
}

bool PublishHistory::Comparison::same() const
{
    // productsChanged is not checked here: compare marks a product changed only when one of its
    // files already appears in one of the lists checked here.
    return productsAdded.isEmpty() && productsRemoved.isEmpty() && tablesAdded.isEmpty() && tablesRemoved.isEmpty()
        && tablesChanged.isEmpty() && settingsChanged.isEmpty();
}

PublishHistory::PublishHistory(const QString &accountFolder)
    : m_folder(Utils::Fs::withTrailingSlash(accountFolder) + kFolderName + QLatin1Char('/'))
{ }

QString PublishHistory::folder() const
{
    return m_folder;
}

bool PublishHistory::record(const QString &archivePath, QString *errorText, const QDateTime &when) const
{
    QString error;
    // fail logs the text, copies it to errorText when one was given, and returns false, so each
    // check can end with "return fail(...)".
    auto fail = [&](const QString &text) {
        error = text;
        qWarning().noquote() << "Publish history:" << text;
        if (errorText)
            *errorText = text;
        return false;
    };
    const QByteArray sum = checksum(archivePath);
    if (sum.isEmpty())
        return fail(tr("Cannot read %1").arg(archivePath));
    if (!QDir().mkpath(m_folder))
        return fail(tr("Cannot create the folder %1").arg(m_folder));

    // The stem holds the time down to the second; two records within one second give "...zip" and
    // then "..._2.zip", "..._3.zip" and so on.
    const QString stem = m_folder + kPrefix + when.toString(kTimeFormat);
    QString copy = stem + QStringLiteral(".zip");
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".zip");

    // The checksum is written first: a copy is never listed without one, and a copy that does
    // not match the archive that was published is not kept.
    if (!Utils::Fs::saveToFile(copy + kChecksumSuffix, sum, &error))
        return fail(error);
    // The copy is checked against the sum taken from the source, and on any mismatch it goes
    // together with its checksum file; error stays empty when only the sums differ, hence the text
    // that takes its place.
    if (!Utils::Fs::copyFileAtomic(archivePath, copy, &error) || checksum(copy) != sum) {
        QFile::remove(copy);
        QFile::remove(copy + kChecksumSuffix);
        return fail(error.isEmpty() ? tr("The copy of %1 differs from it").arg(archivePath) : error);
    }

    // Only the newest copies stay, and no checksum without its copy.
    const QList<Entry> all = entries();
    for (int i = Kept; i < all.size(); ++i) {
        QFile::remove(all.at(i).path);
        QFile::remove(all.at(i).path + kChecksumSuffix);
    }
    // Checksum files whose copy has gone, for instance after a record that was cut short, are
    // removed as well.
    const QStringList sums = QDir(m_folder).entryList({ QLatin1Char('*') + kChecksumSuffix }, QDir::Files);
    for (const QString &sumFile : sums) {
        if (!QFileInfo::exists(m_folder + sumFile.chopped(kChecksumSuffix.size())))
            QFile::remove(m_folder + sumFile);
    }
    return true;
}

QList<PublishHistory::Entry> PublishHistory::entries() const
{
    // Files that do not match the pattern are still listed, dated by their last change and sorted
    // with serial 0.
    static const QRegularExpression named(QStringLiteral("^V3UlvoData_(\\d{8}_\\d{6})(?:_(\\d+))?\\.zip$"));
    struct Found
    {
        Entry entry;
        int serial = 0;
    };
    QList<Found> found;
    const QFileInfoList files = QDir(m_folder).entryInfoList({ QStringLiteral("*.zip") }, QDir::Files);
    for (const QFileInfo &info : files) {
        Found item;
        Entry &entry = item.entry;
        entry.path = info.absoluteFilePath();
        entry.size = info.size();
        const QRegularExpressionMatch match = named.match(info.fileName());
        if (match.hasMatch()) {
            entry.published = QDateTime::fromString(match.captured(1), kTimeFormat);
            // A missing serial captures an empty text, which toInt turns into 0, so the first copy
            // of a second sorts after its "_2".
            item.serial = match.captured(2).toInt();
        }
        if (!entry.published.isValid())
            entry.published = info.lastModified();

        // Only the directory is inspected here; the data of a copy is read only when its checksum
        // file is missing.
        const ZipContents contents = ZipUtils::inspect(entry.path);
        entry.problem = contentsProblem(contents);
        QSet<QString> products;
        for (const QString &name : contents.names) {
            const QString product = productOf(name);
            if (!product.isEmpty())
                products.insert(product);
        }
        // -1 is reserved for an unreadable directory; after other refusals the count covers the
        // entries inspect had collected before it stopped.
        entry.products = contents.status == ZipContents::Unreadable ? -1 : products.size();
        if (entry.problem.isEmpty()) {
            bool ok = false;
            const QByteArray recorded = readAll(entry.path + kChecksumSuffix, &ok).trimmed();
            // A copy without a checksum file is read in full by verify instead, which still finds
            // damaged data.
            if (!ok)
                verify(entry.path, &entry.problem);
            else if (recorded != checksum(entry.path))
                entry.problem = tr("Its bytes have changed since it was published.");
        }
        entry.damaged = !entry.problem.isEmpty();
        found << item;
    }
    // Newest first by the time taken from the name, then by the higher serial within one second.
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        if (a.entry.published != b.entry.published)
            return a.entry.published > b.entry.published;
        return a.serial > b.serial;
    });
    QList<Entry> result;
    for (const Found &item : found)
        result << item.entry;
    return result;
}

bool PublishHistory::verify(const QString &archive, QString *problem)
{
    QString text;
    const bool ok = readEntries(archive, &text, [](const QString &, const QByteArray &) { return true; });
    if (problem)
        *problem = text;
    return ok;
}

QMap<QString, QString> PublishHistory::catalogueFiles(const QString &productFolder)
{
    // Exactly what a product upload would take now, so a comparison never reports what the
    // upload leaves out (excluded products, price bands, range sets or extras groups).
    QMap<QString, QString> files;
    const QStringList products = Publishing::archiveProducts(productFolder);
    for (const QString &product : products) {
        const QVector<Publishing::ArchiveEntry> entries = Publishing::productEntries(productFolder, product);
        for (const Publishing::ArchiveEntry &entry : entries) {
            // Folder entries are left out; only files map to their source path.
            if (!entry.isFolder())
                files.insert(entry.name, entry.source);
        }
    }
    return files;
}

PublishHistory::Comparison PublishHistory::compare(const QString &archive, const QMap<QString, QString> &current)
{
    Comparison result;
    QSet<QString> archived;
    QSet<QString> changedProducts;
    QSet<QString> archiveProducts;
    const bool ok = readEntries(archive, &result.errorText, [&](const QString &name, const QByteArray &data) {
        const QString product = productOf(name);
        if (product.isEmpty())
            return true;
        archiveProducts.insert(product);
        archived.insert(name);
        // Each archived file under Products is looked up among the current files by its entry
        // name.
        const auto now = current.constFind(name);
        if (now == current.constEnd()) {
            (isTable(name) ? result.tablesRemoved : result.settingsChanged) << name;
            return true;
        }
        bool readable = false;
        const QByteArray nowData = readAll(now.value(), &readable);
        if (isTable(name)) {
            // A current table that cannot be read counts as one changed cell, so the table still
            // shows as changed.
            const int cells = readable ? differentCells(data, nowData) : 1;
            if (cells > 0) {
                result.tablesChanged << TableChange { name, cells };
                changedProducts.insert(product);
            }
        } else if (!readable || data != nowData) {
            result.settingsChanged << name;
            changedProducts.insert(product);
        }
        return true;
    });
    if (!ok)
        return Comparison { false, result.errorText, {}, {}, {}, {}, {}, {}, {} };

    // Folder entries name products that hold no files.
    for (const QString &name : ZipUtils::inspect(archive).names) {
        if (!productOf(name).isEmpty())
            archiveProducts.insert(productOf(name));
    }
    QSet<QString> currentProducts;
    for (auto it = current.constBegin(); it != current.constEnd(); ++it) {
        const QString product = productOf(it.key());
        currentProducts.insert(product);
        if (archived.contains(it.key()))
            continue;
        (isTable(it.key()) ? result.tablesAdded : result.settingsChanged) << it.key();
        // A new file marks its product changed only when the archive holds that product too;
        // otherwise the product is listed as added.
        if (archiveProducts.contains(product))
            changedProducts.insert(product);
    }
    // Removed tables and settings files mark their product changed only while it still exists; a
    // product that is gone is listed as removed instead.
    for (const QString &name : qAsConst(result.tablesRemoved) + result.settingsChanged) {
        if (currentProducts.contains(productOf(name)))
            changedProducts.insert(productOf(name));
    }
    for (const QString &product : qAsConst(currentProducts)) {
        if (!archiveProducts.contains(product))
            result.productsAdded << product;
    }
    for (const QString &product : qAsConst(archiveProducts)) {
        if (!currentProducts.contains(product))
            result.productsRemoved << product;
        else if (changedProducts.contains(product))
            result.productsChanged << product;
    }
    // The lists are sorted ignoring letter case, so the text no longer depends on QSet's order.
    for (QStringList *list : { &result.productsAdded, &result.productsRemoved, &result.productsChanged,
             &result.tablesAdded, &result.tablesRemoved, &result.settingsChanged })
        list->sort(Qt::CaseInsensitive);
    std::sort(result.tablesChanged.begin(), result.tablesChanged.end(),
        [](const TableChange &a, const TableChange &b) { return a.path.compare(b.path, Qt::CaseInsensitive) < 0; });
    // ok is set only after every list has been filled and sorted.
    result.ok = true;
    return result;
}
