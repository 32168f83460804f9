/*
 * Reads and writes the account's INI settings files without losing what others wrote to them.
 * SettingsFile puts each file into a state (missing, not settings, empty or readable) and looks
 * keys up by the platform's letter-case rule. For each change it reads the file again, changes a
 * copy of its map and writes the whole file from a buffer. syncSettings and storeAccountValues
 * give callers of a plain QSettings the same error texts. On top of this sit the mobile settings
 * rows with type checks from key suffixes, renaming the business across the quote files, and
 * applyInstallUpdates, which copies ".u" update files from the default Cfg folder to every account
 * and merges them.
 */
#include "settings/settingsfiles.h"

#include "app/inifiles.h"
#include "app/utils.h"
#include "app/workspace.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("SettingsFiles", text);
}

// Whether a file holds lines that are neither settings, comments nor section heads: then it is
// not a settings file, and writing the few keys read from it would lose the rest.
bool holdsOtherText(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened counts as holding other text, so it is never written over.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray data = file.readAll();
    // A NUL byte means binary content.
    if (data.contains('\0'))
        return true;
    const QList<QByteArray> lines = data.split('\n');
    bool continued = false;
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        // A value may go on over the next line after a backslash.
        const bool wasContinued = continued;
        // The line after one ending in "\" is skipped whatever it holds. Example: "a=1\" followed
        // by "more" does not count "more" against the file.
        continued = line.endsWith('\\');
        if (wasContinued || line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        // A line starting with "[" must also end with "]". "[Section" alone makes the file not a
        // settings file.
        if (line.startsWith('[')) {
            if (line.endsWith(']'))
                continue;
            return true;
        }
        // Every other non-empty line needs an "=", so "key value" makes the file not a settings
        // file.
        if (!line.contains('='))
            return true;
    }
    return false;
}

QString cfgFile(const QString &cfgFolder, const QString &name)
{
    return QDir(cfgFolder).filePath(name);
}
} // namespace

namespace SettingsFiles {

// --- SettingsFile ---

namespace {
// The settings format tells keys apart by letter case, except on Windows, where these files have
// always been read without regard to it.
Qt::CaseSensitivity keyCase()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

// The key under which a map holds a key (its letter case may differ where keys ignore case);
// empty when it holds none.
QString storedKey(const QVariantMap &values, const QString &key)
{
    // An exact match is tried first. Where keys ignore case, a scan follows: on Windows a map
    // holding "BusinessName" answers "businessname" with "BusinessName". If several keys differ
    // only in case, the first in key order wins.
    if (values.contains(key))
        return key;
    if (keyCase() == Qt::CaseSensitive)
        return QString();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return QString();
}

// Why a settings file could not be written, in the user's words.
QString writeFailureReason(const QString &path)
{
    const QFileInfo info(path);
    // Checked in order: missing folder, read-only file, read-only folder. The result is empty when
    // none of them applies, and callers then keep their own reason.
    if (!QFileInfo(info.absolutePath()).isDir())
        return tr("the folder does not exist");
    if (info.exists() && !info.isWritable())
        return tr("the file is read-only");
    if (!QFileInfo(info.absolutePath()).isWritable())
        return tr("the folder is read-only");
    return QString();
}
} // namespace

SettingsFile::SettingsFile(const QString &path)
    : m_path(path)
{
    read();
    if (m_state == State::NotSettings)
        qWarning().noquote() << "Not a settings file:" << path;
}

void SettingsFile::read()
{
    m_values.clear();
    if (!QFileInfo::exists(m_path)) {
        m_state = State::Missing;
        return;
    }
    // The file must pass both the IniFiles check and holdsOtherText; if either fails, the values
    // stay empty.
    if (!IniFiles::wellFormed(m_path) || holdsOtherText(m_path)) {
        m_state = State::NotSettings;
        return;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_state = State::NotSettings;
        return;
    }
    IniFiles::read(file, m_values);
    // A settings file with no keys is Empty, not Missing, so writing to it is still allowed.
    m_state = m_values.isEmpty() ? State::Empty : State::Readable;
}

QStringList SettingsFile::keys() const
{
    return m_values.keys();
}

bool SettingsFile::contains(const QString &key) const
{
    return !storedKey(m_values, key).isEmpty();
}

QString SettingsFile::text(const QString &key, const QString &defaultValue) const
{
    // Only an absent key gives defaultValue; a key stored with an empty value reads as empty.
    if (!contains(key))
        return defaultValue;
    return IniFiles::text(value(key));
}

QVariant SettingsFile::value(const QString &key, const QVariant &defaultValue) const
{
    const QString stored = storedKey(m_values, key);
    return stored.isEmpty() ? defaultValue : m_values.value(stored);
}

bool SettingsFile::setValues(const QList<QPair<QString, QVariant>> &values, QString *errorText)
{
    return write(
        [&values](QVariantMap &map) {
            for (const auto &entry : values) {
                const QString stored = storedKey(map, entry.first);
                // Writing under the stored spelling keeps one key per name. On Windows, setting
                // "vr_B" over a stored "vr_b" replaces "vr_b" and adds no second key.
                map.insert(stored.isEmpty() ? entry.first : stored, entry.second);
            }
        },
        errorText);
}

bool SettingsFile::setValue(const QString &key, const QVariant &value, QString *errorText)
{
    return setValues({ { key, value } }, errorText);
}

bool SettingsFile::remove(const QString &key, QString *errorText)
{
    return write(
        [&key](QVariantMap &map) {
            // Removing "a" also removes "a/x" and "a/x/y", the keys of group "a", but leaves "ab".
            const QString group = key + QLatin1Char('/');
            for (auto it = map.begin(); it != map.end();) {
                if (it.key().compare(key, keyCase()) == 0 || it.key().startsWith(group, keyCase()))
                    it = map.erase(it);
                else
                    ++it;
            }
        },
        errorText);
}

bool SettingsFile::write(const std::function<void(QVariantMap &)> &change, QString *errorText)
{
    // The file as it is now: what others wrote since it was read stays.
    read();
    // A file found to be not a settings file is never written, so its other text stays.
    if (m_state == State::NotSettings) {
        if (errorText)
            *errorText = tr("%1 is not a settings file; it was left as it is.").arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    // The change works on a copy, so m_values keeps what was read if the save fails.
    QVariantMap values = m_values;
    change(values);
    // As the settings class always did, a missing folder is made (a file in its place fails).
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // The whole file is built in memory and handed to saveToFile in one piece.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    IniFiles::write(buffer, values);
    QString reason;
    int code = 0;
    if (!Utils::Fs::saveToFile(m_path, buffer.data(), &reason, &code)) {
        // When one of the file checks explains the failure, its reason replaces the one saveToFile
        // gave.
        const QString why = writeFailureReason(m_path);
        if (!why.isEmpty())
            reason = why;
        qCritical().noquote() << "Failed to write" << m_path << reason;
        if (errorText)
            *errorText = Utils::Fs::writeFailedText(QDir::toNativeSeparators(m_path), reason, code);
        return false;
    }
    // The cache and state are updated only after the save succeeded.
    m_values = values;
    m_state = m_values.isEmpty() ? State::Empty : State::Readable;
    return true;
}

bool syncSettings(QSettings &settings, QString *errorText)
{
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    const QString path = settings.fileName();
    QString reason = writeFailureReason(path);
    if (reason.isEmpty())
        reason = tr("the file could not be written");
    if (errorText)
        *errorText = Utils::Fs::writeFailedText(QDir::toNativeSeparators(path), reason, int(settings.status()));
    qCritical().noquote() << "Failed to write" << path << reason;
    return false;
}

bool storeAccountValues(const QList<QPair<QString, QVariant>> &values, QString *errorText)
{
    // A settings object of its own: the status of one that failed once stays an error for good,
    // even after later writes succeed. It shares what it holds with the account settings that
    // stay open for the whole run, so what the file refused is put back, or it would be read as
    // stored and written with the next change.
    QSettings settings(Utils::Workspace::accountSettings().fileName(), IniFiles::format());
    QList<QPair<QString, QVariant>> before;
    for (const auto &entry : values)
        before.append({ entry.first, settings.contains(entry.first) ? settings.value(entry.first) : QVariant() });
    for (const auto &entry : values)
        settings.setValue(entry.first, entry.second);
    if (syncSettings(settings, errorText))
        return true;
    // The old values are put back in memory only; no sync follows.
    for (const auto &entry : before) {
        if (entry.second.isValid())
            settings.setValue(entry.first, entry.second);
        else
            settings.remove(entry.first);
    }
    return false;
}

// --- Values ---

ValueType valueType(const QString &key)
{
    // Example: "count_i" gives WholeNumber, "rate_d" Decimal, "vr_b" YesNo and "tags_sl" List; any
    // other key is Text.
    if (key.endsWith(QLatin1String("_i")))
        return ValueType::WholeNumber;
    if (key.endsWith(QLatin1String("_d")))
        return ValueType::Decimal;
    if (key.endsWith(QLatin1String("_b")))
        return ValueType::YesNo;
    if (key.endsWith(QLatin1String("_sl")))
        return ValueType::List;
    return ValueType::Text;
}

bool isShownKey(const QString &key)
{
    // Keys starting with "#" or ";" are never shown as rows.
    return !key.startsWith(QLatin1Char('#')) && !key.startsWith(QLatin1Char(';'));
}

QString valueError(const QString &key, const QString &description, const QString &text)
{
    bool ok = false;
    switch (valueType(key)) {
    case ValueType::WholeNumber:
        // "999" passes; "9.5", "" and "1e3" fail the base-10 whole-number parse.
        text.toLongLong(&ok, 10);
        return ok ? QString() : description + tr("value must be a whole number with no decimal places e.g. 999");
    case ValueType::Decimal:
        text.toDouble(&ok);
        return ok ? QString() : description + tr(" value must be a number with optional decimal places e.g. 999.99");
    case ValueType::YesNo: {
        // The check ignores letter case, so "Yes", "NO" and "yes" all pass.
        const QString lower = text.toLower();
        return lower == QLatin1String("yes") || lower == QLatin1String("no")
            ? QString()
            : description + tr(" value must be yes or no");
    }
    case ValueType::List:
    case ValueType::Text:
        break;
    }
    return QString();
}

QString listEditorText(const QString &value)
{
    QString text = value;
    // Example: "a,b,c" becomes "a\nb\nc", one item per editor line.
    return text.replace(QLatin1Char(','), QLatin1Char('\n'));
}

QString listFromEditorText(const QString &text)
{
    QString flat = text;
    // "\r\n" is replaced before "\n", so a Windows line end gives one comma, not two. Example: " a
    // \r\nb" gives "a,b", while "a\n\nb" keeps its empty item as "a,,b".
    flat.replace(QLatin1String("\r\n"), QLatin1String(","));
    flat.replace(QLatin1Char('\n'), QLatin1Char(','));
    QStringList items = flat.split(QLatin1Char(','));
    for (QString &item : items)
        item = item.trimmed();
    return items.join(QLatin1Char(','));
}

QList<ValueRow> readValueRows(const QString &cfgFolder)
{
    const SettingsFile values(cfgFile(cfgFolder, valuesFileName()));
    const SettingsFile descriptions(cfgFile(cfgFolder, descriptionsFileName()));
    QList<ValueRow> rows;
    const QStringList keys = values.keys();
    for (const QString &key : keys) {
        if (!isShownKey(key))
            continue;
        // Rows follow the key order of the values file. A key missing from the descriptions file
        // gets an empty description.
        rows.append({ key, descriptions.text(key), values.text(key) });
    }
    return rows;
}

bool storeValue(const QString &cfgFolder, const QString &key, const QString &value, QString *errorText)
{
    SettingsFile values(cfgFile(cfgFolder, valuesFileName()));
    return values.setValue(key, value, errorText);
}

bool storeValueWithDescription(
    const QString &cfgFolder, const QString &key, const QString &description, const QString &value, QString *errorText)
{
    SettingsFile values(cfgFile(cfgFolder, valuesFileName()));
    // Whether the key existed, and its old value, are read before writing, so they can be put
    // back.
    const bool existed = values.contains(key);
    const QVariant before = values.value(key);
    if (!values.setValue(key, value, errorText))
        return false;
    SettingsFile descriptions(cfgFile(cfgFolder, descriptionsFileName()));
    if (descriptions.setValue(key, description, errorText))
        return true;
    // Without its description the value is put back: the two files say the same or nothing.
    QString restoreError;
    // A failure to put the value back is only logged; the caller gets the description's error.
    if (!(existed ? values.setValue(key, before, &restoreError) : values.remove(key, &restoreError)))
        qCritical().noquote() << "Failed to put back" << key << "in" << values.path() << restoreError;
    return false;
}

QString readValue(const QString &cfgFolder, const QString &key)
{
    return SettingsFile(cfgFile(cfgFolder, valuesFileName())).text(key);
}

bool updateVatRegistered(const QString &cfgFolder, QString *errorText)
{
    const SettingsFile quote(cfgFile(cfgFolder, quoteIniFileName()));
    // Any non-empty BusinessVatNum counts as registered. "Yes" and "No" pass valueError's
    // case-insensitive check for the "_b" suffix.
    const bool registered = !quote.text(QStringLiteral("BusinessVatNum")).isEmpty();
    return storeValue(
        cfgFolder, QStringLiteral("vr_b"), registered ? QStringLiteral("Yes") : QStringLiteral("No"), errorText);
}

// --- Business name ---

bool setBusinessName(const QString &cfgFolder, const QString &newName, QString *errorText)
{
    SettingsFile quote(cfgFile(cfgFolder, quoteIniFileName()));
    QString previous = quote.text(QStringLiteral("BusinessName"));
    // A quote with no name uses the placeholder as the text to replace, so a payment text or
    // document still holding the placeholder gets the new name.
    if (previous.isEmpty())
        previous = placeholderBusinessName();
    QString payment = quote.text(QStringLiteral("PaymentInfo"));
    QList<QPair<QString, QVariant>> changes { { QStringLiteral("BusinessName"), newName } };
    // PaymentInfo is written only when it is already present, and it goes in the same write as the
    // name.
    if (quote.contains(QStringLiteral("PaymentInfo")))
        changes.append({ QStringLiteral("PaymentInfo"), payment.replace(previous, newName, Qt::CaseSensitive) });
    if (!quote.setValues(changes, errorText))
        return false;

    const QString document = cfgFile(cfgFolder, quoteDocumentFileName());
    // The document is skipped when it is missing or the name is unchanged; by then the quote
    // values are already stored.
    if (QFileInfo::exists(document) && previous != newName
        && !Utils::Fs::replaceInFile(document, previous, newName, errorText))
        return false;
    return true;
}

// --- Update files ---

QStringList updateNames()
{
    return { valuesFileName(), descriptionsFileName(), QStringLiteral("job.ini"), quoteIniFileName() };
}

QStringList accountCfgFolders(const QString &rootFolder)
{
    QStringList folders;
    const QStringList names = Utils::Fs::listEntries(rootFolder, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        // Only subfolders that hold a "Cfg" folder count. Their paths are made absolute and
        // cleaned so they compare equal to the default folder's path.
        const QString cfg = QDir(rootFolder).filePath(name + QStringLiteral("/Cfg"));
        if (QFileInfo(cfg).isDir())
            folders << QDir::cleanPath(QFileInfo(cfg).absoluteFilePath());
    }
    return folders;
}

UpdateResult applyInstallUpdates(
    const QString &rootFolder, const QString &defaultCfgFolder, const QString &currentCfgFolder)
{
    UpdateResult result;
    const QString defaultCfg = QDir::cleanPath(QFileInfo(defaultCfgFolder).absoluteFilePath());
    const QStringList folders = accountCfgFolders(rootFolder);

    // Every folder is checked before anything is copied, so an update never reaches only some
    // of the accounts.
    for (const QString &folder : folders) {
        if (!QFileInfo(folder).isWritable()) {
            result.unwritableFolder = folder;
            return result;
        }
    }

    QStringList updateFiles;
    for (const QString &name : updateNames()) {
        // An update file is "<name>.u" in the default Cfg folder, for each name that updateNames
        // lists.
        const QString file = defaultCfg + QLatin1Char('/') + name + QStringLiteral(".u");
        if (QFileInfo::exists(file))
            updateFiles << file;
    }
    result.updateFound = !updateFiles.isEmpty();
    // With no update file or no account folder, nothing is copied or merged and the VAT flag is
    // not refreshed.
    if (!result.updateFound || folders.isEmpty())
        return result;

    for (const QString &folder : folders) {
        // The default folder is not copied into, since the files are already there. It is still
        // merged below if it is one of the account folders.
        if (folder == defaultCfg)
            continue;
        QStringList copies = updateFiles;
        // job.html and quote.html go with the update files whenever an update is spread.
        for (const char *document : { "job.html", "quote.html" }) {
            const QString file = defaultCfg + QLatin1Char('/') + QLatin1String(document);
            if (QFileInfo::exists(file))
                copies << file;
        }
        for (const QString &file : copies) {
            QString error;
            const QString target = folder + QLatin1Char('/') + QFileInfo(file).fileName();
            // A failed copy is recorded and the other files carry on.
            if (!Utils::Fs::copyFileAtomic(file, target, &error))
                result.errors << Utils::Fs::writeFailedText(QDir::toNativeSeparators(target), error, 0);
        }
    }

    QString error;
    // Only the open account's Cfg folder gets vr_b refreshed; an empty or missing currentCfgFolder
    // skips this step.
    if (!currentCfgFolder.isEmpty() && QFileInfo(currentCfgFolder).isDir()
        && !updateVatRegistered(currentCfgFolder, &error))
        result.errors << error;

    for (const QString &folder : folders) {
        bool merged = false;
        for (const QString &name : updateNames()) {
            const QString update = folder + QLatin1Char('/') + name + QStringLiteral(".u");
            if (!QFileInfo::exists(update))
                continue;
            // Only a file whose name holds "valuesDesc" is merged with overwrite on; the others
            // are merged with it off.
            const bool overwrite = name.contains(QLatin1String("valuesDesc"), Qt::CaseInsensitive);
            const QString target = folder + QLatin1Char('/') + name;
            // A target that is not a settings file is not merged, and its ".u" file stays in
            // place.
            if (SettingsFile(target).state() == SettingsFile::State::NotSettings) {
                result.errors
                    << tr("%1 is not a settings file; it was left as it is.").arg(QDir::toNativeSeparators(target));
                continue;
            }
            QString mergeError;
            if (!Utils::Workspace::mergeSettings(target, update, overwrite, &mergeError)) {
                // The update file stays, so the next start tries again.
                result.errors << mergeError;
                continue;
            }
            merged = true;
            // The ".u" file is removed only after a successful merge. If removing it fails, that
            // is only logged.
            if (!QFile::remove(update))
                qCritical().noquote() << "failed to remove" << update;
        }
        // A folder is listed as updated when at least one of its files was merged.
        if (merged)
            result.updatedFolders << folder;
    }
    return result;
}

} // namespace SettingsFiles
