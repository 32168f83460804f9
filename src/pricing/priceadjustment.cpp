#include "pricing/priceadjustment.h"

#include "app/textencodings.h"
#include "app/utils.h"
#include "pricing/pricingrule.h"
#include "storage/cataloguepaths.h"
#include "storage/cataloguesettings.h"
#include "storage/csvfile.h"
#include "storage/pricegridfile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>

#include <functional>

namespace PriceAdjustment {

namespace {
const QString kSettingsFile = QStringLiteral("setting.ini");

QString parentOf(const QString &path)
{
    QString folder = path;
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder.left(folder.lastIndexOf(QLatin1Char('/')));
}

QString lastStep(const QString &path)
{
    const QStringList steps = CataloguePaths::steps(path);
    return steps.isEmpty() ? QString() : steps.last();
}

// Runs change on every cell of every data line (column, text) and rebuilds only the lines in
// which a cell changed; every other line is kept exactly. Lines end with LF.
QString changeCells(const QString &text, bool *changed,
    const std::function<bool(int column, const QStringList &cells, QString *cell)> &change)
{
    const QStringList lines = CsvFile::splitLines(text);
    bool any = false;
    QString result;
    result.reserve(text.size() + text.size() / 8);
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (i > 0) {
            QStringList cells = CsvFile::parseDataLine(line);
            bool lineChanged = false;
            for (int column = 0; column < cells.size(); ++column) {
                QString cell = cells.at(column);
                if (change(column, cells, &cell)) {
                    cells[column] = cell;
                    lineChanged = true;
                }
            }
            if (lineChanged) {
                any = true;
                result += CsvFile::formatRow(cells) + QLatin1Char('\n');
                continue;
            }
        }
        result += line + QLatin1Char('\n');
    }
    if (changed)
        *changed = any;
    return any ? result : text;
}

// The new text of a cell holding value when it becomes newValue: unchanged (false) when the
// value stays the same.
bool newCellText(double value, double newValue, QString *cell)
{
    if (newValue == value)
        return false;
    *cell = PriceGridFile::priceText(newValue);
    return true;
}

// A file's bytes as text, when the program can read it completely and write it back without
// loss: no NUL characters, and (without a Unicode byte-order mark) the local 8-bit encoding
// gives back the very same bytes.
bool readAsText(const QByteArray &bytes, QString *text)
{
    *text = CsvFile::decode(bytes);
    if (text->contains(QChar(0)))
        return false;
    const bool unicode = !TextEncodings::byteOrderMarkEncoding(bytes).isEmpty();
    return unicode || CsvFile::encode(*text) == bytes;
}

bool readWhole(const QString &path, QByteArray *bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // A file far larger than any table is not read (and so left alone).
    if (size > CsvFile::maxFileSize())
        return false;
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError && bytes->size() == size;
}

// Whether the disk holding the files has room for every new file beside its old one (a file is
// replaced by writing the new one completely first), with a block to spare for each.
bool roomFor(const QList<FileChange> &changes, QString *errorText)
{
    if (changes.isEmpty())
        return true;
    const QStorageInfo disk(QFileInfo(changes.first().path).absolutePath());
    if (!disk.isValid() || disk.bytesAvailable() < 0)
        return true; // unknown: the writes will tell
    qint64 needed = 0;
    for (const FileChange &change : changes)
        needed += change.after.size() + qMax(4096, disk.blockSize());
    if (disk.bytesAvailable() >= needed)
        return true;
    *errorText = QCoreApplication::translate("PriceAdjustment", "Not enough disk space (%1 KB needed, %2 KB free)")
                     .arg(needed / 1024)
                     .arg(disk.bytesAvailable() / 1024);
    return false;
}

// A table's rows: the heading row, then the data rows, as the table files are read.
QList<QStringList> tableRows(const QString &text)
{
    const QStringList lines = CsvFile::splitLines(text);
    QList<QStringList> rows;
    rows.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i)
        rows << (i == 0 ? CsvFile::parseHeaderLine(lines.at(i)) : CsvFile::parseDataLine(lines.at(i)));
    return rows;
}

// Whether a file still holds what the plan read, so the plan's new content is still right.
bool unchangedSinceRead(const FileChange &change)
{
    QByteArray bytes;
    return readWhole(change.path, &bytes) && bytes == change.before;
}

} // namespace

QStringList treePaths(const QStringList &listing, Mode mode)
{
    static const QRegularExpression bandFile(
        QStringLiteral("/Prices/[^/]*\\.csv$"), QRegularExpression::CaseInsensitiveOption);
    QStringList paths;
    QSet<QString> seen;
    for (const QString &path : listing) {
        if (!path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)
            || path.contains(QLatin1String("/Ranges/"), Qt::CaseInsensitive))
            continue;
        QString item = path;
        if (mode != Mode::BasePrices) {
            if (path.contains(QLatin1String("/Extras/Prices/"), Qt::CaseInsensitive))
                continue;
            if (bandFile.match(path).hasMatch())
                item = parentOf(path); // the product's Prices folder stands for its bands
        }
        if (lastStep(item).startsWith(QLatin1Char('_')))
            item = parentOf(item) + QLatin1Char('/');
        if (CataloguePaths::steps(item).value(0) != CataloguePaths::root() || seen.contains(item))
            continue;
        seen.insert(item);
        paths << item;
    }
    return paths;
}

QList<SettingsTarget> settingsTargets(const QStringList &items)
{
    QList<SettingsTarget> targets;
    for (const QString &item : items) {
        const bool isFile = item.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
        const QString folder = isFile ? parentOf(item) : item;
        SettingsTarget target;
        if (folder.endsWith(QLatin1String("/Extras"))) {
            target.settingsFile = folder + QStringLiteral("/Prices/") + kSettingsFile;
            target.group = ExtrasPriceSettings::groupKey(QFileInfo(item).completeBaseName());
        } else if (folder.endsWith(QLatin1String("Prices"))) {
            target.settingsFile = folder + QLatin1Char('/') + kSettingsFile;
            target.group = PriceSettings::allBandsGroup();
        } else {
            qDebug().noquote() << "Incorrect priceDir" << folder;
            continue;
        }
        if (!targets.contains(target))
            targets << target;
    }
    return targets;
}

QStringList applyPricingMode(
    const QString &productFolder, const QList<SettingsTarget> &targets, const PricingModeChange &change)
{
    QStringList failed;
    CataloguePaths::Resolver catalogue(productFolder);
    for (const SettingsTarget &target : targets) {
        QString reason;
        const QString file = catalogue.toAbsolute(target.settingsFile, &reason);
        if (file.isEmpty()) {
            failed << target.settingsFile + QStringLiteral(": ") + reason;
            continue;
        }
        CatalogueIni ini(file);
        ini.setPricingMode(target.group, change);
        if (!ini.sync(&reason))
            failed << file + QStringLiteral(": ") + reason;
    }
    return failed;
}

TableKind tableKind(const QString &path)
{
    if (path.contains(QLatin1String("/Prices/"), Qt::CaseInsensitive))
        return TableKind::PriceGrid;
    if (path.contains(QLatin1String("/Extras/"), Qt::CaseInsensitive))
        return TableKind::ExtrasTable;
    return TableKind::Other;
}

QString changedPriceGrid(const QString &text, const PercentChange &change, bool *changed)
{
    PricingParameters pricing;
    pricing.trade = false;
    pricing.allBandsChange = change.percent;
    const Pricing::Rounding rounding { change.round, change.minimum };
    return changeCells(text, changed, [&pricing, &rounding](int column, const QStringList &, QString *cell) {
        bool number = false;
        const double value = Pricing::numberFromText(*cell, &number);
        // The first column holds the drops.
        if (column == 0 || !number)
            return false;
        return newCellText(value, Pricing::displayedPrice(pricing, rounding, value, 0, 0), cell);
    });
}

QString changedExtrasTable(const QString &text, const PercentChange &change, bool *changed)
{
    const QStringList lines = CsvFile::splitLines(text);
    const QStringList headings = lines.isEmpty() ? QStringList() : CsvFile::parseHeaderLine(lines.first());
    PricingParameters pricing;
    pricing.trade = false;
    pricing.allBandsChange = change.percent;
    const Pricing::Rounding rounding { change.round, change.minimum };
    return changeCells(text, changed, [&](int column, const QStringList &cells, QString *cell) {
        if (column == 0 || column >= headings.size() || !Pricing::isCostColumn(headings.at(column)))
            return false;
        const QString &method = cells.at(column - 1);
        bool number = false;
        const double value = Pricing::numberFromText(*cell, &number);
        if (!number || value == 0 || Pricing::isPriceTableMethod(method))
            return false;
        return newCellText(value, Pricing::displayedCost(pricing, rounding, method, value, 0), cell);
    });
}

Plan planPercentChange(const QStringList &files, const PercentChange &change)
{
    Plan plan;
    for (const QString &path : files) {
        const TableKind kind = tableKind(path);
        if (kind == TableKind::Other) {
            qDebug().noquote() << path << "path does not contain /extras/ or /prices/";
            plan.otherFiles << path;
            continue;
        }
        QByteArray bytes;
        QString text;
        if (!readWhole(path, &bytes) || !readAsText(bytes, &text)) {
            qWarning().noquote() << "priceAdjuster: Failed to read " << path;
            plan.unreadable << path;
            continue;
        }
        bool changed = false;
        const QString newText = kind == TableKind::PriceGrid ? changedPriceGrid(text, change, &changed)
                                                             : changedExtrasTable(text, change, &changed);
        if (!changed) {
            plan.unchanged << path;
            continue;
        }
        FileChange fileChange { path, bytes, CsvFile::encode(newText) };
        // Characters the file encoding cannot hold would be lost: such a file is left alone.
        if (CsvFile::decode(fileChange.after) != newText) {
            qWarning().noquote() << "priceAdjuster: cannot write the characters of" << path;
            plan.unreadable << path;
            continue;
        }
        plan.changes << fileChange;
    }
    return plan;
}

ApplyResult applyPlan(const QList<FileChange> &changes)
{
    ApplyResult result;
    auto fail = [&](const QString &file, const QString &error, int code) {
        result.ok = false;
        result.failedFile = file;
        result.errorText = error;
        result.errorCode = code;
        qWarning().noquote() << "Failed to open" << file << error;
    };

    // A disk without room for the change is found out before any file is touched.
    QString error;
    int replaced = 0;
    if (!roomFor(changes, &error))
        fail(changes.first().path, error, int(QFileDevice::ResourceError));
    for (; result.ok && replaced < changes.size(); ++replaced) {
        const FileChange &change = changes.at(replaced);
        // A file changed since the plan read it (while its preview was shown, say) would lose
        // that change: it stops the whole change like a failed write.
        if (!unchangedSinceRead(change)) {
            fail(change.path,
                QCoreApplication::translate(
                    "PriceAdjustment", "The file was changed after the new prices were worked out"),
                int(QFileDevice::ReadError));
            break;
        }
        if (!Utils::Fs::saveToFile(change.path, change.after, &error)) {
            fail(change.path, error, int(QFileDevice::WriteError));
            break;
        }
    }
    if (result.ok)
        return result;

    // Half a price increase is worse than none: the files already replaced get their old
    // content back.
    for (int i = 0; i < replaced; ++i) {
        const FileChange &change = changes.at(i);
        if (Utils::Fs::saveToFile(change.path, change.before, &error)) {
            result.restored << change.path;
        } else {
            qCritical().noquote() << "priceAdjuster: could not put back" << change.path << error;
            result.stillChanged << change.path;
        }
    }
    for (int i = replaced; i < changes.size(); ++i)
        result.unchanged << changes.at(i).path;
    return result;
}

Preview preview(const QList<FileChange> &changes, int samplesPerFile)
{
    Preview result;
    for (const FileChange &change : changes) {
        const QList<QStringList> before = tableRows(CsvFile::decode(change.before));
        const QList<QStringList> after = tableRows(CsvFile::decode(change.after));
        FilePreview file;
        file.path = change.path;
        const QStringList headings = before.value(0);
        for (int row = 0; row < qMax(before.size(), after.size()); ++row) {
            const QStringList oldCells = before.value(row);
            const QStringList newCells = after.value(row);
            for (int column = 0; column < qMax(oldCells.size(), newCells.size()); ++column) {
                const QString oldCell = oldCells.value(column);
                const QString newCell = newCells.value(column);
                if (oldCell == newCell)
                    continue;
                ++file.cells;
                if (file.samples.size() < samplesPerFile)
                    file.samples << CellChange { row, column, oldCells.value(0), headings.value(column), oldCell,
                        newCell };
            }
        }
        if (file.cells == 0)
            continue;
        if (result.files.isEmpty()) {
            result.firstBefore = before;
            result.firstAfter = after;
        }
        result.cells += file.cells;
        result.files << file;
    }
    return result;
}

} // namespace PriceAdjustment
