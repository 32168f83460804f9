// Writes what this build makes of a catalogue, for comparing two builds byte for byte:
//
//   ulvo-catalogue-outputs <account folder> <products folder> <output folder>
//
// The account folder (account.ini, Cfg/) and the products folder are copied into
// <output>/account, together with a few tables in the encodings retailers' files come in (Windows-
// 1252, UTF-8 with a byte-order mark, UTF-16) and a product whose name is not ASCII. Then, as a
// user would: every table is opened, one cell is changed, and it is saved; pricing and settings
// values are stored (texts outside ASCII included); the catalogue file is exported; and the
// catalogue and settings archives are packed. Each archive is replaced by <name>.entries (its
// entries in order, with size and CRC) and <name>.files/ (the entries' contents), since archive
// times differ from run to run. Two builds must leave identical output folders.
#include "app/appinfo.h"
#include "app/utils.h"
#include "cloud/publishing.h"
#include "exchange/catalogueexport.h"
#include "settings/settingsfiles.h"
#include "storage/cataloguesettings.h"
#include "tables/extrastablemodel.h"
#include "tables/pricetablemodel.h"
#include "tables/producttablemodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <cstdio>

namespace {

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

bool fail(const QString &message)
{
    err() << message << Qt::endl;
    return false;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Tables as they come from elsewhere: older Windows programs, spreadsheets and editors.
bool addForeignTables(const QString &products)
{
    const QString product = products + QStringLiteral("/Roller Blinds");
    QByteArray utf16(",1000,1200\r\n1000,10.5,12\r\n");
    QByteArray utf16Bytes("\xFF\xFE");
    for (const char c : utf16)
        utf16Bytes.append(c).append('\0');
    return writeBytes(product + QStringLiteral("/Ranges/Legacy.csv"),
               "Fabric,Colour,Band\r\nCaf\xE9 Cr\xE8me,Beige \x96 light,A\r\n\x80uro,Red,B\r\n")
        && writeBytes(product + QStringLiteral("/Ranges/Spreadsheet.csv"),
            "\xEF\xBB\xBF"
            "Fabric,Colour,Band\n\"Linen, washed\",Blue,A\n")
        && writeBytes(product + QStringLiteral("/Prices/Band D.csv"), utf16Bytes)
        && Utils::Fs::copyFolder(product, products + QStringLiteral("/Stores v\u00e9nitiens \u20ac"), false);
}

bool isPriceTable(const QString &path)
{
    return path.contains(QStringLiteral("/Prices/"));
}

// Opens every table as the window does, changes one cell and saves it.
bool editTables(const QString &products)
{
    QStringList tables;
    QDirIterator it(products, { QStringLiteral("*.csv") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        tables.append(it.next());
    tables.sort();
    int number = 0;
    for (const QString &path : tables) {
        ++number;
        std::unique_ptr<CsvTableModel> model;
        if (isPriceTable(path))
            model = std::make_unique<PriceTableModel>();
        else if (path.contains(QStringLiteral("/Extras/")))
            model = std::make_unique<ExtrasTableModel>();
        else
            model = std::make_unique<ProductTableModel>();
        if (!model->loadFile(path))
            return fail(QStringLiteral("cannot open ") + path);
        if (model->rowCount() > 0 && model->columnCount() > 1) {
            const QModelIndex cell = model->index(0, 1);
            QVariant value;
            if (isPriceTable(path))
                value = QString::number(10.125 * number);
            else if (number % 3 == 0)
                value = QStringLiteral("\u03a9 \"quoted\", with comma"); // not in Windows-1252
            else
                value = QStringLiteral("Caf\u00e9 \u2013 \u00a3%1").arg(number);
            model->setData(cell, value, Qt::EditRole);
        }
        QString error;
        if (!model->saveFile(path, &error))
            return fail(QStringLiteral("cannot save ") + path + QStringLiteral(": ") + error);
    }
    return !tables.isEmpty() || fail(QStringLiteral("no tables in ") + products);
}

bool storeSettings(const QString &account, const QString &products)
{
    PriceSettings prices(products + QStringLiteral("/Roller Blinds/Prices/setting.ini"));
    PricingParameters pricing;
    pricing.trade = true;
    pricing.discount = 12.5;
    pricing.markup = 90;
    prices.savePricing(pricing, QStringLiteral("Band \u00c9t\u00e9"));
    QString error;
    if (!prices.sync(&error))
        return fail(QStringLiteral("cannot save the price settings: ") + error);
    const QString cfg = account + QStringLiteral("/Cfg");
    if (!SettingsFiles::storeValue(
            cfg, QStringLiteral("BusinessName"), QStringLiteral("Caf\u00e9 \u03a9 Blinds"), &error)
        || !SettingsFiles::storeValue(
            cfg, QStringLiteral("rooms_sl"), QStringLiteral("Kitchen,Hall,Salle \u00e0 manger"), &error))
        return fail(QStringLiteral("cannot store settings values: ") + error);
    return true;
}

// Replaces an archive by the list of its entries and their contents.
bool unpackForComparison(const QString &archive)
{
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip))
        return fail(QStringLiteral("cannot open ") + archive);
    QByteArray listing;
    const QString files = archive + QStringLiteral(".files/");
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return fail(QStringLiteral("cannot read an entry of ") + archive);
        listing += info.name.toUtf8() + ' ' + QByteArray::number(info.uncompressedSize) + ' '
            + QByteArray::number(info.crc, 16) + '\n';
        if (info.name.endsWith(QLatin1Char('/')))
            continue;
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read ") + info.name);
        if (!writeBytes(files + info.name, entry.readAll()))
            return fail(QStringLiteral("cannot write ") + files + info.name);
    }
    zip.close();
    return writeBytes(archive + QStringLiteral(".entries"), listing) && QFile::remove(archive);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    AppInfo::apply();
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        err() << "Usage: ulvo-catalogue-outputs <account folder> <products folder> <output folder>" << Qt::endl;
        return 2;
    }
    const QString out = QDir(args.at(3)).absolutePath();
    if (QFileInfo::exists(out)) {
        err() << out << " exists already" << Qt::endl;
        return 2;
    }
    const QString account = out + QStringLiteral("/account");
    const QString products = account + QStringLiteral("/Products");
    QString error;
    const bool done = Utils::Fs::copyFolder(QDir(args.at(1)).absolutePath(), account, false)
        && Utils::Fs::copyFolder(QDir(args.at(2)).absolutePath(), products, false) && addForeignTables(products)
        && editTables(products) && storeSettings(account, products)
        && (CatalogueExport::writeCatalogueFile(
                out + QStringLiteral("/export.ulz"), account, products, CatalogueExport::Selection(), &error)
            || fail(QStringLiteral("export: ") + error))
        && (Publishing::packCatalogue(products, out + QStringLiteral("/catalogue.zip"), &error)
                == Publishing::PackStatus::Packed
            || fail(QStringLiteral("catalogue archive: ") + error))
        && (Publishing::packSettings(account + QStringLiteral("/Cfg"), out + QStringLiteral("/settings.zip"), &error)
            || fail(QStringLiteral("settings archive: ") + error))
        && unpackForComparison(out + QStringLiteral("/export.ulz"))
        && unpackForComparison(out + QStringLiteral("/catalogue.zip"))
        && unpackForComparison(out + QStringLiteral("/settings.zip"));
    return done ? 0 : 1;
}
