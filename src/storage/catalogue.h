#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>

// Catalogue: the folder tree of an account's products and the only place that knows it. Every
// product, price band, range set, extras group and extras price table is named by its folder or
// file name inside the product folder:
//
//   <product>/Prices/<band>.csv           price table of a band
//   <product>/Prices/setting.ini          pricing and upload settings (PriceSettings)
//   <product>/Ranges/<range set>.csv      supplier range table
//   <product>/Extras/<group>.csv          extras group; "_info.csv" is the group index
//   <product>/Extras/Prices/<table>.csv   extras price table
//   <product>/Extras/Prices/setting.ini   extras pricing and exclusions (ExtrasPriceSettings)
//   <product>/prod.ini                    range notes and options (ProductIni)
//
// It builds the paths, lists what exists (by name, ignoring case), checks names typed for new
// items, gives the heading rows of new tables, and runs the catalogue-wide settings operations:
// clearing upload exclusions, and finding the older per-section price changes (the pricing
// layer folds them into the base prices, see OlderFormat).
// Folder paths end in "/".
class Catalogue
{
    Q_DECLARE_TR_FUNCTIONS(Catalogue)

public:
    explicit Catalogue(const QString &productFolder);
    // The catalogue of the open account.
    static Catalogue current();

    QString productFolder() const { return m_folder; }

    QString productPath(const QString &product) const; // <product>/
    QString pricesFolder(const QString &product) const; // <product>/Prices/
    QString bandFile(const QString &product, const QString &band) const;
    QString priceSettingsFile(const QString &product) const;
    QString rangesFolder(const QString &product) const; // <product>/Ranges/
    QString rangeFile(const QString &product, const QString &rangeSet) const;
    QString extrasFolder(const QString &product) const; // <product>/Extras/
    QString extrasGroupFile(const QString &product, const QString &group) const;
    QString groupIndexFile(const QString &product) const; // <product>/Extras/_info.csv
    QString extrasPricesFolder(const QString &product) const; // <product>/Extras/Prices/
    QString extrasPriceTableFile(const QString &product, const QString &table) const;
    QString extrasPriceSettingsFile(const QString &product) const;
    QString productIniFile(const QString &product) const;

    // The names the layout gives files inside a product's folders.
    static QString settingsFileName(); // "setting.ini", in "Prices/" and "Extras/Prices/"
    static QString productIniFileName(); // "prod.ini"
    // A table of a folder: <folder>/<name>.csv.
    static QString tableFile(const QString &folder, const QString &name);

    // Listings, ordered by name ignoring case.
    QStringList products() const;
    QStringList bands(const QString &product) const;
    QStringList rangeSets(const QString &product) const;
    QStringList extrasGroups(const QString &product) const; // never "_info"
    QStringList extrasPriceTables(const QString &product) const;
    // Base names of the "*.csv" files of a folder.
    static QStringList tableNames(const QString &folder);

    // Whether a typed name may name a product, band, range set, extras group or extras price
    // table. Names become folder and file names, so a name is refused when it could reach
    // outside its folder or name something else than a plain file: empty, "." or "..", ".."
    // inside, path separators, drive letters and other characters file systems reserve
    // (\ / : * ? " < > |), control characters, leading or trailing white space, a trailing dot,
    // device names (CON, NUL, COM1 ...) and a leading "_" (kept for the catalogue's own files such
    // as "_info.csv"). errorText gets the reason.
    static bool isValidName(const QString &name, QString *errorText = nullptr);

    // Heading rows of new tables; ediEnabled adds the code columns.
    static QString rangeHeader(bool ediEnabled, bool full = true);
    static QString extrasGroupHeader(bool ediEnabled);
    static QString groupIndexHeader(); // "group,required,multiple,notes"
    static QString sqmHeader(); // ",Price/Sq metre,Min Price"

    // Include all: removes "excludeProduct" and "excludePriceBands" of every product and the
    // exclusion of every extras group; range-set exclusions stay.
    void includeAll() const;

    // Finds the bands of the products in a products folder (the same products the conversion,
    // OlderFormat::convert, works on) whose settings still hold older per-section changes. mask
    // is 2 when there are any (the conversion is then needed), else 0.
    struct V3Scan
    {
        int mask = 0;
        QStringList tables; // "<product>, Band <band>"
        QStringList exclusionsToTidy; // price settings files that store "excludePriceBands" as false
        QStringList notes; // lines for the log
    };
    // Only reads files and logs nothing, so it may run on a worker thread while the window works
    // on the same catalogue; stop, when given, is asked before each product, and a stopped scan's
    // result is incomplete.
    static V3Scan findOlderFormat(const QString &productFolder, const std::function<bool()> &stop = {});
    // What a scan leaves to do on the main thread: logs its notes and removes the stored false
    // exclusions (a false means the same as no key).
    static void tidyAfterScan(const V3Scan &scan);
    // Both: finds and tidies.
    static V3Scan scanV3Settings(const QString &productFolder);

private:
    QString m_folder;
};
