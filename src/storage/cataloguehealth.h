#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>

class Catalogue;

// One problem the catalogue check found: where it is and what is wrong, in words a retailer
// understands.
struct HealthFinding
{
    enum class Kind {
        MissingBand, // a range names a band that has no price table
        UnusedBand, // a price table no range points at
        MissingExtrasPriceTable, // an extra priced "Price Table" names no existing extras price table
        NoPriceTables, // a product without any price table
        EmptyGrid,
        BlankCell,
        NonNumericCell,
        ZeroPrice,
        HeadingsNotIncreasing, // widths or drops missing, not numbers or not increasing; a row longer than the widths
        OutOfLine, // a price far out of line with the prices around it
        RangeOutsideGrid, // a range's size limits reach beyond its band's grid
        SettingOutOfRange, // a pricing setting the pricing panel cannot show
        VatRate, // the VAT rate is missing or unreadable
        Encoding, // a file that is neither UTF-8 nor Windows-1252 text
        NonPortableName, // a file or folder name another computer may refuse or change
        Unreadable, // a file or folder that could not be read
        MoreFindings, // the count of further findings of one kind in one table, not listed
    };
    // The table the finding lies in, which decides where the window shows it.
    enum class Place {
        Catalogue, // the catalogue folder as a whole
        Product,
        Band, // a price table: row = drop, column = width (indexes of the grid as shown)
        RangeSet, // row and column of the table as shown
        ExtrasGroup,
        ExtrasPriceTable, // a grid like Band
        PriceSettings, // the product's price settings
        ExtrasSettings, // the product's extras price settings
        MobileSettings, // the account's mobile settings (VAT rate)
    };

    Kind kind = Kind::Unreadable;
    Place place = Place::Catalogue;
    QString product;
    QString table; // band, range set, extras group or extras price table; empty otherwise
    QString file; // the file or folder concerned (absolute path), when there is one
    int row = -1; // data row of the table as shown (-1: the whole table or its heading row)
    int column = -1; // column of the table as shown (-1: the whole row or table)
    QString location; // the row and column in words ("drop 1200, width 1500", "row 3, Band")
    QString text; // what is wrong, in plain words
};

// The catalogue check that runs before publishing and from the Tools menu. It reads every file
// of the account's catalogue once, never writes, and reports:
//  - ranges naming a band that has no price table, and price tables no range points at;
//  - extras priced from an extras price table that does not exist;
//  - price grids (bands and extras price tables) that are empty, have blank, non-numeric or zero
//    prices, widths or drops that are not strictly increasing numbers, or a price far out of line
//    with the prices around it (see outOfLineRule());
//  - ranges whose size limits reach beyond the widths or drops of their band's grid;
//  - pricing settings the pricing panels cannot show (outside their limits, more than two
//    decimals, not a number, a yes/no value that is neither) and a missing or unreadable VAT rate;
//  - text files that are neither valid UTF-8 nor Windows-1252, and file or folder names that
//    another computer may refuse or change (characters Windows refuses, trailing blanks or dots,
//    reserved device names, names differing only in letter case);
//  - files and folders that could not be read.
// It checks exactly the files an upload takes (CatalogueUpload) and nothing the upload leaves out:
// products marked "Exclude Product", the prices of products marked "Exclude Prices", excluded
// range sets and extras groups, the extras price tables of a product none of whose extras files
// goes up, and hidden files.
class CatalogueHealth
{
    Q_DECLARE_TR_FUNCTIONS(CatalogueHealth)

public:
    struct Report
    {
        QList<HealthFinding> findings;
        int productsChecked = 0;
        int productsSkipped = 0; // left out of uploads, so not checked
        int filesRead = 0;
    };

    // Checks the catalogue and the mobile settings of the Cfg folder (for the VAT rate).
    static Report check(const Catalogue &catalogue, const QString &cfgFolder);

    // The rule for prices out of line, in words, as the check applies it.
    static QString outOfLineRule();

    // At most this many findings of one kind are listed for one table; the rest are counted in
    // one MoreFindings finding.
    static constexpr int maxFindingsPerKind = 25;
    // Files larger than this are reported, not read.
    static constexpr qint64 maxFileSize = 64 * 1024 * 1024;

    // Whether bytes can be Windows-1252 text: no NUL and none of the five undefined bytes.
    static bool isWindows1252(const char *data, qint64 size);
    // Why a file or folder name would not survive the trip to another computer; empty when it
    // would.
    static QString nameProblem(const QString &name);
};
