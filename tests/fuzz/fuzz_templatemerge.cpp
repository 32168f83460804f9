// The template merge: any template with any values merges without harm. The document for the
// mobile app never carries the preview's colours unless the template or a value brought them, a
// text value never adds a tag of its own but the line breaks it asks for, removing the pricing
// sections never lengthens the text, and a cleaned value holds none of the template's markers.
//
// Input: the template, then optionally a NUL byte and field values, one "name=value" a line.
#include "documents/templatemerge.h"

#include <QString>

#include <cstdlib>

using namespace Documents;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const int split = input.indexOf(QChar(0));
    const QString templateText = split < 0 ? input : input.left(split);
    FieldValues values;
    if (split < 0) {
        values = { { QStringLiteral("BusinessName"), QStringLiteral("A & B <b>Blinds</b><br>Town") },
            { QStringLiteral("BusinessLogo"), QStringLiteral("https://example.com/logo.png") },
            { QStringLiteral("FooterText"), QStringLiteral("@<i>Thank you</i>") },
            { QStringLiteral("font_size"), QStringLiteral("13") } };
    } else {
        for (const QString &line : input.mid(split + 1).split(QLatin1Char('\n'))) {
            const int equals = line.indexOf(QLatin1Char('='));
            if (equals > 0)
                values.append({ line.left(equals), line.mid(equals + 1) });
        }
    }

    const bool broughtColours = input.contains(changeableColour(), Qt::CaseInsensitive)
        || input.contains(filledInColour(), Qt::CaseInsensitive);
    for (const bool preview : { false, true }) {
        for (const bool removePricing : { false, true }) {
            const MergedDocument merged = mergeTemplate(templateText, values, { preview, removePricing });
            for (const int piece : merged.fieldPieces) {
                if (piece < 0 || piece >= merged.pieces.size())
                    std::abort();
            }
            const QString html = merged.html();
            if (!preview && !broughtColours && (html.contains(changeableColour()) || html.contains(filledInColour())))
                std::abort();
            withSampleItemRow(html);
        }
    }

    for (const FieldValue &field : values) {
        if (field.value.startsWith(QLatin1Char('@')))
            continue;
        QString rendered = renderValue(field.name, field.value, false);
        rendered.remove(QStringLiteral("<br>"));
        if (rendered.contains(QLatin1Char('<')) || rendered.contains(QLatin1Char('>')))
            std::abort();
    }

    if (removePricingSections(templateText).size() > templateText.size())
        std::abort();
    colourFilledInTexts(templateText);
    const QString cleaned = cleanFieldValue(templateText);
    if (cleaned.contains(QLatin1Char('|')) || cleaned.contains(QLatin1Char('[')) || cleaned.contains(QLatin1Char(']')))
        std::abort();
    isValidLogoAddress(cleaned);
    previewMayLoad(QUrl(templateText), previewAddresses(values));
    return 0;
}
