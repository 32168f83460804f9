/*
 * Tests the catalogue health check. For each test, init writes a small catalogue with no problems
 * into a fresh workspace. The test then breaks it by overwriting, adding or removing files, runs
 * CatalogueHealth::check over the product folder and the cfg folder, and compares the kind, place,
 * product, table, row and column of each finding with what its data rows expect. Helpers turn
 * findings into readable lines, so an unexpected finding shows up in a failure message, and hash a
 * whole folder tree to prove the check writes nothing. Some tests call the encoding, name and
 * out-of-line helpers of CatalogueHealth directly.
 */
#include "testmain.h"

#include "app/textencodings.h"
#include "catalogueworkspace.h"
#include "storage/catalogue.h"
#include "storage/cataloguehealth.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QtTest>

#include <memory>

#include <unistd.h>

using Kind = HealthFinding::Kind;
using Place = HealthFinding::Place;

// Declaring both enums as metatypes lets them be columns of QTest data tables and be read back
// with QFETCH.
Q_DECLARE_METATYPE(HealthFinding::Kind)
Q_DECLARE_METATYPE(HealthFinding::Place)

namespace {
// A small catalogue without a single problem: two bands both used by ranges within their sizes,
// an extra priced from an extras price table that exists, settings the panel can show.
void writeHealthyCatalogue(const CatalogueWorkspace &ws)
{
    // values.cfg lives in the cfg folder, not the product folder, so it is written by full path.
    // The vatRate rows show that a numeric vr_d gives no VatRate finding.
    ws.writeFile(ws.cfgFolder() + "values.cfg"_s, "[General]\nvr_d=20\n");
    // Band A has width headings 1000 to 2000 across and drops 1000 to 2000 down. Sahara's maximum
    // width and drop of 2000 sit exactly on its last headings, while the 2400 row below is
    // flagged.
    ws.write("Roller/Prices/Band A.csv"_s,
        ",1000,1500,2000\n1000,40.00,50.00,60.00\n1500,50.00,62.00,75.00\n"
        "2000,60.00,75.00,90.00\n");
    // Band B's largest width heading is 2000, so Nordic's 1800 fits, and Nordic's blank Max Drop
    // is not compared at all.
    ws.write("Roller/Prices/Band B.csv"_s, ",1000,2000\n1000,45.00,66.00\n2000,66.00,99.00\n");
    // The space in "Band A" is written as %20 in the section name, which is how these settings
    // name a band.
    ws.write("Roller/Prices/setting.ini"_s,
        "[all_bands]\ntrade=true\ndiscount=10.00\nmarkup=50.00\n"
        "applyVat=false\n[band_Band%20A]\nchange=5.50\n");
    // The quoted colour "Blue, Navy" holds a comma, so a comma inside quotes must not split the
    // row or shift its Band column.
    ws.write("Roller/Ranges/Fabrics.csv"_s,
        "Range,Colour,Band,Max Width,Min Width,Max Drop\n"
        "Sahara,Sand,Band A,2000,300,2000\nNordic,\"Blue, Navy\",Band B,1800,,\n");
    // Motor is priced from the extras price table named in its Cost column, which Motors.csv below
    // provides. Naming a table that does not exist gives MissingExtrasPriceTable.
    ws.write("Roller/Extras/Brackets.csv"_s,
        "Extra,Pricing a,Cost a,Pricing b,Cost b\n"
        "Wall bracket,Fixed,4.50,,\nMotor,Price Table,Motors,Percentage,5\n");
    // _info.csv is the group index. Removing it leaves no extras file for the upload, and then the
    // extras price tables go unchecked.
    ws.write("Roller/Extras/_info.csv"_s, "group,required,multiple,notes\nBrackets,y,,Pick one\n");
    ws.write("Roller/Extras/Prices/Motors.csv"_s, ",1000,2000\n1000,120.00,140.00\n2000,130.00,150.00\n");
    ws.write("Roller/Extras/Prices/setting.ini"_s, "[xg_Brackets]\ntrade=false\nchange=-5\n");
    // Shutters is priced by area, and its range names the band "Area", which matches this price
    // file's name.
    ws.write("Shutters/Prices/Area.csv"_s, ",Price/Sq metre,Min Price\nPrice,180,90\n");
    ws.write("Shutters/Prices/setting.ini"_s, "[General]\nsqm=true\n");
    ws.write("Shutters/Ranges/Wood.csv"_s, "Range,Colour,Band,Max Width,Min Width,Max Drop\nOak,Natural,Area,,,\n");
}

// Builds one line per finding: kind as a number, product/table, row, column, then text. Comparing
// these lines with an empty list prints every unexpected finding in full.
QStringList describe(const QList<HealthFinding> &findings)
{
    QStringList lines;
    for (const HealthFinding &f : findings)
        lines.append(QStringLiteral("%1 %2/%3 (%4,%5) %6")
                         .arg(int(f.kind))
                         .arg(f.product, f.table)
                         .arg(f.row)
                         .arg(f.column)
                         .arg(f.text));
    return lines;
}

// Hashes every entry under the folder, hidden ones included: its path, its modification time in
// milliseconds and, for files, its bytes. Any create, delete, rewrite or touch changes the result.
QByteArray treeDigest(const QString &folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    // QDirIterator gives no fixed order, so the paths are sorted to make two digests of an
    // unchanged tree equal.
    paths.sort();
    for (const QString &path : paths) {
        const QFileInfo info(path);
        hash.addData(path.toUtf8());
        hash.addData(QByteArray::number(info.lastModified().toMSecsSinceEpoch()));
        QFile file(path);
        // Folders, and files that cannot be opened, add only their path and time.
        if (info.isFile() && file.open(QIODevice::ReadOnly))
            hash.addData(file.readAll());
    }
    return hash.result();
}
} // namespace

class TestCatalogueHealth : public QObject
{
    Q_OBJECT

private:
    // Each test gets its own workspace, made in init and released in cleanup, so no file written
    // by one test is seen by the next.
    std::unique_ptr<CatalogueWorkspace> m_ws;

    // Builds a new Catalogue on every call, so it reads whatever the test has just written.
    CatalogueHealth::Report check() const
    {
        return CatalogueHealth::check(Catalogue(m_ws->productFolder()), m_ws->cfgFolder());
    }
    // Runs a full check and keeps one kind. This lets a test ignore other findings its change may
    // cause as a side effect.
    QList<HealthFinding> findingsOf(Kind kind) const
    {
        QList<HealthFinding> found;
        for (const HealthFinding &f : check().findings) {
            if (f.kind == kind)
                found.append(f);
        }
        return found;
    }

private slots:
    void init();
    void cleanup();

    void healthyCatalogueHasNoFindings();
    void exampleCatalogueIsHealthy();
    void oneOfEachFinding_data();
    void oneOfEachFinding();
    void outOfLineRule_data();
    void outOfLineRule();
    void excludedPartsAreNotChecked();
    void checksWhatTheUploadTakes_data();
    void checksWhatTheUploadTakes();
    void settingsThePanelCannotShow_data();
    void settingsThePanelCannotShow();
    void vatRate_data();
    void vatRate();
    void encodings_data();
    void encodings();
    void names_data();
    void names();
    void unreadableAndMissing();
    void largeGridIsCountedNotFlooded();
    void neverChangesAFile();
};

void TestCatalogueHealth::init()
{
    m_ws = std::make_unique<CatalogueWorkspace>();
    // On failure QVERIFY returns from init before the catalogue is written, and the test fails.
    QVERIFY(m_ws->isValid());
    writeHealthyCatalogue(*m_ws);
}

void TestCatalogueHealth::cleanup()
{
    m_ws.reset();
}

void TestCatalogueHealth::healthyCatalogueHasNoFindings()
{
    const CatalogueHealth::Report report = check();
    QCOMPARE(describe(report.findings), QStringList());
    // The two products are Roller and Shutters. writeHealthyCatalogue writes twelve files counting
    // values.cfg, so at least that many must be read.
    QCOMPARE(report.productsChecked, 2);
    QVERIFY(report.filesRead >= 12);
}

// The example catalogue a new user is offered is one the check finds nothing wrong with.
void TestCatalogueHealth::exampleCatalogueIsHealthy()
{
    // ULVO_SOURCE_DIR points at the source tree, so this reads the shipped example catalogue and
    // cfg in place.
    const QString data = QStringLiteral(ULVO_SOURCE_DIR "/data/");
    const CatalogueHealth::Report report
        = CatalogueHealth::check(Catalogue(data + "ExampleCatalogue/Products/"_s), data + "UlvoData/Cfg/"_s);
    QVERIFY2(report.findings.isEmpty(), qPrintable(describe(report.findings).join(u'\n')));
    QCOMPARE(report.productsChecked, 4);
}

// Each row breaks the healthy catalogue in one place; exactly that finding appears, pointing at
// the table, row and column where the window shows the problem.
void TestCatalogueHealth::oneOfEachFinding_data()
{
    // Row and column count from zero over the grid's body or the table's data rows, headings
    // excluded. A -1 means the finding is not tied to that axis. For example, a repeated width
    // heading is (-1, 1), and a bad drop heading is (1, -1).
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Place>("place");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");

    // This is the healthy range set without the quoted colour. Rows append a third range, which
    // becomes row 2, with its Band in column 2.
    const QByteArray ranges = "Range,Colour,Band,Max Width,Min Width,Max Drop\nSahara,Sand,Band A,2000,300,2000\n"
                              "Nordic,Blue,Band B,1800,,\n";
    QTest::newRow("range names a missing band")
        << "Roller/Ranges/Fabrics.csv"_s << QByteArray(ranges + "Arctic,White,Band C,,,\n") << Kind::MissingBand
        << Place::RangeSet << "Fabrics"_s << 2 << 2;
    QTest::newRow("range without band") << "Roller/Ranges/Fabrics.csv"_s << QByteArray(ranges + "Arctic,White,,,,\n")
                                        << Kind::MissingBand << Place::RangeSet << "Fabrics"_s << 2 << 2;
    QTest::newRow("band no range points at") << "Roller/Prices/Band C.csv"_s << QByteArray(",1000\n1000,10\n")
                                             << Kind::UnusedBand << Place::Band << "Band C"_s << -1 << -1;
    // "price table" in lower case still counts as price-table pricing. Blinds sits in Cost b,
    // column 4, of Motor, row 1.
    QTest::newRow("extras price table missing")
        << "Roller/Extras/Brackets.csv"_s
        << QByteArray("Extra,Pricing a,Cost a,Pricing b,Cost b\nWall bracket,Fixed,4.50,,\n"
                      "Motor,Fixed,10,price table,Blinds\n")
        << Kind::MissingExtrasPriceTable << Place::ExtrasGroup << "Brackets"_s << 1 << 4;
    // An empty file gives a finding for the whole band, with neither row nor column.
    QTest::newRow("empty grid") << "Roller/Prices/Band B.csv"_s << QByteArray() << Kind::EmptyGrid << Place::Band
                                << "Band B"_s << -1 << -1;
    QTest::newRow("blank cell") << "Roller/Prices/Band B.csv"_s << QByteArray(",1000,2000\n1000,45,\n2000,66,99\n")
                                << Kind::BlankCell << Place::Band << "Band B"_s << 0 << 1;
    // The second drop row has only one price, so the missing second cell is reported as blank at
    // (1, 1).
    QTest::newRow("short row") << "Roller/Prices/Band B.csv"_s << QByteArray(",1000,2000\n1000,45,66\n2000,66\n")
                               << Kind::BlankCell << Place::Band << "Band B"_s << 1 << 1;
    // The second price holds the letter O where a zero belongs.
    QTest::newRow("non-numeric cell") << "Roller/Extras/Prices/Motors.csv"_s
                                      << QByteArray(",1000,2000\n1000,120,14O\n2000,130,150\n") << Kind::NonNumericCell
                                      << Place::ExtrasPriceTable << "Motors"_s << 0 << 1;
    QTest::newRow("zero price") << "Roller/Prices/Band B.csv"_s << QByteArray(",1000,2000\n1000,45,66\n2000,0.00,99\n")
                                << Kind::ZeroPrice << Place::Band << "Band B"_s << 1 << 0;
    QTest::newRow("widths not increasing")
        << "Roller/Prices/Band B.csv"_s << QByteArray(",2000,2000\n1000,45,66\n2000,66,99\n")
        << Kind::HeadingsNotIncreasing << Place::Band << "Band B"_s << -1 << 1;
    // A drop heading that is not a number is reported as drops not increasing, at its row with
    // column -1.
    QTest::newRow("drop not a number") << "Roller/Prices/Band B.csv"_s
                                       << QByteArray(",1000,2000\n1000,45,66\nabc,66,99\n")
                                       << Kind::HeadingsNotIncreasing << Place::Band << "Band B"_s << 1 << -1;
    QTest::newRow("drops decreasing") << "Roller/Prices/Band B.csv"_s
                                      << QByteArray(",1000,2000\n2000,45,66\n1000,66,99\n")
                                      << Kind::HeadingsNotIncreasing << Place::Band << "Band B"_s << 1 << -1;
    // 620 sits among neighbours of 50, 62 and 75, so only that cell, (1, 1), is out of line.
    QTest::newRow("price out of line") << "Roller/Prices/Band A.csv"_s
                                       << QByteArray(",1000,1500,2000\n1000,40,50,60\n1500,50,620,75\n2000,60,75,90\n")
                                       << Kind::OutOfLine << Place::Band << "Band A"_s << 1 << 1;
    // Width 2400 is above Band A's last width heading of 2000, so column 3, Max Width, is flagged.
    // The next row flags Max Drop, column 5, for 2500 against Band B's 2000.
    QTest::newRow("range wider than its band")
        << "Roller/Ranges/Fabrics.csv"_s
        << QByteArray("Range,Colour,Band,Max Width,Min Width,Max Drop\nSahara,Sand,Band A,2400,300,2000\n"
                      "Nordic,Blue,Band B,1800,,\n")
        << Kind::RangeOutsideGrid << Place::RangeSet << "Fabrics"_s << 0 << 3;
    QTest::newRow("range longer than its band")
        << "Roller/Ranges/Fabrics.csv"_s
        << QByteArray("Range,Colour,Band,Max Width,Min Width,Max Drop\nSahara,Sand,Band A,2000,300,2000\n"
                      "Nordic,Blue,Band B,1800,,2500\n")
        << Kind::RangeOutsideGrid << Place::RangeSet << "Fabrics"_s << 1 << 5;
    // Settings findings carry no table and no row or column. Their place says which settings panel
    // shows them.
    QTest::newRow("discount above 100") << "Roller/Prices/setting.ini"_s
                                        << QByteArray("[all_bands]\ntrade=true\ndiscount=150\n")
                                        << Kind::SettingOutOfRange << Place::PriceSettings << QString() << -1 << -1;
    QTest::newRow("negative mark-up of an extras group")
        << "Roller/Extras/Prices/setting.ini"_s << QByteArray("[xg_Brackets]\ntrade=true\nmarkup=-50\n")
        << Kind::SettingOutOfRange << Place::ExtrasSettings << QString() << -1 << -1;
    // One byte inside "Sand" makes the file fail both the UTF-8 and the Windows-1252 test, and the
    // finding covers the whole file.
    QTest::newRow("neither UTF-8 nor Windows-1252")
        << "Roller/Ranges/Fabrics.csv"_s
        << QByteArray("Range,Colour,Band,Max Width,Min Width,Max Drop\nSahara,Sa\x81nd,Band A,,,\n"
                      "Nordic,Blue,Band B,,,\n")
        << Kind::Encoding << Place::RangeSet << "Fabrics"_s << -1 << -1;
    // A name Windows refuses is reported against the product, with no table.
    QTest::newRow("name Windows refuses") << "Roller/Extras/Prices/Cords?.csv"_s << QByteArray(",1000\n1000,1\n")
                                          << Kind::NonPortableName << Place::Product << QString() << -1 << -1;
    // A product with ranges but no price tables gets a finding of its own.
    QTest::newRow("product without price tables") << "Venetian/Ranges/Slats.csv"_s << QByteArray("Range,Colour,Band\n")
                                                  << Kind::NoPriceTables << Place::Product << QString() << -1 << -1;
}

void TestCatalogueHealth::oneOfEachFinding()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, content);
    QFETCH(Kind, kind);
    QFETCH(Place, place);
    QFETCH(QString, table);
    QFETCH(int, row);
    QFETCH(int, column);

    // Only the named file changes and the rest stays healthy, so exactly one finding must appear.
    m_ws->write(path, content);
    const QList<HealthFinding> findings = check().findings;
    QCOMPARE(findings.size(), 1);
    const HealthFinding &f = findings.first();
    QVERIFY2(f.kind == kind, qPrintable(describe(findings).join(u'\n')));
    QVERIFY(f.place == place);
    // The product is the first path segment, e.g. "Roller" for "Roller/Prices/Band B.csv".
    QCOMPARE(f.product, path.section(u'/', 0, 0));
    QCOMPARE(f.table, table);
    QCOMPARE(f.row, row);
    QCOMPARE(f.column, column);
    QVERIFY(!f.text.isEmpty());
}

// Prices rising steeply with width and drop are in line; a slipped digit is not.
void TestCatalogueHealth::outOfLineRule_data()
{
    QTest::addColumn<QByteArray>("grid");
    // The flagged cells are listed flat: row then column for each, in the order the check reports
    // them.
    QTest::addColumn<QList<int>>("flagged"); // row, column pairs

    // Each price doubles with each doubling of width or drop. Such steep rises are in line, so
    // nothing is flagged.
    QTest::newRow("area pricing from small sizes") << QByteArray(
        ",300,600,1200,2400\n300,9,18,36,72\n600,18,36,72,144\n1200,36,72,144,288\n"
        "2400,72,144,288,576\n") << QList<int>();
    // 300 stands among neighbours of 25 and 35.
    QTest::newRow("ten times too high") << QByteArray(",500,1000,1500\n500,20,25,30\n1000,25,300,35\n1500,30,35,40\n")
                                        << QList<int> { 1, 1 };
    QTest::newRow("a tenth in a corner") << QByteArray(",500,1000,1500\n500,2,25,30\n1000,25,30,35\n1500,30,35,40\n")
                                         << QList<int> { 0, 0 };
    // When a whole row is ten times too high, all three of its cells are flagged, but the normal
    // rows above and below are not.
    QTest::newRow("a row ten times too high") << QByteArray(
        ",500,1000,1500\n500,20,25,30\n1000,25,30,35\n1500,300,350,400\n2000,35,40,45\n"
        "2500,40,45,50\n") << QList<int> { 2, 0, 2, 1, 2, 2 };
    // With a single drop row, 250 has too few neighbours to judge, so nothing is flagged.
    QTest::newRow("one row too few neighbours") << QByteArray(",500,1000,1500\n500,20,250,30\n") << QList<int>();
}

void TestCatalogueHealth::outOfLineRule()
{
    QFETCH(QByteArray, grid);
    QFETCH(QList<int>, flagged);
    m_ws->write("Roller/Prices/Band A.csv"_s, grid);
    QList<int> found;
    for (const HealthFinding &f : findingsOf(Kind::OutOfLine))
        found << f.row << f.column;
    QCOMPARE(found, flagged);
    QVERIFY(CatalogueHealth::outOfLineRule().contains(u'3'));
}

void TestCatalogueHealth::excludedPartsAreNotChecked()
{
    // The Broken product is excluded by its own settings. Its bad cell gives no finding, and it is
    // counted in productsSkipped instead.
    m_ws->write("Broken/Prices/Band.csv"_s, ",1000\n1000,abc\n");
    m_ws->write("Broken/Prices/setting.ini"_s, "[General]\nexcludeProduct=true\n");
    // Old range set and Old extras file each name something missing, and exc_Old in the matching
    // settings file leaves both out. Note that this also replaces the healthy Roller price
    // settings.
    m_ws->write("Roller/Ranges/Old.csv"_s, "Range,Colour,Band\nGone,Grey,Band Z\n");
    m_ws->write("Roller/Extras/Old.csv"_s, "Extra,Pricing a,Cost a\nX,Price Table,Nowhere\n");
    m_ws->write("Roller/Prices/setting.ini"_s, "[General]\nexc_Old=true\n");
    m_ws->write("Roller/Extras/Prices/setting.ini"_s, "[General]\nexc_Old=true\n");
    CatalogueHealth::Report report = check();
    QCOMPARE(describe(report.findings), QStringList());
    QCOMPARE(report.productsSkipped, 1);

    // Prices left out of uploads: bands are neither read nor matched with ranges.
    m_ws->write("Roller/Prices/setting.ini"_s, "[General]\nexcludePriceBands=true\n");
    // Once bands are excluded, neither a bad band cell nor a range naming a band that does not
    // exist gives a finding.
    m_ws->write("Roller/Prices/Band A.csv"_s, ",1000\n1000,abc\n");
    m_ws->write("Roller/Ranges/Fabrics.csv"_s, "Range,Colour,Band\nArctic,White,Band C\n");
    report = check();
    QCOMPARE(describe(report.findings), QStringList());
}

// The check looks at the files an upload takes, no more and no fewer: each row writes files
// into the healthy catalogue (or removes them, "-") and says how many findings they give.
void TestCatalogueHealth::checksWhatTheUploadTakes_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QByteArrayList>("contents");
    QTest::addColumn<int>("findings");
    // brokenGrid holds one non-numeric cell. groupsExcluded leaves out Brackets but gives it a
    // change of 999, above the 500 the settings rows accept.
    const QByteArray brokenGrid = ",1000\n1000,abc\n";
    const QByteArray groupsExcluded = "[General]\nexc_Brackets=true\n[xg_Brackets]\nchange=999\n";
    // These are the bytes the encodings rows mark as neither UTF-8 nor Windows-1252.
    const QByteArray notText = "a\x8D"
                               "b";

    // The extras price tables go up only with an extras file of their product.
    QTest::newRow("extras price tables, every extras file left out") << QStringList {
        "Roller/Extras/_info.csv"_s, "Roller/Extras/Prices/setting.ini"_s, "Roller/Extras/Prices/Motors.csv"_s
    } << QByteArrayList { "-", groupsExcluded, brokenGrid } << 0;
    QTest::newRow("extras price tables, group index taken")
        << QStringList { "Roller/Extras/Prices/setting.ini"_s, "Roller/Extras/Prices/Motors.csv"_s }
        << QByteArrayList { groupsExcluded, brokenGrid } << 2;
    // A file in a folder below the extras price tables is taken by the upload, so its bytes give a
    // finding.
    QTest::newRow("file below the extras price tables")
        << QStringList { "Roller/Extras/Prices/Motors/notes.txt"_s } << QByteArrayList { notText } << 1;
    // Names and encodings of what stays behind do not matter to the tablets.
    QTest::newRow("name of a range set left out")
        << QStringList { "Roller/Ranges/con.csv"_s, "Roller/Prices/setting.ini"_s }
        << QByteArrayList { "Range,Colour,Band\nX,Y,Band Z\n",
               "[General]\nexc_con=true\n[all_bands]\ntrade=true\ndiscount=10.00\nmarkup=50.00\n" }
        << 0;
    QTest::newRow("name of a product left out")
        << QStringList { "con/Prices/setting.ini"_s } << QByteArrayList { "[General]\nexcludeProduct=true\n" } << 0;
    // A hidden file is not taken, so its bytes give no finding.
    QTest::newRow("hidden file") << QStringList { "Roller/Ranges/.Fabrics.csv"_s } << QByteArrayList { notText } << 0;
}

void TestCatalogueHealth::checksWhatTheUploadTakes()
{
    QFETCH(QStringList, paths);
    QFETCH(QByteArrayList, contents);
    QFETCH(int, findings);
    // A content of "-" removes the file instead of writing it. The removal must succeed, so a
    // mistyped path fails the row.
    for (int i = 0; i < paths.size(); ++i) {
        if (contents.at(i) == "-")
            QVERIFY(QFile::remove(m_ws->productFolder() + paths.at(i)));
        else
            m_ws->write(paths.at(i), contents.at(i));
    }
    const QList<HealthFinding> found = check().findings;
    QVERIFY2(found.size() == findings, qPrintable(describe(found).join(u'\n')));
}

void TestCatalogueHealth::settingsThePanelCannotShow_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("extras");
    QTest::addColumn<bool>("flagged");

    // Together these rows pin the limits. A discount may go up to 100 with at most two decimals,
    // and trailing zeros are allowed. A change of -200 passes for all bands, but -150 fails for
    // one band. Extras changes pass up to 500. Text mark-ups, a "no" trade value and a discount at
    // the extras top level are flagged.
    QTest::newRow("discount 100") << QByteArray("[all_bands]\ndiscount=100\n") << false << false;
    QTest::newRow("discount 100.01") << QByteArray("[all_bands]\ndiscount=100.01\n") << false << true;
    QTest::newRow("three decimals") << QByteArray("[all_bands]\ndiscount=12.345\n") << false << true;
    QTest::newRow("trailing zeros") << QByteArray("[all_bands]\ndiscount=12.500\n") << false << false;
    QTest::newRow("all bands -200") << QByteArray("[all_bands]\nchange=-200\n") << false << false;
    QTest::newRow("band -150") << QByteArray("[band_Band%20A]\nchange=-150\n") << false << true;
    QTest::newRow("mark-up not a number") << QByteArray("[all_bands]\nmarkup=lots\n") << false << true;
    QTest::newRow("trade no") << QByteArray("[all_bands]\ntrade=no\n") << false << true;
    QTest::newRow("extras change 500") << QByteArray("[all_bands]\nchange=500\n") << true << false;
    QTest::newRow("extras change 501") << QByteArray("[xg_Brackets]\nchange=501\n") << true << true;
    QTest::newRow("extras top level") << QByteArray("[General]\ndiscount=101\n") << true << true;
}

void TestCatalogueHealth::settingsThePanelCannotShow()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, extras);
    QFETCH(bool, flagged);
    m_ws->write(extras ? "Roller/Extras/Prices/setting.ini"_s : "Roller/Prices/setting.ini"_s, ini);
    QCOMPARE(findingsOf(Kind::SettingOutOfRange).size(), flagged ? 1 : 0);
}

void TestCatalogueHealth::vatRate_data()
{
    // 0 and 17.5 are accepted. A missing key, an empty value, text or no file each give one
    // finding, placed in the mobile settings.
    QTest::addColumn<QByteArray>("values"); // empty: no values.cfg
    QTest::addColumn<bool>("flagged");
    QTest::newRow("17.5") << QByteArray("[General]\nvr_d=17.5\n") << false;
    QTest::newRow("0") << QByteArray("[General]\nvr_d=0\n") << false;
    QTest::newRow("missing key") << QByteArray("[General]\nvr_b=Yes\n") << true;
    QTest::newRow("empty") << QByteArray("[General]\nvr_d=\n") << true;
    QTest::newRow("text") << QByteArray("[General]\nvr_d=twenty\n") << true;
    QTest::newRow("no file") << QByteArray() << true;
}

void TestCatalogueHealth::vatRate()
{
    QFETCH(QByteArray, values);
    QFETCH(bool, flagged);
    // An empty row means no values.cfg at all, so the healthy one is removed.
    if (values.isEmpty())
        QFile::remove(m_ws->cfgFolder() + "values.cfg"_s);
    else
        m_ws->writeFile(m_ws->cfgFolder() + "values.cfg"_s, values);
    const QList<HealthFinding> found = findingsOf(Kind::VatRate);
    QCOMPARE(found.size(), flagged ? 1 : 0);
    if (flagged)
        QVERIFY(found.first().place == Place::MobileSettings);
}

void TestCatalogueHealth::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<bool>("windows1252");
    // Only "undefined in 1252" fails both tests. The nul row passes UTF-8 but not the Windows-1252
    // test, and the malformed UTF-8 rows still pass as Windows-1252.
    QTest::newRow("ascii") << QByteArray("Range,Band\n") << true << true;
    QTest::newRow("utf-8 pound") << QByteArray("\xC2\xA3"
                                               "5")
                                 << true << true;
    QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF"
                                                   "caf\xC3\xA9")
                                     << true << true;
    QTest::newRow("1252 cafe") << QByteArray("caf\xE9") << false << true;
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << false << true;
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false << true;
    QTest::newRow("cut short") << QByteArray("abc\xE2\x82") << false << true;
    QTest::newRow("undefined in 1252") << QByteArray("a\x8D"
                                                     "b")
                                       << false << false;
    QTest::newRow("nul") << QByteArray("a\0b", 3) << true << false;
}

void TestCatalogueHealth::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QFETCH(bool, windows1252);
    QCOMPARE(TextEncodings::isValidUtf8(bytes), utf8);
    QCOMPARE(CatalogueHealth::isWindows1252(bytes.constData(), bytes.size()), windows1252);
}

void TestCatalogueHealth::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("portable");
    // nameProblem returns an empty string for a portable name and a description otherwise. A
    // device name is refused even with an extension.
    QTest::newRow("plain") << "Band A.csv"_s << true;
    QTest::newRow("catalogue's own") << "_info.csv"_s << true;
    QTest::newRow("accents") << "Café Crème"_s << true;
    QTest::newRow("colon") << "Band: A.csv"_s << false;
    QTest::newRow("question mark") << "Why?"_s << false;
    QTest::newRow("trailing blank") << "Roller "_s << false;
    QTest::newRow("trailing dot") << "Roller."_s << false;
    QTest::newRow("device") << "con.csv"_s << false;
    QTest::newRow("tab") << "a\tb"_s << false;
}

void TestCatalogueHealth::names()
{
    QFETCH(QString, name);
    QFETCH(bool, portable);
    QCOMPARE(CatalogueHealth::nameProblem(name).isEmpty(), portable);
}

void TestCatalogueHealth::unreadableAndMissing()
{
    // Names differing only in letter case cannot both live on Windows.
    m_ws->write("Roller/Ranges/fabrics.csv"_s, "Range,Colour,Band\nSahara,Sand,Band A\n");
    QList<HealthFinding> names = findingsOf(Kind::NonPortableName);
    QCOMPARE(names.size(), 1);
    QVERIFY(names.first().text.contains("letter case"_s));
    QFile::remove(m_ws->productFolder() + "Roller/Ranges/fabrics.csv"_s);

    // Root can read a file whatever its permissions, so the unreadable case is tried only for
    // other users.
    if (::geteuid() != 0) {
        const QString band = m_ws->productFolder() + "Roller/Prices/Band B.csv"_s;
        // Write-only removes read permission. It is restored straight after the check so later
        // steps and cleanup can still use the file.
        QFile::setPermissions(band, QFileDevice::WriteOwner);
        const QList<HealthFinding> findings = check().findings;
        QFile::setPermissions(band, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(findings.size(), 1);
        QVERIFY(findings.first().kind == Kind::Unreadable);
        QCOMPARE(findings.first().table, "Band B"_s);
    }

    // Without the product folder, the check reports one Unreadable finding for the whole catalogue
    // rather than one per product.
    QDir(m_ws->productFolder()).removeRecursively();
    const CatalogueHealth::Report report = check();
    QCOMPARE(report.findings.size(), 1);
    QVERIFY(report.findings.first().kind == Kind::Unreadable);
    QVERIFY(report.findings.first().place == Place::Catalogue);
}

// A grid of a million cells with every cell broken: the list stays short and says how many more.
void TestCatalogueHealth::largeGridIsCountedNotFlooded()
{
    // The width headings run 10 to 10000 and the drop headings 10 to 10000, so they are
    // increasing. Every cell is "x", which gives 1,000,000 non-numeric cells and no other grid
    // problem.
    QByteArray grid = ",";
    for (int c = 1; c <= 1000; ++c)
        grid += QByteArray::number(c * 10) + (c < 1000 ? "," : "\n");
    QByteArray row;
    for (int c = 0; c < 1000; ++c)
        row += ",x";
    for (int r = 1; r <= 1000; ++r)
        grid += QByteArray::number(r * 10) + row + '\n';
    m_ws->write("Roller/Prices/Band A.csv"_s, grid);
    const QList<HealthFinding> findings = check().findings;
    int nonNumeric = 0;
    QString more;
    for (const HealthFinding &f : findings) {
        if (f.kind == Kind::NonNumericCell)
            ++nonNumeric;
        if (f.kind == Kind::MoreFindings)
            more = f.text;
    }
    // Findings of one kind stop at maxFindingsPerKind. A MoreFindings text carries the rest as a
    // count: with a limit of 50 it would contain 999950.
    QCOMPARE(nonNumeric, CatalogueHealth::maxFindingsPerKind);
    QVERIFY2(more.contains(QString::number(1000000 - CatalogueHealth::maxFindingsPerKind)), qPrintable(more));
}

void TestCatalogueHealth::neverChangesAFile()
{
    // This writes bad settings, a band section for a band that does not exist, and a grid with a
    // repeated heading, a blank cell and a non-numeric cell. The check has plenty to report, and
    // it must still write nothing.
    m_ws->write("Roller/Prices/setting.ini"_s, "[all_bands]\ndiscount=150\ntrade=no\n[band_Gone]\nchange=1\n");
    m_ws->write("Roller/Prices/Band A.csv"_s, ",1000,1000\n1000,,x\n");
    // The digest is taken after these writes, so only the check itself could change it. Because
    // modification times are hashed too, even rewriting identical bytes would show.
    const QByteArray before = treeDigest(m_ws->accountFolder());
    QVERIFY(!check().findings.isEmpty());
    QCOMPARE(treeDigest(m_ws->accountFolder()), before);
}

ULVO_TEST_MAIN(TestCatalogueHealth)
#include "tst_cataloguehealth.moc"
