/*
 * Carries out file operations on product folders through the paths a Catalogue gives: creating,
 * renaming and removing products, and renaming or removing band, range-set and extras-group tables
 * together with the settings that name them. Renames validate the new name first. Each table
 * operation changes the file system first, and only then loads the matching settings object, edits
 * it and syncs it, so a failed file step leaves the settings untouched. Errors go through
 * setError, so every errorText may be null, and the extras group index is read and rewritten
 * through CsvFile.
 */
#include "storage/catalogueactions.h"

#include "storage/cataloguesettings.h"
#include "storage/csvfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Writes the message only when the caller asked for one.
void setError(QString *errorText, const QString &text)
{
    if (errorText)
        *errorText = text;
}

// Strips every trailing slash, e.g. "Products/Blind//" becomes "Products/Blind", so existence
// checks and QDir::rename act on the folder entry itself.
QString withoutSlash(QString path)
{
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Never overwrites: an existing target ends the rename with a message naming only its file name,
// and only then is QFile::rename tried, whose own reason is passed on when it fails.
bool renameFile(const QString &from, const QString &to, QString *errorText)
{
    if (QFileInfo::exists(to)) {
        setError(errorText, CatalogueActions::tr("%1 exists already").arg(QFileInfo(to).fileName()));
        return false;
    }
    QFile file(from);
    if (!file.rename(to)) {
        setError(errorText, file.errorString());
        return false;
    }
    return true;
}

// A file that is already gone counts as removed, so removing a table twice still succeeds and its
// settings can still be cleaned up.
bool removeFile(const QString &path, QString *errorText)
{
    QFile file(path);
    if (file.exists() && !file.remove()) {
        setError(errorText, file.errorString());
        return false;
    }
    return true;
}

// Passes the reason sync reports in a local string on to the optional errorText of the callers.
bool syncSettings(CatalogueIni &settings, QString *errorText)
{
    QString error;
    if (!settings.sync(&error)) {
        setError(errorText, error);
        return false;
    }
    return true;
}
} // namespace

CatalogueActions::CatalogueActions(const Catalogue &catalogue)
    : m_catalogue(catalogue)
{ }

// The sub-folder names are appended straight to the product path, so that path is expected to end
// in a slash. An existing product path, even one lacking some sub-folders, gives Exists and
// creates nothing. On the first mkpath failure the folders already made stay behind.
CatalogueActions::CreateResult CatalogueActions::createProduct(const QString &name, QString *errorText) const
{
    if (!Catalogue::isValidName(name, errorText))
        return CreateResult::Failed;
    const QString folder = m_catalogue.productPath(name);
    if (QFileInfo::exists(withoutSlash(folder)))
        return CreateResult::Exists;
    QDir dir;
    for (const char *sub : { "Ranges", "Prices", "Extras" }) {
        if (!dir.mkpath(folder + QLatin1String(sub))) {
            setError(errorText, tr("Cannot create %1").arg(folder + QLatin1String(sub)));
            return CreateResult::Failed;
        }
    }
    return CreateResult::Created;
}

// Only the new name is validated; an existing target is refused before QDir::rename is tried, so
// one product folder never replaces another.
bool CatalogueActions::renameProduct(const QString &from, const QString &to, QString *errorText) const
{
    if (!Catalogue::isValidName(to, errorText))
        return false;
    const QString source = withoutSlash(m_catalogue.productPath(from));
    const QString target = withoutSlash(m_catalogue.productPath(to));
    if (QFileInfo::exists(target)) {
        setError(errorText, tr("%1 exists already").arg(to));
        return false;
    }
    if (!QDir().rename(source, target)) {
        setError(errorText, tr("Cannot rename %1").arg(source));
        return false;
    }
    return true;
}

// An empty name is refused before validation, so no recursive removal starts from an empty product
// name. A missing folder counts as removed; a partial removal reports failure with the rest still
// on disk.
bool CatalogueActions::removeProduct(const QString &name, QString *errorText) const
{
    if (name.isEmpty() || !Catalogue::isValidName(name, errorText))
        return false;
    QDir folder(withoutSlash(m_catalogue.productPath(name)));
    if (!folder.exists())
        return true;
    if (!folder.removeRecursively()) {
        setError(errorText, tr("Some files could not be removed"));
        return false;
    }
    return true;
}

// The band file goes first; its price settings are removed and synced only after that succeeded.
bool CatalogueActions::removeBand(const QString &product, const QString &band, QString *errorText) const
{
    if (!removeFile(m_catalogue.bandFile(product, band), errorText))
        return false;
    PriceSettings settings(m_catalogue.priceSettingsFile(product));
    settings.removeBand(band);
    return syncSettings(settings, errorText);
}

// The file is renamed before the settings; if the settings then fail to sync, the file keeps its
// new name and the failure is reported.
bool CatalogueActions::renameBand(
    const QString &product, const QString &from, const QString &to, QString *errorText) const
{
    if (!Catalogue::isValidName(to, errorText))
        return false;
    if (!renameFile(m_catalogue.bandFile(product, from), m_catalogue.bandFile(product, to), errorText))
        return false;
    PriceSettings settings(m_catalogue.priceSettingsFile(product));
    settings.renameBand(from, to);
    return syncSettings(settings, errorText);
}

// The heading row is split at every comma, so "Range,Band" gives two headings and no heading can
// hold a comma. The file holds just that row and the platform's line end.
bool CatalogueActions::createTable(const QString &path, const QString &headingRow, QString *errorText) const
{
    if (QFileInfo::exists(path)) {
        setError(errorText, tr("%1 exists already").arg(QFileInfo(path).fileName()));
        return false;
    }
    int code = 0;
    return CsvFile::writeText(path,
        CsvFile::formatHeaderRow(headingRow.split(QLatin1Char(','))) + CsvFile::platformLineEnd(), errorText, &code);
}

// Both the notes in the product ini and the price settings follow the renamed file. Because of the
// &&, the price settings are synced only when the notes synced, and the first failure's reason is
// the one reported.
bool CatalogueActions::renameRangeSet(
    const QString &product, const QString &from, const QString &to, QString *errorText) const
{
    if (!Catalogue::isValidName(to, errorText))
        return false;
    if (!renameFile(m_catalogue.rangeFile(product, from), m_catalogue.rangeFile(product, to), errorText))
        return false;
    ProductIni notes(m_catalogue.productIniFile(product));
    notes.renameNotes(from, to);
    PriceSettings settings(m_catalogue.priceSettingsFile(product));
    settings.renameRangeSet(from, to);
    return syncSettings(notes, errorText) && syncSettings(settings, errorText);
}

// Only the notes of the range set go with its file; the price settings are not touched here.
bool CatalogueActions::removeRangeSet(const QString &product, const QString &name, QString *errorText) const
{
    if (!removeFile(m_catalogue.rangeFile(product, name), errorText))
        return false;
    ProductIni notes(m_catalogue.productIniFile(product));
    notes.removeNotes(name);
    return syncSettings(notes, errorText);
}

// A missing group index, or a group without a row in it, ends with success once the file and the
// extras price settings are renamed.
bool CatalogueActions::renameExtrasGroup(
    const QString &product, const QString &from, const QString &to, QString *errorText) const
{
    if (!Catalogue::isValidName(to, errorText))
        return false;
    if (!renameFile(m_catalogue.extrasGroupFile(product, from), m_catalogue.extrasGroupFile(product, to), errorText))
        return false;
    ExtrasPriceSettings settings(m_catalogue.extrasPriceSettingsFile(product));
    settings.renameGroup(from, to);
    if (!syncSettings(settings, errorText))
        return false;
    const QString index = m_catalogue.groupIndexFile(product);
    if (!QFileInfo::exists(index))
        return true;
    CsvFile groups(index, Catalogue::groupIndexHeader());
    const int row = groups.findRow(from);
    if (row < 0)
        return true;
    // Only the first cell, the group's name, changes; the old row is dropped before the renamed
    // one is set.
    QStringList cells = groups.row(row);
    cells[0] = to;
    groups.removeRow(from);
    groups.setRow(cells);
    int code = 0;
    return groups.save(errorText, &code);
}

bool CatalogueActions::removeExtrasGroup(const QString &product, const QString &name, QString *errorText) const
{
    if (!removeFile(m_catalogue.extrasGroupFile(product, name), errorText))
        return false;
    ExtrasPriceSettings settings(m_catalogue.extrasPriceSettingsFile(product));
    settings.removeGroup(name);
    return syncSettings(settings, errorText);
}

// Without a group index every field keeps its default. A flag is set only when its cell is exactly
// "y", so "Y" or "yes" read as false.
CatalogueActions::GroupInfo CatalogueActions::groupInfo(const QString &product, const QString &group) const
{
    GroupInfo info;
    const QString index = m_catalogue.groupIndexFile(product);
    if (!QFileInfo::exists(index))
        return info;
    CsvFile groups(index, Catalogue::groupIndexHeader());
    info.required = groups.value(group, QStringLiteral("required")) == QLatin1String("y");
    info.multiple = groups.value(group, QStringLiteral("multiple")) == QLatin1String("y");
    info.notes = groups.value(group, QStringLiteral("notes"));
    return info;
}

// The row is as wide as the index and blank except for the name and the three values. qMax keeps
// each value at or after its fixed column, so an index below it, such as -1, is replaced by 1, 2
// or 3. At least four columns are needed so those positions exist.
bool CatalogueActions::setGroupInfo(
    const QString &product, const QString &group, const GroupInfo &info, QString *errorText) const
{
    CsvFile groups(m_catalogue.groupIndexFile(product), Catalogue::groupIndexHeader());
    if (groups.columnCount() < 4) {
        setError(errorText, tr("The extras group index has too few columns"));
        return false;
    }
    QStringList cells;
    for (int i = 0; i < groups.columnCount(); ++i)
        cells << QString();
    cells[0] = group;
    cells[qMax(1, groups.columnIndex(QStringLiteral("required")))] = info.required ? QStringLiteral("y") : QString();
    cells[qMax(2, groups.columnIndex(QStringLiteral("multiple")))] = info.multiple ? QStringLiteral("y") : QString();
    cells[qMax(3, groups.columnIndex(QStringLiteral("notes")))] = info.notes;
    groups.setRow(cells);
    int code = 0;
    return groups.save(errorText, &code);
}

// A case-sensitive substring test: "rollers" matches, "Roller" does not.
bool CatalogueActions::hasPatternColumns(const QString &product)
{
    return product.contains(QLatin1String("roller"));
}
