/*
 * Reads and writes the order-transfer connection details in edi.cfg of an account's Cfg folder,
 * and adds the supplier code columns to a catalogue's CSV tables. Each write first makes the file
 * readable by its owner only, then sets keys on a QSettings in the IniFiles format, then syncs; a
 * failed sync becomes a translated error text. write trims the texts and enciphers the password,
 * and read deciphers it and gathers the "other" group into name/value pairs. formatOther and
 * parseOther turn those pairs into one editable line and back. addCodeColumns walks the catalogue
 * tree, sorts each CSV into a kind by its folder, and saves only the tables whose columns change.
 */
#include "settings/edisettings.h"

#include "app/inifiles.h"
#include "app/utils.h"
#include "app/workspace.h"
#include "cloud/cloudstore.h"
#include "storage/cataloguesettings.h"
#include "storage/csvfile.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSettings>

#include <memory>

namespace EdiSettings {

namespace {

const QString EnabledKey = QStringLiteral("ediEnabled");
const QString RemoteKey = QStringLiteral("ediRemote");
const QString SchemeKey = QStringLiteral("ediScheme");
const QString AddressKey = QStringLiteral("ediAddress");
const QString PathKey = QStringLiteral("edipath");
const QString UserNameKey = QStringLiteral("ediUserName");
const QString AccountCodeKey = QStringLiteral("ediAccntCode");
const QString AccountNameKey = QStringLiteral("ediAccntName");
const QString PasswordKey = QStringLiteral("ediUserPass");
const QString OtherGroup = QStringLiteral("other");

// The standard prefix of the files the transfer writes on the remote side.
const QString DefaultPath = QStringLiteral("EDI-");

// A value read as text. An unquoted value holding commas reads as a list in the INI format; it
// is put back together.
QString text(const QSettings &settings, const QString &key, const QString &defaultValue = QString())
{
    // IniFiles::text turns the stored variant back into one string. A default value passes through
    // it as well, which is how the path comes out as "EDI-" when the key is missing.
    return IniFiles::text(settings.value(key, defaultValue));
}

// edi.cfg holds the order-transfer password: only its owner may read it, from its first byte on
// (the settings library keeps the permissions of the file it rewrites).
void protect(const QString &cfgFolder)
{
    // This runs before every QSettings write here, so a file that the write creates already has
    // owner-only permissions. A failure is only logged, and the write still goes ahead.
    if (!Utils::Fs::ensureOwnerOnlyFile(filePath(cfgFolder)))
        qWarning() << "Cannot make readable by its owner only:" << filePath(cfgFolder);
}

bool checked(QSettings &settings, QString *error)
{
    // sync flushes the pending setValue calls to the file. The status is only meaningful after
    // that, so callers learn of a failed write from this function and not from setValue.
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    if (error) {
        *error = Texts::tr("Failed to write file: %1").arg(QDir::toNativeSeparators(settings.fileName()));
    }
    return false;
}

// Lets addCodeColumns run with no callback at all; the header gives nullptr as the default.
void report(const std::function<void(const QString &)> &progress, const QString &text)
{
    if (progress)
        progress(text);
}

// Other covers price tables and anything outside Ranges or Extras; such files are skipped without
// being opened.
enum class TableKind { Other, Range, ExtrasGroup, GroupIndex };

// What a table is, from where the catalogue layout puts it: <product>/Ranges/<set>.csv,
// <product>/Extras/<group>.csv, <product>/Extras/_info.csv. Product names play no part, so a
// product called "Extras" or "Prices" is treated like any other.
TableKind tableKind(const QFileInfo &file)
{
    // Only the folder directly holding the file counts. ".../X/Ranges/a.csv" gives Range,
    // ".../X/Extras/_info.csv" gives GroupIndex, ".../X/Extras/b.csv" gives ExtrasGroup and
    // ".../X/Prices/a.csv" gives Other.
    const QString folder = file.absoluteDir().dirName();
    if (folder.compare(QLatin1String("Ranges"), Qt::CaseInsensitive) == 0)
        return TableKind::Range;
    if (folder.compare(QLatin1String("Extras"), Qt::CaseInsensitive) == 0) {
        if (file.fileName().compare(QLatin1String("_info.csv"), Qt::CaseInsensitive) == 0)
            return TableKind::GroupIndex;
        return TableKind::ExtrasGroup;
    }
    return TableKind::Other;
}

} // namespace

QString filePath(const QString &cfgFolder)
{
    return QDir(cfgFolder).filePath(QStringLiteral("edi.cfg"));
}

bool fileExists(const QString &cfgFolder)
{
    return QFileInfo::exists(filePath(cfgFolder));
}

bool enabled(const QString &cfgFolder)
{
    return CatalogueOptions::ediEnabled(cfgFolder);
}

bool setEnabled(const QString &cfgFolder, bool on, QString *error)
{
    protect(cfgFolder);
    QSettings settings(filePath(cfgFolder), IniFiles::format());
    // Only this one key is set, so every other key in the file stays as it is.
    settings.setValue(EnabledKey, on);
    return checked(settings, error);
}

Details read(const QString &cfgFolder, QString *passwordError)
{
    // A missing file reads as having no keys, so every detail comes out empty except the path,
    // which gets its default.
    const QSettings settings(filePath(cfgFolder), IniFiles::format());
    Details details;
    details.remote = text(settings, RemoteKey);
    details.scheme = text(settings, SchemeKey);
    details.address = text(settings, AddressKey);
    details.path = text(settings, PathKey, DefaultPath);
    details.userName = text(settings, UserNameKey);
    details.accountCode = text(settings, AccountCodeKey);
    details.accountName = text(settings, AccountNameKey);
    QString error;
    // The stored text is deciphered before use. The error is always produced but copied out only
    // when the caller asks for it.
    details.password = Utils::Cloud::decryptString(text(settings, PasswordKey), &error);
    if (passwordError)
        *passwordError = error;

    // Every key of the group, also those holding "/".
    const QString prefix = OtherGroup + QLatin1Char('/');
    // allKeys lists the keys of subgroups as "other/a/b". Stripping only the "other/" prefix keeps
    // the slash, so a nested option comes back named "a/b".
    for (const QString &key : settings.allKeys()) {
        if (key.startsWith(prefix))
            details.other.append({ key.mid(prefix.size()), text(settings, key) });
    }
    return details;
}

bool write(const QString &cfgFolder, const Details &details, QString *error)
{
    protect(cfgFolder);
    QSettings settings(filePath(cfgFolder), IniFiles::format());
    // The whole group is removed first, so options the user deleted do not survive. ediEnabled and
    // unknown keys stay because only named keys are set.
    settings.remove(OtherGroup);
    settings.setValue(RemoteKey, details.remote);
    settings.setValue(SchemeKey, details.scheme);
    settings.setValue(AddressKey, details.address.trimmed());
    settings.setValue(PathKey, details.path.trimmed());
    settings.setValue(UserNameKey, details.userName.trimmed());
    settings.setValue(AccountCodeKey, details.accountCode.trimmed());
    settings.setValue(AccountNameKey, details.accountName.trimmed());
    // The trimmed password is enciphered before it is stored; an empty password is written as
    // well.
    settings.setValue(PasswordKey, Utils::Cloud::encryptString(details.password.trimmed()));
    for (const auto &pair : details.other)
        settings.setValue(OtherGroup + QLatin1Char('/') + pair.first, pair.second);
    return checked(settings, error);
}

QStringList remotes()
{
    // The built-in list applies only when the application settings have no "ediRemotes" key; a
    // stored list replaces it whole.
    return Utils::Workspace::appSettings()
        .value(QStringLiteral("ediRemotes"),
            QStringList { QStringLiteral("Urban Shutters"), QStringLiteral("Blindata"), QStringLiteral("Email") })
        .toStringList();
}

QStringList schemes()
{
    return Utils::Workspace::appSettings()
        .value(QStringLiteral("ediSchemes"),
            QStringList { QStringLiteral("ftp"), QStringLiteral("http"), QStringLiteral("email") })
        .toStringList();
}

// The prefixes are tested in order. The first two must match in letter case; the email test
// ignores case, so "Email" and "EMAIL x" both give "email". A name matching none gives an empty
// string.
QString proposedScheme(const QString &remote)
{
    if (remote.startsWith(QLatin1String("Urban")))
        return QStringLiteral("http");
    if (remote.startsWith(QLatin1String("Blindata")))
        return QStringLiteral("ftp");
    if (remote.startsWith(QLatin1String("email"), Qt::CaseInsensitive))
        return QStringLiteral("email");
    return QString();
}

QString formatOther(const Pairs &pairs)
{
    QStringList pieces;
    for (const auto &pair : pairs)
        pieces.append(pair.first + QLatin1Char('=') + pair.second);
    // Names and values are joined as they stand. Example: ("a","1") and ("b","") give "a=1,b=".
    return pieces.join(QLatin1Char(','));
}

Pairs parseOther(const QString &text)
{
    Pairs pairs;
    // Example: "a=1, b , =x,c=d=e" gives ("a","1"), ("b",""), ("c","d=e"). The piece " =x" has an
    // empty name and is dropped. Only names are trimmed, so values keep their spaces, and an empty
    // text gives no pairs.
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const int equals = piece.indexOf(QLatin1Char('='));
        const QString name = (equals < 0 ? piece : piece.left(equals)).trimmed();
        if (name.isEmpty())
            continue;
        pairs.append({ name, equals < 0 ? QString() : piece.mid(equals + 1) });
    }
    return pairs;
}

QString addingCodesText()
{
    return Texts::tr("Adding codes...");
}

QString completedText(const CodeColumnsResult &result)
{
    if (result.failed.isEmpty())
        return Texts::tr("Completed adding codes");
    // The failed lines are listed one per line under the heading.
    return Texts::tr("Completed adding codes. Not updated:\n%1").arg(result.failed.join(QLatin1Char('\n')));
}

CodeColumnsResult addCodeColumns(const QString &productFolder, const std::function<void(const QString &)> &progress)
{
    CodeColumnsResult result;
    // Paths are shown from the folder that holds the catalogue folder ("Products/...").
    QDir base(productFolder);
    // Moving one folder up makes each shown path begin with the catalogue folder's own name, e.g.
    // "Products/X/Ranges/a.csv".
    base.cdUp();
    QStringList files;
    QDirIterator it(productFolder, { QStringLiteral("*.csv") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    // The case-insensitive sort gives a fixed order for the progress texts and the result,
    // whatever order the directory listing returns.
    files.sort(Qt::CaseInsensitive);

    for (const QString &path : qAsConst(files)) {
        const QFileInfo info(path);
        const TableKind kind = tableKind(info);
        if (kind == TableKind::Other)
            continue;
        const QString relative = base.relativeFilePath(path);
        // Four characters are cut to drop ".csv" from the shown name; every file passed the
        // "*.csv" filter.
        const QString updating = Texts::tr("Updating ") + relative.left(relative.size() - 4);
        QFile file(path);
        const bool readable = file.open(QIODevice::ReadOnly);
        // Reading one byte tells a zero-byte table apart without loading it. Such a table is
        // skipped and counted neither as updated nor as failed. The handle is closed before
        // CsvFile opens the path itself.
        if (readable && file.read(1).isEmpty()) {
            qDebug() << "addCodeColumns: empty table left alone" << relative;
            continue;
        }
        file.close();
        CsvFile table;
        // A file that cannot be opened, or that CsvFile cannot parse, goes into failed and is
        // reported; the loop then goes on with the next file.
        if (!readable || !table.open(path)) {
            const QString line = relative + QStringLiteral(": ") + Texts::tr("cannot be read");
            qWarning() << "addCodeColumns: failed to read" << relative;
            result.failed.append(line);
            report(progress, line);
            continue;
        }
        bool changed = false;
        switch (kind) {
        case TableKind::GroupIndex:
            if (table.columnIndex(QStringLiteral("Code")) >= 0) {
                qDebug() << "Removing Code column from " << relative;
                table.removeColumn(QStringLiteral("Code"));
                changed = true;
            }
            break;
        case TableKind::ExtrasGroup:
            if (table.columnIndex(QStringLiteral("Code")) < 0) {
                // Progress is reported only when a column is actually added, so a second run shows
                // no per-file texts.
                report(progress, updating);
                table.insertColumn(QStringLiteral("Code"), 0);
                changed = true;
            }
            break;
        case TableKind::Range:
            // The table starts "Type Code", "Fabric Code".
            for (const QString &column : { QStringLiteral("Fabric Code"), QStringLiteral("Type Code") }) {
                if (table.columnIndex(column) < 0) {
                    report(progress, updating);
                    table.insertColumn(column, 0);
                    changed = true;
                }
            }
            break;
        case TableKind::Other:
            break;
        }
        // Unchanged tables are not saved, so their files are left untouched.
        if (!changed)
            continue;
        QString error;
        // The reason from CsvFile goes into both the result line and the progress text.
        if (!table.save(&error)) {
            const QString line = relative + QStringLiteral(": ") + error;
            qWarning() << "addCodeColumns: failed to write" << relative << error;
            result.failed.append(line);
            report(progress, line);
            continue;
        }
        result.updated.append(relative);
    }
    return result;
}

} // namespace EdiSettings
