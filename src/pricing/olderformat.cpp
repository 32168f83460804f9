/*
 * Converts catalogues of the older layout by folding each price band's per-section price changes
 * into the band's price file and then removing those changes from the product's price settings.
 * convert() takes each product that has a price settings file in turn, under an optional progress
 * callback that can stop between products. convertProduct() works out every band's new bytes and
 * saves its raw "section_" keys before writing anything, then writes the changed band files,
 * removes the section changes and syncs the settings, putting files and keys back when a step
 * fails. failureReport() and reportToTell() turn the per-product results into a message shown once
 * per distinct text.
 */
#include "pricing/olderformat.h"

#include "app/utils.h"
#include "app/workspace.h"
#include "pricing/pricingrule.h"
#include "storage/catalogue.h"
#include "storage/cataloguesettings.h"
#include "storage/csvfile.h"
#include "storage/pricegridfile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace {
// A band of this name is never converted, even when the settings hold section changes for it.
const QString kInfo = QStringLiteral("_info");

// One band of a product on its way to the new form.
struct BandWork
{
    QString band;
    QString path;
    QByteArray before; // the file as it was, to put back when the product cannot be finished
    QByteArray after; // what to write; equal to before when there is nothing to change
    QVariantMap sectionValues; // the band's "section_<n>/..." keys, to put back on failure
};

// Whether the settings file can be replaced: the file itself and its folder (the settings class
// writes a new file beside it and renames it over the old one).
bool canWriteSettings(const QString &file, QString *reason)
{
    const QFileInfo info(file);
    if (info.exists() && !info.isWritable()) {
        *reason = QCoreApplication::translate("OlderFormat", "the file is read-only");
        return false;
    }
    QFile probe(file);
    // Append keeps the probe from truncating the existing file; a missing file is not probed,
    // since opening it here would create it.
    if (info.exists() && !probe.open(QIODevice::ReadWrite | QIODevice::Append)) {
        *reason = probe.errorString();
        return false;
    }
    probe.close();
    // Checked even when the file itself is writable, because replacing it needs a new file in this
    // folder.
    if (!QFileInfo(info.absolutePath()).isWritable()) {
        *reason = QCoreApplication::translate("OlderFormat", "its folder is read-only");
        return false;
    }
    return true;
}

// Reads a band file as bytes (within the table size limit).
bool readBytes(const QString &path, QByteArray *bytes, QString *reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return false;
    }
    // The size is checked only after a successful open, so an unreadable file reports the open
    // error rather than its size.
    if (file.size() > CsvFile::maxFileSize()) {
        *reason = QCoreApplication::translate("OlderFormat", "the file is too large for a price table");
        return false;
    }
    *bytes = file.readAll();
    return true;
}

// Puts the band files already written back as they were; false when one of them could not be.
bool restoreBands(const QList<BandWork> &written)
{
    // The loop goes on after a failure so that every file gets its attempt; the result only says
    // whether all succeeded.
    bool ok = true;
    for (const BandWork &work : written) {
        QString reason;
        if (!Utils::Fs::saveToFile(work.path, work.before, &reason)) {
            qCritical().noquote() << "Failed to put back price file" << work.path << reason;
            ok = false;
        }
    }
    return ok;
}

// Steps run in a fixed order (pick bands, check settings, work out all bands, write, sync) so that
// nothing is written before every band file has been read and converted.
OlderFormat::ProductResult convertProduct(const Catalogue &catalogue, const QString &product)
{
    OlderFormat::ProductResult result;
    result.product = product;
    const QString settingsFile = catalogue.priceSettingsFile(product);
    PriceSettings settings(settingsFile);
    // Every caller returns this value at once, so a product's result holds at most one failure and
    // then lists no converted bands.
    auto fail = [&result](const QString &band, const QString &path, OlderFormat::Failure::Reason reason,
                    const QString &errorText, int errorCode = 0) {
        OlderFormat::Failure failure;
        failure.band = band;
        failure.path = path;
        failure.reason = reason;
        failure.errorText = errorText;
        failure.errorCode = errorCode;
        result.failures.append(failure);
        return result;
    };

    // Only bands that hold section changes have anything to convert.
    QStringList bands;
    const QStringList bandNames = catalogue.bands(product);
    for (const QString &band : bandNames) {
        if (band != kInfo && settings.hasOlderSectionChanges(band))
            bands.append(band);
    }
    const QStringList groups = settings.bandGroups();
    for (const QString &band : groups) {
        if (!QFileInfo::exists(catalogue.bandFile(product, band)))
            qDebug().noquote() << "removing band " << PriceSettings::bandGroup(band) << "as file does not exist";
    }
    // A product without section changes returns with neither failures nor converted bands, which
    // counts as success.
    if (bands.isEmpty())
        return result;

    QString reason;
    // Checked before any band file is read, so a read-only settings file leaves the product wholly
    // untouched.
    if (!canWriteSettings(settingsFile, &reason))
        return fail(QString(), settingsFile, OlderFormat::Failure::SettingsNotWritable, reason);

    // Everything is worked out before anything is written.
    const SectionLimits limits = settings.sectionLimits();
    QList<BandWork> work;
    for (const QString &band : qAsConst(bands)) {
        BandWork item;
        item.band = band;
        item.path = catalogue.bandFile(product, band);
        if (!readBytes(item.path, &item.before, &reason)) {
            qDebug().noquote() << "saveRetailData: Failed to read " << item.path;
            return fail(band, item.path, OlderFormat::Failure::Unreadable, reason);
        }
        const QList<double> changes = settings.olderSectionChanges(band);
        item.after = item.before;
        // When every change is zero, for example {0, 0}, after stays equal to before and the file
        // is not written; {0, 5} is converted. Either way the band's section keys are removed
        // later.
        if (std::any_of(changes.cbegin(), changes.cend(), [](double change) { return change != 0; })) {
            TextEncoding encoding;
            // The detected encoding is kept so the converted text is written back in the encoding
            // it was read in.
            const QString text = CsvFile::decode(item.before, &encoding);
            bool changed = false;
            const QString converted = OlderFormat::convertedBandText(text, changes, limits, &changed);
            // changed is false only when the text has no lines, in which case the original bytes
            // are kept.
            if (changed)
                item.after = CsvFile::encode(converted, encoding);
        }
        QSettings &ini = settings.settings();
        ini.beginGroup(PriceSettings::bandGroup(band));
        // Keys are read inside the band group, so they are relative ("section_<n>/...") and are
        // re-prefixed with the group when put back.
        const QStringList keys = ini.allKeys();
        for (const QString &key : keys) {
            if (key.startsWith(QLatin1String("section_")))
                item.sectionValues.insert(key, ini.value(key));
        }
        ini.endGroup();
        work.append(item);
    }

    QList<BandWork> written;
    for (const BandWork &item : qAsConst(work)) {
        // Unchanged bands are never added to written, so a restore only rewrites files this run
        // replaced.
        if (item.after == item.before)
            continue;
        int code = 0;
        if (!Utils::Fs::saveToFile(item.path, item.after, &reason, &code)) {
            // Whether the restore succeeded is only logged; the product is reported as WriteFailed
            // either way.
            restoreBands(written);
            return fail(item.band, item.path, OlderFormat::Failure::WriteFailed, reason, code);
        }
        written.append(item);
    }

    // Section changes are removed only once every band file has been written, so a failed write
    // leaves the settings as they were.
    for (const BandWork &item : qAsConst(work))
        settings.removeOlderSectionChanges(item.band);
    if (!settings.sync(&reason)) {
        // The settings keep their section changes (also should the settings class write them
        // later), and the prices are put back, so the next start converts exactly once.
        for (const BandWork &item : qAsConst(work)) {
            // Writes the saved keys back into the settings object, so the section changes stay in
            // them after this failure.
            for (auto it = item.sectionValues.cbegin(); it != item.sectionValues.cend(); ++it)
                settings.settings().setValue(
                    PriceSettings::bandGroup(item.band) + QLatin1Char('/') + it.key(), it.value());
        }
        restoreBands(written);
        return fail(QString(), settingsFile, OlderFormat::Failure::SettingsNotSaved, reason);
    }
    // Every planned band is listed, including those whose file needed no rewrite.
    for (const BandWork &item : qAsConst(work))
        result.converted.append(item.band);
    return result;
}
} // namespace

namespace OlderFormat {

// Also true when there were no products or the conversion was cancelled.
bool Result::ok() const
{
    return failures().isEmpty();
}

QList<Failure> Result::failures() const
{
    QList<Failure> all;
    // Failures are concatenated in product order.
    for (const ProductResult &product : products)
        all += product.failures;
    return all;
}

QStringList Result::failedProducts() const
{
    QStringList names;
    for (const ProductResult &product : products) {
        if (!product.failures.isEmpty())
            names.append(product.product);
    }
    return names;
}

QString convertedBandText(
    const QString &text, const QList<double> &sectionChanges, const SectionLimits &limits, bool *changed)
{
    if (changed)
        *changed = false;
    const QStringList lines = CsvFile::splitLines(text);
    // Empty text comes back as it was, with changed left false.
    if (lines.isEmpty())
        return text;
    const QStringList headings = CsvFile::parseHeaderLine(lines.first());
    // The first heading labels the drop column; the remaining headings are the widths.
    const QStringList widths = headings.mid(1);
    QList<QStringList> rows;
    QStringList drops;
    rows.reserve(lines.size() - 1);
    drops.reserve(lines.size() - 1);
    for (int i = 1; i < lines.size(); ++i) {
        rows.append(CsvFile::parseDataLine(lines.at(i)));
        // Each row's drop is its first cell, trimmed.
        drops.append(rows.last().constFirst().trimmed());
    }
    // What the older version showed: retail, no other change, no VAT, no rounding.
    PricingParameters retail;
    retail.trade = false;
    retail.applyVat = false;
    const PriceGridPass pass(retail, Pricing::Rounding(), sectionChanges, limits, widths, drops, 0.0);

    // Written as every price table file is, so a table without widths keeps its first drop.
    const QString out = PriceGridFile::formatCells(
        widths, drops, [&rows, &widths](int row) { return qMax(rows.at(row).size() - 1, widths.size()); },
        [&rows, &widths, &pass](int row, int column, QString *text) {
            const QStringList &cells = rows.at(row);
            // Data cells sit one place to the right of their column because cell 0 holds the drop.
            if (column + 1 >= cells.size())
                return false; // a cell missing from a short row stays missing
            const QString &cell = cells.at(column + 1);
            bool ok = false;
            const double base = Pricing::numberFromText(cell, &ok);
            *text = ok && column < widths.size() ? PriceGridFile::priceText(pass.displayedPrice(row, column, base))
                                                 : CsvFile::formatCell(cell);
            return true;
        });
    // Set whenever a heading row existed, even if no cell changed its value.
    if (changed)
        *changed = true;
    return out;
}

Result convert(const Catalogue &catalogue, const Progress &progress)
{
    Result result;
    QStringList products;
    const QStringList productNames = catalogue.products();
    for (const QString &product : productNames) {
        // Products without a price settings file are skipped and do not appear in the result at
        // all.
        if (QFileInfo::exists(catalogue.priceSettingsFile(product)))
            products.append(product);
    }
    for (int i = 0; i < products.size(); ++i) {
        const QString &product = products.at(i);
        // Called before each product with the count already done; a false return stops here and
        // keeps the products already converted in the result.
        if (progress && !progress(i, products.size(), product)) {
            result.cancelled = true;
            return result;
        }
        qDebug().noquote() << "convertToRetailPrices" << catalogue.priceSettingsFile(product);
        qDebug().noquote() << "prices_dir" << catalogue.pricesFolder(product);
        result.products.append(convertProduct(catalogue, product));
    }
    // The final call reports completion; its return value is ignored.
    if (progress)
        progress(products.size(), products.size(), QString());
    return result;
}

QString failureReport(const Result &result)
{
    QStringList lines;
    for (const ProductResult &product : result.products) {
        if (product.failures.isEmpty())
            continue;
        // Only the first failure is worded, and convertProduct records at most one per product.
        const Failure &failure = product.failures.constFirst();
        QString why;
        const QString path = QDir::toNativeSeparators(failure.path);
        switch (failure.reason) {
        case Failure::Unreadable:
            why = QCoreApplication::translate("OlderFormat", "the price table %1 cannot be read (%2).")
                      .arg(path, failure.errorText);
            break;
        case Failure::WriteFailed:
            why = QCoreApplication::translate("OlderFormat", "the price table %1 cannot be written (%2).")
                      .arg(path, failure.errorText);
            break;
        case Failure::SettingsNotWritable:
        case Failure::SettingsNotSaved:
            why = QCoreApplication::translate("OlderFormat", "its price settings %1 cannot be written (%2).")
                      .arg(path, failure.errorText);
            break;
        }
        // Each line reads "<product>: <reason>", in the order the products were converted.
        lines.append(product.product + QStringLiteral(": ") + why);
    }
    if (lines.isEmpty())
        return QString();
    return QCoreApplication::translate("OlderFormat",
               "These products still hold price changes by size section from an older version and could not be "
               "converted. Their prices were left exactly as they were; they are converted at a later start once "
               "the files can be written.")
        + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
}

QString reportToTell(const Result &result)
{
    const QString report = failureReport(result);
    QSettings &settings = Utils::Workspace::appSettings();
    const QString toldKey = QStringLiteral("olderFormatRefusal");
    if (report.isEmpty()) {
        // After a cancel the remembered report is kept, since products not reached may still fail
        // at the next start.
        if (!result.cancelled)
            settings.remove(toldKey);
        return QString();
    }
    qWarning().noquote() << report;
    // A report identical to the one told last is logged but not shown again; any change in its
    // text, such as a different error, is shown.
    if (settings.value(toldKey).toString() == report)
        return QString();
    settings.setValue(toldKey, report);
    return report;
}

} // namespace OlderFormat
