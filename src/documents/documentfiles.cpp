/*
 * Locates, reads, writes and merges the quote and worksheet files of a Cfg folder. loadDocument
 * finds the three paths with documentFiles, reads the INI values with readFieldValues and the
 * UTF-8 template, then hands both to mergeTemplate. generateDocument saves that merge's HTML as
 * the mobile app's document, and generateDocuments and regenerateDocuments run it for both
 * documents. Field values are written one key at a time through writeFieldValue, whose failures
 * are reported through syncSettings.
 */
#include "documents/documentfiles.h"

#include "app/inifiles.h"
#include "settings/settingsfiles.h"

#include "app/utils.h"
#include "app/workspace.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace Documents {

namespace {
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(Documents)
};

// AccessError is taken as a write failure; the only other failing status, FormatError, is reported
// as a file that is not in the settings format.
QString settingsErrorText(const QSettings &settings)
{
    return settings.status() == QSettings::AccessError ? Text::tr("the file could not be written")
                                                       : Text::tr("the file is not in the settings format");
}

// Writes a settings object to its file; false with the standard write-failure text.
bool syncSettings(QSettings &settings, QString *errorText)
{
    // sync() performs the pending write, so status() is read only after it; a FormatError reported
    // by the settings object is treated as a failure here too.
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    const QString reason = settingsErrorText(settings);
    qCritical().noquote() << "Failed to write settings" << settings.fileName() << reason;
    if (errorText)
        *errorText = Utils::Fs::writeFailedText(settings.fileName(), reason, int(settings.status()));
    return false;
}

QString fieldText(const QVariant &value)
{
    // The INI format reads an unquoted value with a comma as a QStringList, so "Smith,Jones" comes
    // back as two items and is rejoined as "Smith, Jones".
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1String(", "));
    return value.toString();
}
} // namespace

DocumentFiles documentFiles(const QString &cfgFolder, Document document)
{
    const QString folder = Utils::Fs::withTrailingSlash(cfgFolder);
    // Any document other than Quote takes the "job" base name, so the worksheet's files are
    // job.ini, job.html and job.m.
    const QString base = document == Document::Quote ? QStringLiteral("quote") : QStringLiteral("job");
    return { folder + base + QLatin1String(".ini"), folder + base + QLatin1String(".html"),
        folder + base + QLatin1String(".m") };
}

FieldValues readFieldValues(const QString &iniPath, bool *ok)
{
    FieldValues values;
    const QFileInfo info(iniPath);
    // A missing file is caught here because QSettings would otherwise just give no keys, making an
    // absent file look like an empty one.
    if (!info.isFile() || !info.isReadable()) {
        qDebug().noquote() << "Failed to open " << iniPath;
        if (ok)
            *ok = false;
        return values;
    }
    const QSettings settings(iniPath, IniFiles::format());
    const QStringList keys = settings.childKeys();
    values.reserve(keys.size());
    for (const QString &key : keys)
        values.append({ key, fieldText(settings.value(key)) });
    if (ok)
        *ok = settings.status() == QSettings::NoError && IniFiles::wellFormed(iniPath);
    return values;
}

bool writeFieldValue(const QString &iniPath, const QString &name, const QString &value, QString *errorText)
{
    QSettings settings(iniPath, IniFiles::format());
    settings.setAtomicSyncRequired(true);
    settings.setValue(name, value);
    return syncSettings(settings, errorText);
}

bool setVatRegistered(const QString &cfgFolder, bool registered, QString *errorText)
{
    return SettingsFiles::storeValue(
        cfgFolder, QStringLiteral("vr_b"), registered ? QStringLiteral("Yes") : QStringLiteral("No"), errorText);
}

bool updateVatRegisteredFromQuote(const QString &cfgFolder, QString *errorText)
{
    return SettingsFiles::updateVatRegistered(cfgFolder, errorText);
}

LoadedDocument loadDocument(const QString &cfgFolder, Document document, const MergeOptions &options)
{
    const DocumentFiles files = documentFiles(cfgFolder, document);
    LoadedDocument loaded;
    // The values are read before the template, so a missing template still returns them, with
    // templateRead false and merged left empty.
    loaded.values = readFieldValues(files.values, &loaded.valuesRead);
    QFile file(files.templateFile);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "Failed to open " << files.templateFile << file.errorString();
        return loaded;
    }
    const QString text = QString::fromUtf8(file.readAll());
    // readAll() reports no error of its own, so file.error() is checked afterwards to reject a
    // template read only in part.
    if (file.error() != QFileDevice::NoError) {
        qDebug().noquote() << "Failed to read " << files.templateFile << file.errorString();
        return loaded;
    }
    loaded.templateRead = true;
    loaded.merged = mergeTemplate(text, loaded.values, options);
    return loaded;
}

bool worksheetShowsPrices()
{
    return Utils::Workspace::accountSettings().value(QStringLiteral("jobPrices"), true).toBool();
}

bool generateDocument(const QString &cfgFolder, Document document, bool worksheetPrices, QString *errorText)
{
    MergeOptions options;
    // Prices are removed only for a worksheet; the quote keeps its pricing sections whatever
    // worksheetPrices says. preview stays false, so the app's document carries no colours.
    options.removePricing = document == Document::Worksheet && !worksheetPrices;
    const LoadedDocument loaded = loadDocument(cfgFolder, document, options);
    const QString target = documentFiles(cfgFolder, document).merged;
    // Either read failing keeps the old file and still returns true, so generateDocuments counts
    // it as no error.
    if (!loaded.templateRead || !loaded.valuesRead) {
        qWarning().noquote() << "Template or field values missing: the document is left as it was:" << target;
        return true;
    }
    QString reason;
    int code = 0;
    if (!Utils::Fs::saveToFile(target, loaded.merged.html().toLocal8Bit(), &reason, &code)) {
        qCritical().noquote() << "Failed to open:" << target << reason;
        if (errorText)
            *errorText = Utils::Fs::writeFailedText(target, reason, code);
        return false;
    }
    return true;
}

bool generateDocuments(const QString &cfgFolder, bool worksheetPrices, QStringList *errors)
{
    bool ok = true;
    // Each document is tried even after the other failed; ok ends false if any write failed, and
    // errors gets one text per failure.
    for (const Document document : { Document::Quote, Document::Worksheet }) {
        QString error;
        if (!generateDocument(cfgFolder, document, worksheetPrices, &error)) {
            ok = false;
            if (errors)
                errors->append(error);
        }
    }
    return ok;
}

bool regenerateDocuments(QStringList *errors)
{
    return generateDocuments(Utils::Workspace::cfgFolder(), worksheetShowsPrices(), errors);
}

} // namespace Documents
