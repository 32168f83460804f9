#include "tables/rangecolumns.h"

#include "storage/csvfile.h"

#include <QCoreApplication>

#include <cmath>

namespace {
constexpr float LargestSize = 9999.99f;

QString translated(const char *text)
{
    return QCoreApplication::translate("RangeColumns", text);
}

// A heading as a table reads it (white space collapsed), in lower case.
QString headingKey(const QString &heading)
{
    return heading.simplified().toLower();
}
} // namespace

namespace RangeColumns {

QStringList choices(const QString &heading)
{
    const QString key = heading.toLower();
    if (key.contains(QLatin1String("direction")))
        return { QString(), QStringLiteral("V"), QStringLiteral("H") };
    if (key == QLatin1String("turnable"))
        return { QStringLiteral("No"), QStringLiteral("Yes"), QString() };
    return {};
}

bool isSizeColumn(const QString &heading)
{
    const QString key = heading.toLower();
    return key.startsWith(QLatin1String("max")) || key.contains(QLatin1String("min"));
}

bool sizeFromEntry(const QString &typed, QString *entry)
{
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        entry->clear();
        return true;
    }
    bool ok = false;
    const float size = text.toFloat(&ok);
    if (!ok || !std::isfinite(size) || size < 0.0f || size > LargestSize)
        return false;
    *entry = size == 0.0f ? QString() : text;
    return true;
}

QString rangesTextFromPaste(const QString &text, QString *errorText)
{
    errorText->clear();
    const QStringList lines = CsvFile::splitLines(text);
    const QString firstLine = lines.isEmpty() ? QString() : lines.first();

    // Spreadsheet spellings of our column names count as those names for the checks only.
    QString headingLine = firstLine;
    headingLine.replace(QLatin1String("priceband"), QLatin1String("Band"), Qt::CaseInsensitive);
    headingLine.replace(QLatin1String("maxwidth"), QLatin1String("Max Width"), Qt::CaseInsensitive);
    headingLine.replace(QLatin1String("minwidth"), QLatin1String("Min Width"), Qt::CaseInsensitive);
    QStringList names;
    for (const QString &name : CsvFile::parseHeaderLine(headingLine))
        names << headingKey(name);

    if (!firstLine.contains(QLatin1String("stock description"), Qt::CaseInsensitive)) {
        if (names.contains(QLatin1String("range")))
            return text;
        *errorText = translated(
            "Your data must contain the column heading 'Range' \n\nColumn names used by Ulvo include:\n\nRange, Band, "
            "Max Width,Min Width,Max Drop,Pattern Direction,Turnable,Max Area,Fabric Code,Type Code\n\nColumns can be "
            "in any order and can be in upper or lower case.");
        return QString();
    }

    // Headings are read with their inner white space collapsed, so the required names are too.
    const QStringList required = { QStringLiteral("Type Code"), QStringLiteral("Fabric Code"), QStringLiteral("Range"),
        QStringLiteral("Band") };
    bool complete = true;
    for (const QString &name : required)
        complete = complete && names.contains(headingKey(name));
    if (complete)
        return text;
    *errorText = translated("Required headers:\n ") + required.join(QLatin1String(", "))
        + translated("\n (in any order)\nColour, Max Width, Min Width, Max Drop are optional\n")
        + translated("also Pattern Direction and Turnable are optional for roller blinds.");
    return QString();
}

} // namespace RangeColumns
