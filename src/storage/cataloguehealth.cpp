/*
 * Checks a catalogue for problems the tablets would meet and gathers them as findings in a report.
 * check() looks at the VAT rate first, then the catalogue: for each product not excluded from
 * uploads it takes exactly the files the upload would take (TakenFiles), reads the price tables
 * into BandGrid summaries, checks the range sets against those, then extras price tables, extras
 * groups, pricing settings and the remaining text files. Every finding passes through a Collector
 * that caps each kind per table and adds a count of what it left out when the table changes. File
 * bytes are read once and decoded to text only for the messages that name them.
 */
#include "storage/cataloguehealth.h"

#include "app/inifiles.h"
#include "app/textencodings.h"
#include "storage/catalogue.h"
#include "storage/cataloguesettings.h"
#include "storage/catalogueupload.h"
#include "storage/csvfile.h"
#include "storage/pricinglimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace {

using Kind = HealthFinding::Kind;
using Place = HealthFinding::Place;

// A price is out of line beyond three times, or below a third of, the median of its neighbours;
// the same constants feed the text of outOfLineRule.
constexpr double outOfLineFactor = 3.0;
constexpr int outOfLineMinimumNeighbours = 3;
// NaN marks a width, drop or price that is not a usable number; tests use isnan, since every
// comparison with NaN is false.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

QString tr(const char *text)
{
    return CatalogueHealth::tr(text);
}

// Two decimals, as prices are written: 12.5 shows as "12.50".
QString priceText(double value)
{
    return QString::number(value, 'f', 2);
}

// --- Reading files ---

struct TextFile
{
    QByteArray bytes; // UTF-8, or Windows-1252 when utf8 is false; no byte-order mark
    bool utf8 = true;
};

// True for either UTF-16 byte-order mark; readText then converts the whole file to UTF-8.
bool hasUtf16Mark(const QByteArray &bytes)
{
    return bytes.size() >= 2
        && ((uchar(bytes.at(0)) == 0xFF && uchar(bytes.at(1)) == 0xFE)
            || (uchar(bytes.at(0)) == 0xFE && uchar(bytes.at(1)) == 0xFF));
}

// Decodes a span of the file's bytes as UTF-8, or as Windows-1252 for files that are not valid
// UTF-8.
QString decodeWith(const TextFile &file, const char *begin, const char *end)
{
    const int size = int(end - begin);
    if (file.utf8)
        return QString::fromUtf8(begin, size);
    return TextEncodings::decode(begin, size, QByteArrayLiteral("windows-1252"));
}

QString decodeWith(const TextFile &file, const QByteArray &bytes)
{
    return decodeWith(file, bytes.constData(), bytes.constData() + bytes.size());
}

// Whether a cell's text is a number the way the program reads prices (surrounding white space
// allowed, finite values only).
bool parseNumber(const char *begin, const char *end, double *value)
{
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    if (begin == end)
        return false;
    // A leading '+' is skipped because from_chars does not accept one.
    const char *start = begin;
    if (*start == '+')
        ++start;
    // Prices as the program writes them ("123.45"): digits, a point, digits. The digits form an
    // exact whole number and a power of ten divides it exactly, so the result is the correctly
    // rounded value any conversion gives.
    {
        static const double powers[]
            = { 1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15 };
        // A minus counts only when no '+' came before it, so "+-1" never takes the fast path.
        const bool negative = start == begin && *start == '-';
        const char *p = negative ? start + 1 : start;
        quint64 mantissa = 0;
        int digits = 0;
        int decimals = -1;
        // The loop stops after a sixteenth digit, which leaves the fast path; a second point or
        // any other character also stops it before the end.
        for (; p < end && digits <= 15; ++p) {
            if (*p >= '0' && *p <= '9') {
                mantissa = mantissa * 10 + quint64(*p - '0');
                ++digits;
                if (decimals >= 0)
                    ++decimals;
            } else if (*p == '.' && decimals < 0) {
                decimals = 0;
            } else {
                break;
            }
        }
        // Example: "123.45" gives mantissa 12345 and decimals 2, so 12345 / 100 = 123.45; "12."
        // gives decimals 0 and 12.
        if (p == end && digits > 0 && digits <= 15) {
            const double number = double(mantissa) / powers[decimals < 0 ? 0 : decimals];
            *value = negative ? -number : number;
            return true;
        }
    }
    const auto result = std::from_chars(start, end, *value);
    if (result.ec == std::errc() && result.ptr == end && std::isfinite(*value))
        return true;
    // Anything unusual is judged by the program's own conversion.
    bool ok = false;
    *value = QString::fromUtf8(begin, int(end - begin)).toDouble(&ok);
    return ok && std::isfinite(*value);
}

// The QString form, for range limits and settings; converted to UTF-8 so both forms judge text
// alike.
bool parseNumber(const QString &text, double *value)
{
    const QByteArray bytes = text.toUtf8();
    return parseNumber(bytes.constData(), bytes.constData() + bytes.size(), value);
}

// A line of a table split into cells the way the CSV dialect reads data lines: a double quote
// switches quoting on and off and is dropped; a comma outside quotes ends a cell.
using Span = std::pair<const char *, const char *>;

// The spans in cells point into unquoted for a line with quotes, so they stay valid only until the
// same LineCells is split again or destroyed.
struct LineCells
{
    std::vector<Span> cells;
    std::string unquoted; // holds the cells of a line that had quotes
};

void splitDataLine(const char *begin, const char *end, LineCells *line)
{
    line->cells.clear();
    // A line without quotes keeps its cells as spans into the file's bytes, copying nothing.
    if (std::find(begin, end, '"') == end) {
        const char *cell = begin;
        for (const char *p = begin; p < end; ++p) {
            if (*p == ',') {
                line->cells.emplace_back(cell, p);
                cell = p + 1;
            }
        }
        // The last cell is always added, so every line has at least one cell: "a,,b" gives three,
        // an empty span gives one empty cell.
        line->cells.emplace_back(cell, end);
        return;
    }
    line->unquoted.clear();
    line->unquoted.reserve(size_t(end - begin));
    // Offsets rather than pointers are kept while unquoted still grows; spans are made only after
    // the loop, once its buffer stays put. Example: "1,5" in quotes followed by ",2" gives cells
    // "1,5" and "2", and ab"c"d reads as "abcd".
    std::vector<std::pair<size_t, size_t>> offsets;
    size_t cellStart = 0;
    bool quoting = false;
    for (const char *p = begin; p < end; ++p) {
        if (*p == '"') {
            quoting = !quoting;
        } else if (*p == ',' && !quoting) {
            offsets.emplace_back(cellStart, line->unquoted.size());
            cellStart = line->unquoted.size();
        } else {
            line->unquoted.push_back(*p);
        }
    }
    offsets.emplace_back(cellStart, line->unquoted.size());
    const char *base = line->unquoted.data();
    for (const auto &offset : offsets)
        line->cells.emplace_back(base + offset.first, base + offset.second);
}

// Calls f(begin, end) for every non-empty line (CR and LF both end a line).
template <typename F> void forEachLine(const QByteArray &bytes, F f)
{
    // Blank lines are skipped; the empty segment between CR and LF is skipped too, so both line
    // ends give the same lines.
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    while (p < end) {
        const char *lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r')
            ++lineEnd;
        if (lineEnd > p)
            f(p, lineEnd);
        p = lineEnd + 1;
    }
}

// --- Collecting findings ---

template <typename T> QString textOf(const T &value)
{
    // A lambda is called here, so its text is built only when add keeps the finding.
    if constexpr (std::is_invocable_v<T>)
        return value();
    else
        return QString(value);
}

// Gathers findings for the table named by begin, keeping at most maxFindingsPerKind of each kind
// per table and counting the rest. begin calls end first, so the previous table's surplus is
// reported under its own place and names before they are replaced.
class Collector
{
public:
    explicit Collector(QList<HealthFinding> *out)
        : m_out(out)
    { }

    // The table the following findings lie in.
    void begin(Place place, const QString &product, const QString &table, const QString &file)
    {
        end();
        m_place = place;
        m_product = product;
        m_table = table;
        m_file = file;
    }

    // text and location are texts, or functions making them (called only for findings listed).
    template <typename Text, typename Where = QString>
    void add(Kind kind, const Text &text, int row = -1, int column = -1, const Where &location = Where())
    {
        // The count grows past the cap too, so end can say how many were left out: with a cap of
        // 20, 23 blank cells give 20 findings and one "3 more" finding.
        int &count = m_counts[int(kind)];
        if (++count > CatalogueHealth::maxFindingsPerKind)
            return;
        HealthFinding finding;
        finding.kind = kind;
        finding.place = m_place;
        finding.product = m_product;
        finding.table = m_table;
        finding.file = m_file;
        finding.row = row;
        finding.column = column;
        finding.location = textOf(location);
        finding.text = textOf(text);
        m_out->append(finding);
    }

    // Counts what was not listed of the table checked last.
    void end()
    {
        // m_counts is ordered by kind, so surplus findings come out in kind order after the
        // table's findings.
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it) {
            const int more = it.value() - CatalogueHealth::maxFindingsPerKind;
            if (more <= 0)
                continue;
            HealthFinding finding;
            finding.kind = Kind::MoreFindings;
            finding.place = m_place;
            finding.product = m_product;
            finding.table = m_table;
            finding.file = m_file;
            finding.text = more == 1
                ? CatalogueHealth::tr("1 more problem of the same kind in this table.")
                : CatalogueHealth::tr("%1 more problems of the same kind in this table.").arg(more);
            m_out->append(finding);
        }
        // Cleared so the next table starts at zero; a second end adds nothing.
        m_counts.clear();
    }

private:
    QList<HealthFinding> *m_out;
    QMap<int, int> m_counts;
    Place m_place = Place::Catalogue;
    QString m_product;
    QString m_table;
    QString m_file;
};

// --- The check of one catalogue ---

struct BandGrid
{
    // Stays false for a band whose file could not be read; range limits are then not compared with
    // it.
    bool readable = false;
    // A square-metre table has no widths or drops to compare range limits with.
    bool squareMetre = false;
    double maxWidth = notANumber; // the largest width of the grid, when its widths are numbers
    double maxDrop = notANumber;
};

// Declared here because checkOtherFiles takes it; the definition follows checkCatalogue.
struct TakenFiles;

class Checker
{
public:
    Checker(const Catalogue &catalogue, CatalogueHealth::Report *report)
        : m_catalogue(catalogue)
        , m_report(report)
        , m_collect(&report->findings)
    { }

    void checkCatalogue();
    void checkVatRate(const QString &cfgFolder);

private:
    bool readText(const QString &path, TextFile *file);
    static void checkNames(Collector &collect, const QStringList &names);
    bool checkProduct(const QString &product);
    BandGrid checkGrid(const TextFile &file);
    void checkRangeSet(const QString &product, const QString &rangeSet, const QHash<QString, BandGrid> &bands,
        bool pricesChecked, QSet<QString> *usedBands);
    void checkExtrasGroup(const QString &product, const QString &group, const QStringList &priceTables);
    void checkPricingSettings(const QString &product, Place place, QSettings &settings);
    void checkOtherFiles(
        const QString &product, const QString &productPath, const TakenFiles &taken, const QSet<QString> &checked);

    const Catalogue &m_catalogue;
    CatalogueHealth::Report *m_report;
    Collector m_collect;
};

// Adds an Unreadable finding when the file cannot be opened, is larger than maxFileSize or fails
// while reading. The size is checked before reading, so an oversized file is never loaded; its MB
// figure rounds down.
bool Checker::readText(const QString &path, TextFile *file)
{
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly)) {
        m_collect.add(Kind::Unreadable, tr("The file could not be read: %1.").arg(input.errorString()));
        return false;
    }
    if (input.size() > CatalogueHealth::maxFileSize) {
        m_collect.add(Kind::Unreadable,
            tr("The file is too large to be a catalogue table (%1 MB); it was not read.")
                .arg(input.size() / (1024 * 1024)));
        return false;
    }
    file->bytes = input.readAll();
    // Counted once the bytes are read, even when an error then makes the read fail.
    ++m_report->filesRead;
    if (input.error() != QFileDevice::NoError) {
        m_collect.add(Kind::Unreadable, tr("The file could not be read: %1.").arg(input.errorString()));
        return false;
    }
    // A UTF-16 file is converted to UTF-8 and needs no encoding check.
    if (hasUtf16Mark(file->bytes)) {
        file->bytes = CsvFile::decode(file->bytes).toUtf8();
        file->utf8 = true;
        return true;
    }
    // The UTF-8 byte-order mark is dropped so it does not end up in the first heading cell.
    if (file->bytes.startsWith("\xEF\xBB\xBF"))
        file->bytes.remove(0, 3);
    // Bytes that are not valid UTF-8 are treated as Windows-1252; a finding is added only when
    // they fail that test too, and the file still counts as read.
    file->utf8 = TextEncodings::isValidUtf8(file->bytes);
    if (!file->utf8 && !CatalogueHealth::isWindows1252(file->bytes.constData(), file->bytes.size()))
        m_collect.add(Kind::Encoding,
            tr("The file is neither UTF-8 nor Windows-1252 text; its names and prices may be read wrongly on "
               "another computer or tablet."));
    return true;
}

// Case folding maps "Blind" and "BLIND" to one key; the later name is reported together with the
// first one seen, which stays the key's owner.
void Checker::checkNames(Collector &collect, const QStringList &names)
{
    QHash<QString, QString> folded;
    for (const QString &name : names) {
        const QString problem = CatalogueHealth::nameProblem(name);
        if (!problem.isEmpty())
            collect.add(Kind::NonPortableName, tr("The name \"%1\" %2").arg(name, problem));
        const QString key = name.toCaseFolded();
        const auto other = folded.constFind(key);
        if (other != folded.cend())
            collect.add(Kind::NonPortableName,
                tr("\"%1\" and \"%2\" differ only in letter case; Windows keeps only one of them.")
                    .arg(other.value(), name));
        else
            folded.insert(key, name);
    }
}

void Checker::checkCatalogue()
{
    const QString root = m_catalogue.productFolder();
    QDir folder(root);
    // An empty or missing product folder ends the check with one finding.
    if (root.isEmpty() || !folder.exists()) {
        m_collect.begin(Place::Catalogue, QString(), QString(), root);
        m_collect.add(Kind::Unreadable, tr("The catalogue folder %1 does not exist.").arg(root));
        m_collect.end();
        return;
    }
    const QStringList products = CatalogueUpload::products(root);
    m_collect.begin(Place::Catalogue, QString(), QString(), root);
    // Unreadable is reported only when no product was found, since an empty listing may come from
    // a folder that cannot be read.
    if (products.isEmpty() && !folder.isReadable())
        m_collect.add(Kind::Unreadable, tr("The catalogue folder %1 could not be read.").arg(root));
    m_collect.end();
    // Product findings follow this position; the name findings gathered below are inserted here so
    // they stand before them.
    const int namesAt = int(m_report->findings.size());
    QStringList uploaded;
    // checkProduct returns false only for products excluded from uploads; only the names of the
    // others are checked.
    for (const QString &product : products) {
        if (checkProduct(product))
            uploaded.append(product);
    }
    // The names of the products uploads take, listed before what was found inside them.
    QList<HealthFinding> names;
    // A separate Collector, so the name findings have their own counts and list.
    Collector collect(&names);
    collect.begin(Place::Catalogue, QString(), QString(), root);
    checkNames(collect, uploaded);
    collect.end();
    // Inserted at increasing positions, so they keep their order.
    for (int i = 0; i < names.size(); ++i)
        m_report->findings.insert(namesAt + i, names.at(i));
}

// The files and folders of a product that the upload takes, relative to the product folder:
// per folder ("" or ending in "/") the names of its taken files and sub-folders, in archive
// order, and the taken files.
struct TakenFiles
{
    QHash<QString, QStringList> folders;
    QStringList files;
    QSet<QString> fileSet;

    TakenFiles(const QVector<CatalogueUpload::Entry> &entries, const QString &product)
    {
        // The prefix skips "Products/", the product name and its slash:
        // "Products/Blind/Prices/A.csv" becomes "Prices/A.csv".
        const int prefix = int(QStringLiteral("Products/").size() + product.size() + 1);
        for (const CatalogueUpload::Entry &entry : entries) {
            QString relative = entry.name.mid(prefix);
            if (relative.isEmpty())
                continue; // the product folder itself
            const bool folder = entry.isFolder();
            // The folder's trailing slash is dropped so it splits like a file: "Prices/" is listed
            // under "" as "Prices".
            if (folder)
                relative.chop(1);
            const int slash = int(relative.lastIndexOf(QLatin1Char('/')));
            // The parent is everything up to and including the last slash, "" at the top:
            // "Prices/A.csv" goes under "Prices/" as "A.csv".
            folders[relative.left(slash + 1)].append(relative.mid(slash + 1));
            if (folder) {
                // Creates the folder's own entry even when nothing in it is taken, so its name is
                // still checked.
                folders[relative + QLatin1Char('/')];
            } else {
                files.append(relative);
                fileSet.insert(relative);
            }
        }
    }

    // The tables of a folder: base names of its taken "*.csv" files (the exact spelling on
    // systems whose file names are case-sensitive), ordered by name ignoring case.
    QStringList tables(const QString &folder) const
    {
        QStringList names;
        for (const QString &name : folders.value(folder)) {
#ifdef Q_OS_WIN
            // On Windows ".CSV" also counts as a table ending.
            const bool csv = name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
#else
            const bool csv = name.endsWith(QLatin1String(".csv"));
#endif
            // Only taken files are tables, so a sub-folder named "x.csv" is not one; chopped(4)
            // drops the ending as spelled.
            if (csv && fileSet.contains(folder + name))
                names.append(name.chopped(4));
        }
        return names;
    }
};

// Returns false only for a product excluded from uploads, after counting it as skipped; a checked
// product returns true even when its folder could not be read. The order matters: price tables are
// read first so range sets can be checked against them, range sets mark the bands they use before
// unused bands are reported, and extras price tables are listed before the groups that name them.
bool Checker::checkProduct(const QString &product)
{
    const QString productPath = m_catalogue.productPath(product);
    m_collect.begin(Place::Product, product, QString(), productPath);
    PriceSettings settings(m_catalogue.priceSettingsFile(product));
    if (settings.excludeProduct()) {
        ++m_report->productsSkipped;
        m_collect.end();
        return false;
    }
    ++m_report->productsChecked;
    ExtrasPriceSettings extrasSettings(m_catalogue.extrasPriceSettingsFile(product));
    // Exactly what an upload takes of the product is checked.
    const TakenFiles taken(CatalogueUpload::productEntries(m_catalogue, product, settings, extrasSettings), product);
    // An empty take counts as unreadable only when the folder itself cannot be read.
    if (taken.folders.isEmpty() && !QDir(productPath).isReadable()) {
        m_collect.add(Kind::Unreadable, tr("The product folder could not be read."));
        m_collect.end();
        return true;
    }

    const bool pricesChecked = !settings.excludePriceBands();
    const QString prices = QStringLiteral("Prices/");
    const QString ranges = QStringLiteral("Ranges/");
    const QString extras = QStringLiteral("Extras/");
    const QString extrasPrices = QStringLiteral("Extras/Prices/");
    const QString csv = QStringLiteral(".csv");
    QSet<QString> checkedFiles; // relative to the product folder

    // Price tables (none are taken when the product's prices are left out).
    const QStringList bands = taken.tables(prices);
    QHash<QString, BandGrid> grids;
    m_collect.begin(Place::Product, product, QString(), productPath + prices);
    // Reported only when the product's prices are not excluded.
    if (pricesChecked && bands.isEmpty())
        m_collect.add(Kind::NoPriceTables,
            tr("The product has no price table: the tablets cannot price it. Add a price table, or mark the "
               "product's prices as excluded when they are entered on the tablet."));
    for (const QString &band : bands) {
        checkedFiles.insert(prices + band + csv);
        const QString file = productPath + prices + band + csv;
        // Each band gets its own begin, so the cap counts per table.
        m_collect.begin(Place::Band, product, band, file);
        TextFile text;
        // A band that cannot be read still exists: ranges naming it are not reported for it.
        grids.insert(band, readText(file, &text) ? checkGrid(text) : BandGrid());
    }

    // Range sets: bands named, size limits.
    QSet<QString> usedBands;
    const QStringList rangeSets = taken.tables(ranges);
    for (const QString &rangeSet : rangeSets) {
        checkedFiles.insert(ranges + rangeSet + csv);
        checkRangeSet(product, rangeSet, grids, pricesChecked, &usedBands);
    }
    // A band is unused when no range row named it exactly; a range set that could not be read
    // marks none.
    for (const QString &band : bands) {
        if (usedBands.contains(band))
            continue;
        m_collect.begin(Place::Band, product, band, productPath + prices + band + csv);
        m_collect.add(Kind::UnusedBand,
            rangeSets.isEmpty() ? tr("No range points at this price table: the product has no ranges.")
                                : tr("No range points at this price table, so the tablets never use it."));
    }

    // Extras price tables (taken only with an extras file of the product).
    const QStringList priceTables = taken.tables(extrasPrices);
    // Checked for grid findings only; their summaries are not kept.
    for (const QString &table : priceTables) {
        checkedFiles.insert(extrasPrices + table + csv);
        const QString file = productPath + extrasPrices + table + csv;
        m_collect.begin(Place::ExtrasPriceTable, product, table, file);
        TextFile text;
        if (readText(file, &text))
            checkGrid(text);
    }

    // Extras groups ("_info" is the group index, not a group).
    QStringList groups = taken.tables(extras);
    // Case-sensitive, so only "_info" exactly is dropped.
    groups.removeAll(QStringLiteral("_info"));
    for (const QString &group : groups) {
        checkedFiles.insert(extras + group + csv);
        checkExtrasGroup(product, group, priceTables);
    }

    // Pricing settings.
    const QString settingsName = Catalogue::settingsFileName();
    // Checked only when the upload takes the file, through the settings objects already loaded for
    // the take.
    if (taken.fileSet.contains(prices + settingsName)) {
        checkedFiles.insert(prices + settingsName);
        checkPricingSettings(product, Place::PriceSettings, settings.settings());
    }
    if (taken.fileSet.contains(extrasPrices + settingsName)) {
        checkedFiles.insert(extrasPrices + settingsName);
        checkPricingSettings(product, Place::ExtrasSettings, extrasSettings.settings());
    }

    // The names of every taken folder's entries, and every taken file not checked above, go to
    // checkOtherFiles.
    checkOtherFiles(product, productPath, taken, checkedFiles);
    // Flushes the surplus counts of the last table checked.
    m_collect.end();
    return true;
}

// The names of every file and folder the upload takes of the product, and every other text
// file of it (group index, notes, per-range extras ...): readable and in a known encoding.
void Checker::checkOtherFiles(
    const QString &product, const QString &productPath, const TakenFiles &taken, const QSet<QString> &checked)
{
    QStringList folders = taken.folders.keys();
    // Sorted so folder findings come out in path order, the product folder ("") first.
    std::sort(folders.begin(), folders.end());
    for (const QString &relative : folders) {
        const QString path = productPath + relative;
        m_collect.begin(Place::Product, product, QString(), path);
        checkNames(m_collect, taken.folders.value(relative));
    }
    for (const QString &relative : taken.files) {
        if (checked.contains(relative))
            continue;
        const int dot = int(relative.lastIndexOf(QLatin1Char('.')));
        // The suffix counts only when the dot lies in the last step: "notes.txt" gives "txt",
        // "old.d/notes" has none and is skipped.
        const bool inName = dot > relative.lastIndexOf(QLatin1Char('/'));
        const QString suffix = inName ? relative.mid(dot + 1).toLower() : QString();
        if (suffix != QLatin1String("csv") && suffix != QLatin1String("ini") && suffix != QLatin1String("txt"))
            continue;
        m_collect.begin(Place::Product, product, QString(), productPath + relative);
        TextFile text;
        // Read only for the Unreadable and Encoding findings readText makes; the content is not
        // checked.
        readText(productPath + relative, &text);
    }
}

// Checks a price table from its bytes and returns the summary range sets are compared with. The
// first line holds the widths after a corner cell, each further line a drop and its prices. A
// table whose first width heading is "Price/Sq metre" is checked as a square-metre table instead.
// Otherwise widths and drops must be increasing numbers, prices present, numeric and above zero,
// and none far out of line with its neighbours.
BandGrid Checker::checkGrid(const TextFile &file)
{
    BandGrid result;
    // Set at once: a table that was read counts as readable even when empty.
    result.readable = true;
    // The lines: the heading row, then one row per drop.
    std::vector<std::pair<const char *, const char *>> lines;
    forEachLine(file.bytes, [&lines](const char *begin, const char *end) { lines.emplace_back(begin, end); });
    if (lines.empty()) {
        m_collect.add(Kind::EmptyGrid, tr("The price table is empty: it has no widths, drops or prices."));
        return result;
    }

    // Heading row: split at every comma, no quotes; the first cell is the corner. Texts are
    // decoded only for the messages that name them.
    std::vector<Span> widthCells;
    {
        const char *begin = lines.front().first;
        const char *end = lines.front().second;
        // Split at every comma, quotes or not; the loop runs to p == end so the last cell is
        // closed too. "Drop,600,900" gives width cells "600" and "900".
        const char *cell = begin;
        bool corner = true;
        for (const char *p = begin; p <= end; ++p) {
            if (p == end || *p == ',') {
                if (!corner)
                    widthCells.emplace_back(cell, p);
                corner = false;
                cell = p + 1;
            }
        }
    }
    // Decodes a width heading on demand, for messages only.
    const auto widthText = [&](int c) {
        return decodeWith(file, widthCells[size_t(c)].first, widthCells[size_t(c)].second).simplified();
    };
    // A row's drop, from its line (which stays in the file's bytes).
    const auto dropText = [&](int r) {
        // Splits into its own LineCells so it never overwrites cells, whose spans the price loop
        // is still reading.
        LineCells row;
        splitDataLine(lines[size_t(r) + 1].first, lines[size_t(r) + 1].second, &row);
        return decodeWith(file, row.cells.front().first, row.cells.front().second).trimmed();
    };

    // A square-metre table: one row "Price" with the price per square metre and a minimum.
    if (!widthCells.empty() && widthText(0).compare(QLatin1String("Price/Sq metre"), Qt::CaseInsensitive) == 0) {
        result.squareMetre = true;
        LineCells cells;
        // Only the first data row is read: its second cell is the price, its third, when present
        // and not empty, the minimum.
        if (lines.size() < 2) {
            m_collect.add(Kind::EmptyGrid, tr("The square metre price table has no price."));
            return result;
        }
        splitDataLine(lines[1].first, lines[1].second, &cells);
        double price = 0;
        if (cells.cells.size() < 2 || cells.cells[1].first == cells.cells[1].second)
            m_collect.add(Kind::BlankCell, tr("The price per square metre is blank."), 0, 0, tr("Price/Sq metre"));
        else if (!parseNumber(cells.cells[1].first, cells.cells[1].second, &price))
            m_collect.add(
                Kind::NonNumericCell, tr("The price per square metre is not a number."), 0, 0, tr("Price/Sq metre"));
        else if (price <= 0)
            m_collect.add(Kind::ZeroPrice, tr("The price per square metre is %1.").arg(priceText(price)), 0, 0,
                tr("Price/Sq metre"));
        // A blank minimum is allowed; only a non-empty one that is not a number is reported.
        if (cells.cells.size() > 2 && cells.cells[2].first != cells.cells[2].second) {
            double minimum = 0;
            if (!parseNumber(cells.cells[2].first, cells.cells[2].second, &minimum))
                m_collect.add(Kind::NonNumericCell, tr("The minimum price is not a number."), 0, 1,
                    widthCells.size() > 1 ? widthText(1) : QString());
        }
        return result;
    }

    // Widths.
    const int columns = int(widthCells.size());
    // A width that is not a number stays NaN and is skipped in comparisons and in the maximum.
    std::vector<double> widths(size_t(columns), notANumber);
    for (int c = 0; c < columns; ++c) {
        double width = 0;
        if (parseNumber(widthCells[size_t(c)].first, widthCells[size_t(c)].second, &width))
            widths[size_t(c)] = width;
    }
    // rows counts the lines after the heading row.
    const int rows = int(lines.size()) - 1;
    if (columns == 0 || rows == 0) {
        m_collect.add(Kind::EmptyGrid,
            columns == 0 ? tr("The price table has no widths.") : tr("The price table has no drops and no prices."));
        return result;
    }
    // Each width is compared only with the one directly left of it, and only when that one is a
    // number: "600,abc,500" reports "abc" but not 500, and "900,600" reports 600.
    for (int c = 0; c < columns; ++c) {
        const auto where = [&] { return tr("width %1").arg(widthText(c)); };
        if (std::isnan(widths[size_t(c)]))
            m_collect.add(
                Kind::HeadingsNotIncreasing,
                [&] {
                    const QString text = widthText(c);
                    return text.isEmpty() ? tr("A width is missing from the heading row.")
                                          : tr("The width \"%1\" is not a number.").arg(text);
                },
                -1, c, where);
        else if (c > 0 && !std::isnan(widths[size_t(c - 1)]) && widths[size_t(c)] <= widths[size_t(c - 1)])
            m_collect.add(
                Kind::HeadingsNotIncreasing,
                [&] {
                    return tr("The width %1 is not larger than the width before it (%2): widths must increase from "
                              "left to right.")
                        .arg(widthText(c), widthText(c - 1));
                },
                -1, c, where);
    }

    // Prices: a status per cell, for the out-of-line pass.
    std::vector<double> values(size_t(rows) * size_t(columns), notANumber);
    std::vector<double> drops(size_t(rows), notANumber);
    LineCells cells;
    for (int r = 0; r < rows; ++r) {
        splitDataLine(lines[size_t(r) + 1].first, lines[size_t(r) + 1].second, &cells);
        // Every split line has at least one cell, so front() always exists.
        const auto &dropCell = cells.cells.front();
        double drop = 0;
        if (parseNumber(dropCell.first, dropCell.second, &drop))
            drops[size_t(r)] = drop;
        const auto dropWhere = [&] { return tr("drop %1").arg(dropText(r)); };
        if (std::isnan(drops[size_t(r)]))
            m_collect.add(
                Kind::HeadingsNotIncreasing,
                [&] {
                    const QString text = dropText(r);
                    return text.isEmpty() ? tr("A drop is missing at the start of a row.")
                                          : tr("The drop \"%1\" is not a number.").arg(text);
                },
                r, -1, dropWhere);
        else if (r > 0 && !std::isnan(drops[size_t(r - 1)]) && drops[size_t(r)] <= drops[size_t(r - 1)])
            m_collect.add(
                Kind::HeadingsNotIncreasing,
                [&] {
                    return tr("The drop %1 is not larger than the drop above it (%2): drops must increase from top "
                              "to bottom.")
                        .arg(dropText(r), dropText(r - 1));
                },
                r, -1, dropWhere);
        // The first cell is the drop, so cellCount counts prices: "1000,10,20,30" under two widths
        // holds three and gets one finding for the row.
        const int cellCount = int(cells.cells.size()) - 1;
        if (cellCount > columns)
            m_collect.add(Kind::HeadingsNotIncreasing,
                tr("The row holds %1 prices but the table has only %2 widths; the extra prices are never used.")
                    .arg(cellCount)
                    .arg(columns),
                r, -1, dropWhere);
        for (int c = 0; c < columns; ++c) {
            const auto where = [&] { return tr("drop %1, width %2").arg(dropText(r), widthText(c)); };
            // A short row's missing prices each get a BlankCell finding.
            if (c >= cellCount) {
                m_collect.add(
                    Kind::BlankCell, [] { return tr("The price is missing."); }, r, c, where);
                continue;
            }
            const auto &cell = cells.cells[size_t(c) + 1];
            double price = 0;
            if (cell.first == cell.second) {
                m_collect.add(
                    Kind::BlankCell, [] { return tr("The price is blank."); }, r, c, where);
            } else if (!parseNumber(cell.first, cell.second, &price)) {
                m_collect.add(
                    Kind::NonNumericCell,
                    [&] {
                        return tr("The price \"%1\" is not a number.").arg(decodeWith(file, cell.first, cell.second));
                    },
                    r, c, where);
            } else if (price <= 0) {
                m_collect.add(
                    Kind::ZeroPrice,
                    [&] {
                        return price == 0 ? tr("The price is 0.")
                                          : tr("The price is negative (%1).").arg(priceText(price));
                    },
                    r, c, where);
            } else {
                // Only prices above zero are stored, so blank, non-numeric and non-positive cells
                // stay NaN and take no part in the out-of-line pass.
                values[size_t(r) * size_t(columns) + size_t(c)] = price;
            }
        }
    }

    // Prices far out of line with the prices around them.
    double around[8];
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const double value = values[size_t(r) * size_t(columns) + size_t(c)];
            if (std::isnan(value))
                continue;
            // Collects the numeric prices of the 3 by 3 block around the cell: at most eight,
            // fewer at edges and next to NaN cells.
            int count = 0;
            for (int dr = -1; dr <= 1; ++dr) {
                for (int dc = -1; dc <= 1; ++dc) {
                    const int nr = r + dr;
                    const int nc = c + dc;
                    if ((dr == 0 && dc == 0) || nr < 0 || nc < 0 || nr >= rows || nc >= columns)
                        continue;
                    const double neighbour = values[size_t(nr) * size_t(columns) + size_t(nc)];
                    if (!std::isnan(neighbour))
                        around[count++] = neighbour;
                }
            }
            // With fewer than three neighbours the cell is passed.
            if (count < outOfLineMinimumNeighbours)
                continue;
            // The median lies between the smallest and the largest: within a factor of three of
            // both, the price is in line without finding the median.
            double smallest = around[0];
            double largest = around[0];
            for (int i = 1; i < count; ++i) {
                smallest = std::min(smallest, around[i]);
                largest = std::max(largest, around[i]);
            }
            // Example: 100 among 90, 95 and 110 passes at once, since 100 ≤ 270 and 300 ≥ 110.
            if (value <= outOfLineFactor * smallest && value * outOfLineFactor >= largest)
                continue;
            // At most eight values: sorted by insertion.
            for (int i = 1; i < count; ++i) {
                const double next = around[i];
                int j = i;
                for (; j > 0 && around[j - 1] > next; --j)
                    around[j] = around[j - 1];
                around[j] = next;
            }
            // Example: 1000 among 100, 110, 120 and 130 sorts to a median of (110 + 120) / 2 =
            // 115, and 1000 > 345 gives an OutOfLine finding.
            const double median
                = count % 2 == 1 ? around[count / 2] : (around[count / 2 - 1] + around[count / 2]) / 2.0;
            if (value > outOfLineFactor * median || value * outOfLineFactor < median)
                m_collect.add(
                    Kind::OutOfLine,
                    [&] {
                        return tr("The price is far out of line with the prices around it: %1 where about %2 would "
                                  "fit (prices as stored, before % adjustments and VAT).")
                            .arg(priceText(value), priceText(median));
                    },
                    r, c, [&] { return tr("drop %1, width %2").arg(dropText(r), widthText(c)); });
        }
    }

    for (double width : widths) {
        // !(width <= maxWidth) is true while maxWidth is still NaN, so the first numeric width
        // seeds the maximum; a grid without numeric widths keeps NaN.
        if (!std::isnan(width) && !(width <= result.maxWidth))
            result.maxWidth = width;
    }
    for (double drop : drops) {
        if (!std::isnan(drop) && !(drop <= result.maxDrop))
            result.maxDrop = drop;
    }
    return result;
}

// The first heading equal to name ignoring case and extra white space; -1 when none.
int columnOf(const QStringList &headings, const char *name)
{
    for (int i = 0; i < headings.size(); ++i) {
        if (headings.at(i).simplified().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Reads a range set and, when prices are checked, makes sure each non-blank row names a band with
// a price table and that its size limits lie within that band's grid. Every band matched goes into
// usedBands, even one unreadable or priced per square metre, so it is not reported as unused.
// Reading and the encoding check happen even when prices are excluded.
void Checker::checkRangeSet(const QString &product, const QString &rangeSet, const QHash<QString, BandGrid> &bands,
    bool pricesChecked, QSet<QString> *usedBands)
{
    const QString file = m_catalogue.rangeFile(product, rangeSet);
    m_collect.begin(Place::RangeSet, product, rangeSet, file);
    TextFile text;
    if (!readText(file, &text))
        return;
    // Unlike the price tables, the whole file is decoded and parsed by CsvFile.
    const CsvFile table = CsvFile::fromText(decodeWith(text, text.bytes));
    const QStringList &headings = table.headers();
    const int rangeColumn = columnOf(headings, "Range");
    const int colourColumn = columnOf(headings, "Colour");
    const int bandColumn = columnOf(headings, "Band");
    const struct
    {
        int column;
        bool width;
        bool minimum;
    } limits[] = {
        { columnOf(headings, "Max Width"), true, false },
        { columnOf(headings, "Min Width"), true, true },
        { columnOf(headings, "Max Drop"), false, false },
    };
    if (!pricesChecked)
        return;
    // A missing Band column is one finding for the table, and only when it has rows.
    if (bandColumn < 0) {
        if (table.rowCount() > 0)
            m_collect.add(Kind::MissingBand, tr("The range table has no Band column, so no range can be priced."), -1,
                -1, QString());
        return;
    }
    // Case-folded band names mapped to their spelling, to point out a price table differing only
    // in letter case.
    QHash<QString, QString> foldedBands;
    for (auto it = bands.cbegin(); it != bands.cend(); ++it)
        foldedBands.insert(it.key().toCaseFolded(), it.key());

    for (int r = 0; r < table.rowCount(); ++r) {
        const QStringList &row = table.rows().at(r);
        if (std::all_of(row.cbegin(), row.cend(), [](const QString &cell) { return cell.trimmed().isEmpty(); }))
            continue;
        // The name for messages: the range followed by its colour when there is one, e.g. "Classic
        // Red".
        QString rangeName = row.value(rangeColumn).simplified();
        if (colourColumn >= 0 && !row.value(colourColumn).trimmed().isEmpty())
            rangeName += QLatin1Char(' ') + row.value(colourColumn).simplified();
        const QString where = tr("row %1, %2").arg(r + 1).arg(headings.at(bandColumn));
        const QString band = row.value(bandColumn).trimmed();
        if (band.isEmpty()) {
            m_collect.add(Kind::MissingBand,
                tr("The range \"%1\" names no band, so the tablets cannot price it.").arg(rangeName), r, bandColumn,
                where);
            continue;
        }
        // Bands are matched by exact spelling; the folded map only adds a hint.
        const auto grid = bands.constFind(band);
        if (grid == bands.cend()) {
            const QString similar = foldedBands.value(band.toCaseFolded());
            m_collect.add(Kind::MissingBand,
                similar.isEmpty()
                    ? tr("The range \"%1\" names the band \"%2\", which has no price table in this product.")
                          .arg(rangeName, band)
                    : tr("The range \"%1\" names the band \"%2\", which has no price table in this product (the "
                         "price table \"%3\" differs in letter case).")
                          .arg(rangeName, band, similar),
                r, bandColumn, where);
            continue;
        }
        usedBands->insert(band);
        // Limits are compared only with a readable grid of widths and drops.
        if (grid->squareMetre || !grid->readable)
            continue;
        for (const auto &limit : limits) {
            if (limit.column < 0)
                continue;
            const QString cell = row.value(limit.column).trimmed();
            if (cell.isEmpty())
                continue;
            const QString limitWhere = tr("row %1, %2").arg(r + 1).arg(headings.at(limit.column));
            double value = 0;
            if (!parseNumber(cell, &value)) {
                m_collect.add(Kind::RangeOutsideGrid,
                    tr("The %1 \"%2\" of the range \"%3\" is not a number.")
                        .arg(headings.at(limit.column), cell, rangeName),
                    r, limit.column, limitWhere);
                continue;
            }
            // Each limit is compared with the largest width or drop: a Max Width of 3000 against
            // widths up to 2400 is reported, 2400 is not. Without a numeric maximum nothing is
            // compared.
            const double largest = limit.width ? grid->maxWidth : grid->maxDrop;
            if (std::isnan(largest) || value <= largest)
                continue;
            m_collect.add(Kind::RangeOutsideGrid,
                limit.width
                    ? tr("The %1 %2 of the range \"%3\" is beyond the widest width of the band \"%4\" (%5): sizes "
                         "in between cannot be priced.")
                          .arg(headings.at(limit.column), cell, rangeName, band, QString::number(largest))
                    : tr("The %1 %2 of the range \"%3\" is beyond the longest drop of the band \"%4\" (%5): sizes "
                         "in between cannot be priced.")
                          .arg(headings.at(limit.column), cell, rangeName, band, QString::number(largest)),
                r, limit.column, limitWhere);
        }
    }
}

// A column whose heading begins with "pricing " holds the pricing method, the column after it the
// table's name; the loop stops one short of the last column so that next column exists. Only rows
// whose method is "price table", in any case, are checked against the extras price tables the
// upload takes.
void Checker::checkExtrasGroup(const QString &product, const QString &group, const QStringList &priceTables)
{
    const QString file = m_catalogue.extrasGroupFile(product, group);
    m_collect.begin(Place::ExtrasGroup, product, group, file);
    TextFile text;
    if (!readText(file, &text))
        return;
    const CsvFile table = CsvFile::fromText(decodeWith(text, text.bytes));
    const QStringList &headings = table.headers();
    const int extraColumn = columnOf(headings, "Extra");
    QSet<QString> tables(priceTables.cbegin(), priceTables.cend());
    QHash<QString, QString> folded;
    for (const QString &name : priceTables)
        folded.insert(name.toCaseFolded(), name);
    for (int column = 0; column + 1 < headings.size(); ++column) {
        if (!headings.at(column).trimmed().startsWith(QLatin1String("pricing "), Qt::CaseInsensitive))
            continue;
        for (int r = 0; r < table.rowCount(); ++r) {
            const QStringList &row = table.rows().at(r);
            if (row.value(column).trimmed().compare(QLatin1String("price table"), Qt::CaseInsensitive) != 0)
                continue;
            const QString extra = row.value(extraColumn).simplified();
            const QString name = row.value(column + 1).trimmed();
            const QString where = tr("row %1, %2").arg(r + 1).arg(headings.at(column + 1));
            if (name.isEmpty()) {
                m_collect.add(Kind::MissingExtrasPriceTable,
                    tr("The extra \"%1\" is priced from a price table but names none.").arg(extra), r, column + 1,
                    where);
            } else if (!tables.contains(name)) {
                const QString similar = folded.value(name.toCaseFolded());
                m_collect.add(Kind::MissingExtrasPriceTable,
                    similar.isEmpty()
                        ? tr("The extra \"%1\" is priced from the extras price table \"%2\", which does not exist.")
                              .arg(extra, name)
                        : tr("The extra \"%1\" is priced from the extras price table \"%2\", which does not exist "
                             "(\"%3\" differs in letter case).")
                              .arg(extra, name, similar),
                    r, column + 1, where);
            }
        }
    }
}

// A stored percentage the pricing panel cannot show as it is computed.
QString percentProblem(const QString &text, const PricingLimits::Limit &limit)
{
    // Tests in order (a number, within the limit, decimals) and returns the first problem, or an
    // empty string.
    double value = 0;
    if (!parseNumber(text, &value))
        return CatalogueHealth::tr("\"%1\" is not a number; it counts as 0.").arg(text);
    if (!limit.contains(value))
        return CatalogueHealth::tr("%1 % is outside what the pricing panel can show (%2 % to %3 %).")
            .arg(text.trimmed(), QString::number(limit.minimum), QString::number(limit.maximum));
    const QString trimmed = text.trimmed();
    const int point = trimmed.indexOf(QLatin1Char('.'));
    // Decimals are counted only in plain notation, after trailing zeros are dropped: "2.500"
    // counts one, "1.125" three.
    if (point >= 0 && !trimmed.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        QString decimals = trimmed.mid(point + 1);
        while (decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
        if (decimals.size() > PricingLimits::decimals)
            return CatalogueHealth::tr("%1 % has more decimals than the pricing panel shows (%2), so the prices "
                                       "shown are not the prices computed.")
                .arg(trimmed)
                .arg(PricingLimits::decimals);
    }
    return QString();
}

// Accepts "true", "false", "1" and "0" in any case with surrounding white space.
QString flagProblem(const QString &text)
{
    static const QStringList known
        = { QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("1"), QStringLiteral("0") };
    if (known.contains(text.trimmed().toLower()))
        return QString();
    return CatalogueHealth::tr("\"%1\" is neither true nor false.").arg(text);
}

// Checks the pricing keys of a price or extras settings file against their limits. The file is
// read first for the encoding check, then the loaded QSettings gives the values; the key is the
// finding's location.
void Checker::checkPricingSettings(const QString &product, Place place, QSettings &settings)
{
    const QString file = settings.fileName();
    m_collect.begin(place, product, QString(), file);
    TextFile text;
    if (!readText(file, &text))
        return;
    if (settings.status() != QSettings::NoError) {
        m_collect.add(Kind::Unreadable, tr("The settings file could not be read as settings."));
        return;
    }
    const bool extras = place == Place::ExtrasSettings;
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys) {
        // "band_A/change" splits into the group "band_A" and the name "change"; a key without a
        // slash has an empty group.
        const int slash = key.lastIndexOf(QLatin1Char('/'));
        const QString group = slash < 0 ? QString() : key.left(slash);
        const QString name = key.mid(slash + 1);
        // Older per-section changes are converted at start-up; other groups are not pricing.
        if (group.contains(QLatin1Char('/')))
            continue;
        // "all_bands" counts in both files, "band_" groups only in price settings, "xg_" groups
        // and top-level keys only in extras settings.
        const bool allBands = group == QLatin1String("all_bands");
        const bool band = !extras && group.startsWith(QLatin1String("band_"));
        const bool extrasGroup = extras && (group.startsWith(QLatin1String("xg_")) || group.isEmpty());
        if (!allBands && !band && !extrasGroup)
            continue;
        const QString value = settings.value(key).toString();
        QString problem;
        if (name == QLatin1String("trade") || name == QLatin1String("applyVat")) {
            problem = flagProblem(value);
        } else if (name == QLatin1String("change")) {
            if (extras)
                problem = percentProblem(value, PricingLimits::extrasChange);
            else
                problem = percentProblem(value, band ? PricingLimits::bandChange : PricingLimits::allBandsChange);
        } else if (name == QLatin1String("discount") && (allBands || extrasGroup)) {
            problem = percentProblem(value, PricingLimits::discount);
        } else if (name == QLatin1String("markup") && (allBands || extrasGroup)) {
            problem = percentProblem(value, PricingLimits::markup);
        }
        if (problem.isEmpty())
            continue;
        // mid(5) and mid(3) strip "band_" and "xg_" so messages name the band or group.
        QString what;
        if (allBands)
            what = extras ? tr("The extras setting %1").arg(name) : tr("The setting %1 for all bands").arg(name);
        else if (band)
            what = tr("The setting %1 of the band \"%2\"").arg(name, group.mid(5));
        else if (group.isEmpty())
            what = tr("The extras setting %1").arg(name);
        else
            what = tr("The setting %1 of the extras group \"%2\"").arg(name, group.mid(3));
        m_collect.add(Kind::SettingOutOfRange, what + QStringLiteral(": ") + problem, -1, -1, key);
    }
}

// The file name is appended to cfgFolder directly, so the folder is expected to end with a
// separator. A missing file, settings that cannot be read, a blank value, a non-number and a rate
// below 0 or of 100 or more each give one finding: 20 passes, 100 does not.
void Checker::checkVatRate(const QString &cfgFolder)
{
    const QString file = cfgFolder + QStringLiteral("values.cfg");
    m_collect.begin(Place::MobileSettings, QString(), QString(), file);
    if (!QFileInfo::exists(file)) {
        m_collect.add(Kind::VatRate,
            tr("The mobile settings (values.cfg) are missing, so the VAT rate is unknown and counts as 0."), -1, -1,
            QStringLiteral("vr_d"));
        m_collect.end();
        return;
    }
    TextFile text;
    // readText has already added its finding.
    if (!readText(file, &text)) {
        m_collect.end();
        return;
    }
    const QSettings values(file, IniFiles::format());
    const QString rate = values.value(QStringLiteral("vr_d")).toString();
    double percent = 0;
    if (values.status() != QSettings::NoError)
        m_collect.add(Kind::VatRate, tr("The mobile settings could not be read, so the VAT rate is unknown."), -1, -1,
            QStringLiteral("vr_d"));
    else if (rate.trimmed().isEmpty())
        m_collect.add(Kind::VatRate, tr("The VAT rate (vr_d) is not set in the mobile settings; it counts as 0."), -1,
            -1, QStringLiteral("vr_d"));
    else if (!parseNumber(rate, &percent))
        m_collect.add(Kind::VatRate, tr("The VAT rate \"%1\" is not a number; it counts as 0.").arg(rate), -1, -1,
            QStringLiteral("vr_d"));
    else if (percent < 0 || percent >= 100)
        m_collect.add(Kind::VatRate, tr("The VAT rate %1 % is not a plausible rate.").arg(rate.trimmed()), -1, -1,
            QStringLiteral("vr_d"));
    m_collect.end();
}

} // namespace

CatalogueHealth::Report CatalogueHealth::check(const Catalogue &catalogue, const QString &cfgFolder)
{
    Report report;
    Checker checker(catalogue, &report);
    // The VAT rate is checked first, so its findings stand before the catalogue's.
    checker.checkVatRate(cfgFolder);
    checker.checkCatalogue();
    return report;
}

QString CatalogueHealth::outOfLineRule()
{
    // Built from the same constants as the check, so the text follows any change to them.
    return tr("A price is out of line when it is more than %1 times, or less than a third of, the median of the "
              "prices next to it (up to eight cells around it; at least %2 of them must hold a price).")
        .arg(int(outOfLineFactor))
        .arg(outOfLineMinimumNeighbours);
}

bool CatalogueHealth::isWindows1252(const char *data, qint64 size)
{
    // A file fails on the first listed byte; every other byte value passes, so almost any 8-bit
    // text counts.
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    for (qint64 i = 0; i < size; ++i) {
        switch (p[i]) {
        case 0x00:
        case 0x81:
        case 0x8D:
        case 0x8F:
        case 0x90:
        case 0x9D:
            return false;
        default:
            break;
        }
    }
    return true;
}

QString CatalogueHealth::nameProblem(const QString &name)
{
    // Returns the first problem in this order: a control character, a character Windows refuses, a
    // trailing blank or dot, a reserved device name; empty when none.
    static const QString reserved = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.category() == QChar::Other_Control)
            return tr("holds a control character, which Windows refuses in names.");
        if (reserved.contains(c))
            return tr("holds \"%1\", which Windows refuses in names.").arg(c);
    }
    if (name.endsWith(QLatin1Char(' ')) || name.endsWith(QLatin1Char('.')))
        return tr("ends with a blank or a dot, which Windows drops: the name changes on another computer.");
    // Matches the name with any extension and in any case: "nul.csv" and "Com1" match, "console"
    // does not.
    static const QRegularExpression device(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"), QRegularExpression::CaseInsensitiveOption);
    if (device.match(name).hasMatch())
        return tr("is a device name reserved by Windows.");
    return QString();
}
