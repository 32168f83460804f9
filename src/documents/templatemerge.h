#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

// The quote and worksheet documents of the mobile app are HTML templates with named fields. A
// field stands between two "|" characters: the template is split at every "|" and a piece that is
// exactly the name of a field value is replaced by the rendered value; every other piece is
// copied as it is. Texts in "[" and "]" are filled in by the mobile app, and prices sit between
// "<!--pricing-->" and "<!--/pricing-->" so that a worksheet can leave them out.
//
// The merge runs in two modes: the document the mobile app receives, and a preview in which the
// values the retailer can change are green and the texts the app fills in are orange. The
// preview colours never reach the app's documents.
namespace Documents {

enum class Document { Quote = 0, Worksheet = 1 };

struct FieldValue
{
    QString name;
    QString value;
};
using FieldValues = QVector<FieldValue>;

struct MergeOptions
{
    bool preview = false; // colour the values and the app's texts
    bool removePricing = false; // drop the pricing sections (a worksheet without prices)
};

// A merged template: its pieces in order (fields already rendered) and, for every field used,
// the index of its last piece.
struct MergedDocument
{
    QStringList pieces;
    QHash<QString, int> fieldPieces;

    QString html() const { return pieces.join(QString()); }
};

// Colour of the values the retailer can change, and of the texts the app fills in (preview).
QString changeableColour(); // "#669E40"
QString filledInColour(); // "#E95327"

// Renders a field value for the document. A value beginning with "@" is raw HTML: the rest is
// inserted as it is. Any other value is text: "<br>" marks a line break, "<b>" and "</b>" are
// dropped, the text is HTML-escaped and each line break is written "<br>". In preview mode the
// result is shown green, except for fields whose value sits inside a tag attribute (names
// containing "BusinessLogo" or "font_size").
QString renderValue(const QString &fieldName, const QString &value, bool preview);

// Removes every pricing section: from each "<!--pricing-->" up to, not including, the next
// "<!--/pricing-->" after it. A start marker without an end marker after it is left with the
// rest of the text. Always ends: every removal shortens the text.
QString removePricingSections(const QString &text);

// Shows every "[" and "]" of the text, with what stands between, in the filled-in colour.
QString colourFilledInTexts(const QString &text);

// The worksheet preview shows one sample item row in place of "[items]".
QString withSampleItemRow(const QString &html);

// Merges a template with its field values.
MergedDocument mergeTemplate(const QString &templateText, const FieldValues &values, const MergeOptions &options);

// A value typed by the user as it is stored: trimmed, without "|", "[" and "]" (they would
// break the template's syntax).
QString cleanFieldValue(const QString &text);

// Whether a "BusinessLogo" value is acceptable: empty, or a web address beginning with "http://"
// or "https://" in any letter case.
bool isValidLogoAddress(const QString &text);

// What the preview may load. Templates and values also arrive in settings archives from the
// cloud, so the preview loads nothing from elsewhere but the page it is given (data and about
// addresses) and the logo: the addresses of the fields whose name contains "BusinessLogo".
QList<QUrl> previewAddresses(const FieldValues &values);
bool previewMayLoad(const QUrl &url, const QList<QUrl> &allowed);

} // namespace Documents
