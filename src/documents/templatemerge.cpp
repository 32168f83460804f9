/*
 * Implements the field merge and the preview's loading rules for the document templates.
 * mergeTemplate first colours the app's bracketed texts (preview only) and drops pricing sections
 * (when asked), then splits at "|" and passes each piece named by a field value to renderValue.
 * withSampleItemRow is a separate step on the merged HTML for the worksheet preview.
 * previewAddresses and previewMayLoad together decide what the preview may fetch: the logo
 * addresses from the field values, compared in the form the browser requests them, plus data and
 * about pages.
 */
#include "documents/templatemerge.h"

namespace Documents {

namespace {
// Both markers are matched as exact text, so a marker with other spacing or letter case is not
// recognised.
const QString PricingStart = QStringLiteral("<!--pricing-->");
const QString PricingEnd = QStringLiteral("<!--/pricing-->");

// The worksheet template holds "[items]" inside an HTML comment ("<!--[items]-->"), where the
// mobile app puts its item rows; the sample row closes and reopens that comment.
const QString SampleItemRow = QStringLiteral(
    "--><tr class='item'><td>1 of 1<br>Living Room<br>170101-abc-1<br>A. Customer</td><td>Roller<br>Supplier1,"
    "Example fabric, Cream<br>&nbsp;&nbsp;<u>Cassette</u>: White Open<br>&nbsp;&nbsp;<u>Motor</u>: Lithium with "
    "Remote</td><td>785</td><td>870</td><td>Recess</td><td>Top</td><td>LHS</td><td>2100</td><td>1.2</td><td></td>"
    "</tr><!--");

QString fontStart(const QString &colour)
{
    return QStringLiteral("<font color = '%1'>").arg(colour);
}

// HTML escaping that also covers the single quote, so that a value is safe inside an attribute
// whichever quote the template uses.
QString escaped(const QString &text)
{
    QString result = text.toHtmlEscaped();
    result.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return result;
}
} // namespace

QString changeableColour()
{
    return QStringLiteral("#669E40");
}

QString filledInColour()
{
    return QStringLiteral("#E95327");
}

QString renderValue(const QString &fieldName, const QString &value, bool preview)
{
    QString rendered;
    // Raw HTML skips every step below, so "@<b>Hi</b>" is inserted as "<b>Hi</b>", unescaped.
    if (value.startsWith(QLatin1Char('@'))) {
        rendered = value.mid(1);
    } else {
        QString text = value;
        // Windows line ends become "\n" first so each gives one "<br>" and no stray carriage
        // return; "A & B<br>C" becomes "A &amp; B<br>C" after the round trip through "\n".
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1String("<br>"), QLatin1String("\n"));
        text.remove(QLatin1String("<b>"));
        text.remove(QLatin1String("</b>"));
        rendered = escaped(text);
        rendered.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    }
    // These values end up inside a tag, such as an image address or a size, where a wrapping font
    // tag would break the markup, so they stay uncoloured even in preview.
    const bool insideAttribute
        = fieldName.contains(QLatin1String("BusinessLogo")) || fieldName.contains(QLatin1String("font_size"));
    if (preview && !insideAttribute)
        rendered = fontStart(changeableColour()) + rendered + QLatin1String("</font>");
    return rendered;
}

QString removePricingSections(const QString &text)
{
    QString result = text;
    int start = result.indexOf(PricingStart);
    while (start >= 0) {
        // The end is searched only after the start marker, so an end marker placed before it is
        // not paired with it.
        const int end = result.indexOf(PricingEnd, start + PricingStart.size());
        if (end < 0)
            break;
        // end - start removes the start marker and the section but leaves the end marker, a plain
        // HTML comment; the next search begins at start, where that end marker now sits.
        result.remove(start, end - start);
        start = result.indexOf(PricingStart, start);
    }
    return result;
}

QString colourFilledInTexts(const QString &text)
{
    QString result;
    // The extra eighth is only a guess at room for the inserted tags; the string grows past it as
    // needed.
    result.reserve(text.size() + text.size() / 8);
    const QString open = fontStart(filledInColour()) + QLatin1Char('[');
    const QString close = QStringLiteral("]</font>");
    // Each bracket is handled on its own, not in pairs: "[Name]" becomes the orange font tag,
    // "[Name]", then "</font>", and a lone "]" still adds a "</font>".
    for (const QChar c : text) {
        if (c == QLatin1Char('['))
            result += open;
        else if (c == QLatin1Char(']'))
            result += close;
        else
            result += c;
    }
    return result;
}

QString withSampleItemRow(const QString &html)
{
    QString result = html;
    // Every "[items]" is replaced, not just the first.
    result.replace(QLatin1String("[items]"), SampleItemRow);
    return result;
}

MergedDocument mergeTemplate(const QString &templateText, const FieldValues &values, const MergeOptions &options)
{
    QHash<QString, QString> byName;
    // With duplicate names the last value wins, as QHash::insert replaces the earlier one.
    for (const FieldValue &field : values)
        byName.insert(field.name, field.value);

    QString text = templateText;
    if (options.preview)
        text = colourFilledInTexts(text);
    if (options.removePricing)
        text = removePricingSections(text);

    MergedDocument document;
    // For "<p>|Name|</p>" the pieces are "<p>", "Name" and "</p>"; only "Name", matched exactly
    // and case-sensitively, is rendered. html() joins the pieces with no separator, so no "|" of
    // the template reaches the result.
    document.pieces = text.split(QLatin1Char('|'));
    for (int i = 0; i < document.pieces.size(); ++i) {
        const QString &piece = document.pieces.at(i);
        const auto field = byName.constFind(piece);
        if (field == byName.cend())
            continue;
        // A field used at pieces 1 and 5 is recorded with 5, since insert replaces the earlier
        // index.
        document.fieldPieces.insert(piece, i);
        document.pieces[i] = renderValue(piece, field.value(), options.preview);
    }
    return document;
}

QString cleanFieldValue(const QString &text)
{
    QString result = text;
    for (const QChar c : { QLatin1Char('|'), QLatin1Char('['), QLatin1Char(']') })
        result.remove(c);
    // Trimming runs after the removal, so "  [x]  " becomes "x".
    return result.trimmed();
}

bool isValidLogoAddress(const QString &text)
{
    // Only the scheme prefix is checked; the rest of the address is not parsed here.
    return text.isEmpty() || text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

namespace {
// An address as the browser asks for it: without a fragment, in its encoded form.
QString requestForm(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded);
}
} // namespace

QList<QUrl> previewAddresses(const FieldValues &values)
{
    QList<QUrl> addresses;
    for (const FieldValue &field : values) {
        // Every field whose name contains "BusinessLogo" contributes, so more than one logo
        // address can be allowed.
        if (!field.name.contains(QLatin1String("BusinessLogo")))
            continue;
        const QUrl url(field.value.trimmed());
        const QString scheme = url.scheme().toLower();
        // A value without a host, such as "https:logo.png" or a relative path, is left out, as is
        // any scheme other than http and https.
        if (url.isValid() && !url.host().isEmpty()
            && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
            addresses.append(url);
    }
    return addresses;
}

bool previewMayLoad(const QUrl &url, const QList<QUrl> &allowed)
{
    const QString scheme = url.scheme().toLower();
    // data and about addresses are always allowed, since they carry the page itself.
    if (scheme == QLatin1String("data") || scheme == QLatin1String("about"))
        return true;
    const QString wanted = requestForm(url);
    for (const QUrl &address : allowed) {
        if (requestForm(address) == wanted)
            return true;
    }
    return false;
}

} // namespace Documents
