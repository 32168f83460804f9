#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Catalogue;

// Catalogues of the older version kept a price change per size section for each price band
// ("band_<band>/section_<n>/change" in a product's "Prices/setting.ini") instead of folding it
// into the prices. The conversion rewrites every band file of every product that has price
// settings with the prices the older version showed (retail, no other change, no VAT, no
// rounding, only the change of each cell's section), and then removes the section changes from
// the settings. Catalogue::scanV3Settings() tells whether a catalogue needs it.
//
// Nothing is shown to the user: the result says, product by product, which bands were converted
// and which could not be, and why. A band that could not be converted keeps its section changes,
// so nothing is lost and the next start tries again.
namespace OlderFormat {

struct Failure
{
    enum Reason {
        Unreadable, // the band file could not be read (skipped, as before)
        WriteFailed, // the band file could not be written: errorText, errorCode
        SettingsNotSaved, // the band was converted but its settings could not be written
    };
    QString band;
    QString path; // the file that failed
    Reason reason = Unreadable;
    QString errorText;
    int errorCode = 0;
};

struct ProductResult
{
    QString product;
    QStringList converted; // bands whose file was rewritten and whose settings were saved
    QList<Failure> failures;
};

struct Result
{
    QList<ProductResult> products; // the products that have price settings, in name order
    // True when every band of every product was converted.
    bool ok() const;
    QList<Failure> failures() const;
};

// Told before each product is converted: how many are done, how many there are in all, and the
// product's name.
using Progress = std::function<void(int done, int total, const QString &product)>;

Result convert(const Catalogue &catalogue, const Progress &progress = Progress());

} // namespace OlderFormat
