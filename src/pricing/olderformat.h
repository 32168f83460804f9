#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Catalogue;
struct SectionLimits;

// Catalogues of the older version kept a price change per size section for each price band
// ("band_<band>/section_<n>/change" in a product's "Prices/setting.ini") instead of folding it
// into the prices. The conversion rewrites the band files that hold such changes with the prices
// the older version showed (retail, no other change, no VAT, no rounding, only the change of each
// cell's section), and then removes the section changes from the settings.
// Catalogue::scanV3Settings() tells whether a catalogue needs it; both look at exactly the same
// products: the product folders of the account's products folder.
//
// A product is converted whole or not at all, so a start can never convert the same band twice:
//  - nothing is written when its price settings cannot be written;
//  - when a band file or the settings cannot be written, the band files already written are put
//    back as they were and the settings keep their section changes;
//  - bands without section changes are left exactly as they are (a cell that is not a price, such
//    as "POA", is never turned into 0.00; cells that are not numbers keep their text).
// Nothing is shown to the user: the result says, product by product, what was converted and what
// could not be, and why; failureReport() words it for the user.
namespace OlderFormat {

struct Failure
{
    enum Reason {
        Unreadable, // a band file could not be read: errorText
        WriteFailed, // a band file could not be written: errorText, errorCode
        SettingsNotWritable, // the product's settings file cannot be written: nothing was changed
        SettingsNotSaved, // writing the settings failed: the band files were put back
    };
    QString band; // empty for the settings file
    QString path; // the file that failed
    Reason reason = Unreadable;
    QString errorText;
    int errorCode = 0;
};

struct ProductResult
{
    QString product;
    QStringList converted; // bands whose section changes were folded into their file
    QList<Failure> failures; // when not empty, nothing of the product was changed
};

struct Result
{
    QList<ProductResult> products; // the products that have price settings, in name order
    bool cancelled = false; // the progress callback stopped the conversion between two products
    // True when every product was converted.
    bool ok() const;
    QList<Failure> failures() const;
    // The products that could not be converted.
    QStringList failedProducts() const;
};

// Told before each product is converted: how many are done, how many there are in all, and the
// product's name. Returning false stops the conversion before the next product (the products
// done so far stay converted; the others are converted at the next start).
using Progress = std::function<bool(int done, int total, const QString &product)>;

Result convert(const Catalogue &catalogue, const Progress &progress = Progress());

// A band file's text with the section changes folded into its prices (format of the price
// grid files); cells that are not numbers keep their text. changed is false when the text had
// no heading row (there is then nothing to convert).
QString convertedBandText(
    const QString &text, const QList<double> &sectionChanges, const SectionLimits &limits, bool *changed = nullptr);

// The message for the user: which products could not be converted and why (empty when all were).
QString failureReport(const Result &result);

// The failure report to show the user after a conversion, or "" when there is nothing new to
// tell. The same refusal comes back at every start until the files can be written, and is told
// once: the report told last is kept in the application settings, and a conversion that ran to
// its end without failures forgets it. The report is logged every time.
QString reportToTell(const Result &result);

} // namespace OlderFormat
