// What the uploads take into their archives, how a downloaded settings archive replaces the Cfg
// folder, and the rules of the cloud change check; all without a window or a server.

#include "app/inifiles.h"
#include "archivefixture.h"
#include "catalogueworkspace.h"
#include "privatefiles.h"
#include "testdata.h"
#include "testmain.h"

#include "app/utils.h"
#include "cloud/publishing.h"

#include <QDirIterator>
#include <QSettings>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

// Checks, with no window and no server, what packCatalogue and packSettings put into their zip
// archives, how replaceSettings applies or refuses a settings archive, and the pure rules
// cloudIsNewer, nextCheckInterval and changeNotice. Archives are read back through QuaZip by
// entryNames and entryData, folders are snapshotted by filesBelow, and exclusion keys are written
// with setIni in the app's own ini format. Replacement tests build an archive with ArchiveFixture,
// call replaceSettings, then compare the status, the replaced and notReplaced lists and a
// before/after snapshot of the Cfg folder. CraftedEntry is registered as a metatype so that data
// rows can carry vectors of it through QFETCH.
Q_DECLARE_METATYPE(ArchiveFixture::CraftedEntry)

namespace {
// Returns the names in the order the archive stores them, so a comparison also fixes that order. A
// file that is not a readable zip gives a single marker name, which no expected list contains, and
// the failing value shows up in the test output.
QStringList entryNames(const QString &archive)
{
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip))
        return { QStringLiteral("<not a zip>") };
    return zip.getFileNameList();
}

// A missing archive, a missing entry or an entry that cannot be opened all give an empty array.
// That differs from any non-empty expected content, so each of these cases fails the comparison.
QByteArray entryData(const QString &archive, const QString &name)
{
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name))
        return QByteArray();
    QuaZipFile file(&zip);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QSettings writes its values back when it is destroyed, so the ini file is complete once this
// returns. A key written to a file that does not exist yet creates the file.
void setIni(const QString &path, const QString &key, const QVariant &value)
{
    QSettings ini(path, IniFiles::format());
    ini.setValue(key, value);
}

// Every file below a folder (relative path -> content).
QMap<QString, QByteArray> filesBelow(const QString &root)
{
    QMap<QString, QByteArray> files;
    // Hidden files are included and subfolders are walked, so a leftover dot-file or a file in a
    // new subfolder counts as a difference. Empty folders add no keys.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened is still recorded, with empty content, so it is not
        // silently dropped from the comparison.
        file.open(QIODevice::ReadOnly);
        files.insert(QDir(root).relativeFilePath(path), file.readAll());
    }
    return files;
}
} // namespace

// Each _data slot feeds rows to the slot of the same name without the suffix, and QFETCH reads the
// row's columns there.
class TestPublishing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void catalogueArchiveFollowsExclusions();
    void catalogueFilesTakenByteForByte();
    void cancelledOrFailedPackingLeavesNothing();
    void settingsArchiveLeavesOutTemplatesAndUpdates();

    void settingsReplacedFileByFile();
    void badSettingsArchiveChangesNothing_data();
    void badSettingsArchiveChangesNothing();
    void filesThatCannotBeReplacedAreNamed();
    void settingsArchiveOfOtherToolsRefused_data();
    void settingsArchiveOfOtherToolsRefused();
    void downloadedCredentialsStayOwnerOnly();

    void cloudNewerAfterTolerance_data();
    void cloudNewerAfterTolerance();
    void checkIntervalByHour_data();
    void checkIntervalByHour();
    void noticeShowsBothTimes();

private:
    // Created by init before each test and reset by cleanup after it, so no folder or file carries
    // from one test into the next.
    std::unique_ptr<CatalogueWorkspace> m_ws;
};

// A workspace that fails to set up fails here, before any publishing call touches it.
void TestPublishing::init()
{
    m_ws = std::make_unique<CatalogueWorkspace>();
    QVERIFY(m_ws->isValid());
}

void TestPublishing::cleanup()
{
    // Drops the workspace so that the next init builds a new one.
    m_ws.reset();
}

// Exclusions are keys in a setting.ini inside a Prices folder. excludeProduct in a product's
// Prices keeps the whole product out. exc_ followed by a name leaves out that range set or extras
// group. excludePriceBands leaves out the product's own Prices folder.
void TestPublishing::catalogueArchiveFollowsExclusions()
{
    const QString p = m_ws->products();
    TestData::makeTree(p,
        TestData::texts({ // Excluded: nothing at all, not even its folder.
            "Awning/prod.ini", "Awning/Prices/Band A.csv", "Awning/Ranges/Stripes.csv",
            // One range set and one extras group left out; the group's price tables still go,
            // because another group was taken. Files other than tables stay behind.
            "Roller/prod.ini", "Roller/Prices/Band A.csv", "Roller/Prices/band b.csv", "Roller/Prices/notes.txt",
            "Roller/Ranges/Blackout.csv", "Roller/Ranges/Dimout.csv", "Roller/Ranges/readme.txt",
            "Roller/Extras/Brackets.csv", "Roller/Extras/Motors.csv", "Roller/Extras/_info.csv",
            "Roller/Extras/.hidden.csv", "Roller/Extras/Prices/Motor table.csv", "Roller/Extras/Prices/sub/deep.txt",
            "Roller/Extras/Prices/empty/",
            // Left by saves killed before their end.
            "Roller/Extras/Prices/Motor table.csv.XyZabC", "Roller/Extras/Prices/sub/deep.txt.lock",
            // Prices left out; its only extras group too, so no extras price tables either.
            "Vertical/Prices/Band A.csv", "Vertical/Ranges/Louvres.csv", "Vertical/Extras/Only.csv",
            "Vertical/Extras/Prices/Table.csv",
            // Nothing but empty folders.
            "empty product/Prices/", "empty product/Ranges/" }));
    // Awning has a prod.ini, prices and ranges, yet none of it, not even a folder entry, reaches
    // the archive.
    setIni(p + "Awning/Prices/setting.ini"_s, "excludeProduct"_s, true);
    // The name after exc_ is the range file's name without .csv. Blackout.csv stays behind while
    // Dimout.csv is packed.
    setIni(p + "Roller/Prices/setting.ini"_s, "exc_Blackout"_s, true);
    // An explicit false keeps Roller in. Its setting.ini, which also carries the exc_ key, is
    // packed along with the tables.
    setIni(p + "Roller/Prices/setting.ini"_s, "excludeProduct"_s, false);
    // An extras group is excluded from Extras/Prices/setting.ini. Motors.csv is left out, while
    // Brackets.csv, _info.csv and the extras price table are packed.
    setIni(p + "Roller/Extras/Prices/setting.ini"_s, "exc_Motors"_s, true);
    // With this key the archive has no Vertical/Prices folder at all, and its setting.ini goes
    // missing with it.
    setIni(p + "Vertical/Prices/setting.ini"_s, "excludePriceBands"_s, true);
    // Vertical's only extras group is excluded, so Vertical/Extras disappears, including
    // Extras/Prices/Table.csv. Only Vertical/Ranges remains.
    setIni(p + "Vertical/Extras/Prices/setting.ini"_s, "exc_Only"_s, true);

    const QString archive = m_ws->path() + "/out/V3UlvoData.zip"_s;
    QString error;
    // On success the error string passed in stays empty.
    QCOMPARE(Publishing::packCatalogue(p, archive, &error), Publishing::PackStatus::Packed);
    QVERIFY(error.isEmpty());
    // The archive lists each folder entry, ending in a slash, ahead of its contents. These are
    // absent: the save leftovers with a random suffix or .lock, .hidden.csv, the empty
    // Prices/empty folder, notes.txt and readme.txt. sub/deep.txt below the extras price tables is
    // packed. The folder "empty product", which holds only empty folders, adds no entry.
    QCOMPARE(entryNames(archive),
        TestData::texts({ "Products/", "Products/Roller/", "Products/Roller/Extras/", "Products/Roller/Extras/Prices/",
            "Products/Roller/Extras/Prices/sub/", "Products/Roller/Extras/Prices/sub/deep.txt",
            "Products/Roller/Extras/Prices/Motor table.csv", "Products/Roller/Extras/Prices/setting.ini",
            "Products/Roller/Extras/_info.csv", "Products/Roller/Extras/Brackets.csv", "Products/Roller/Prices/",
            "Products/Roller/Prices/Band A.csv", "Products/Roller/Prices/band b.csv",
            "Products/Roller/Prices/setting.ini", "Products/Roller/Ranges/", "Products/Roller/Ranges/Dimout.csv",
            "Products/Roller/prod.ini", "Products/Vertical/", "Products/Vertical/Ranges/",
            "Products/Vertical/Ranges/Louvres.csv" }));
    // The packing is read-only: the catalogue is as it was.
    QVERIFY(m_ws->exists("Awning/Prices/Band A.csv"_s));
}

void TestPublishing::catalogueFilesTakenByteForByte()
{
    // Mixed CRLF and LF line ends, a quoted comma and a non-numeric cell. Any rewriting of line
    // ends or any parsing of the table on the way in would change these bytes.
    const QByteArray band = ",500,600\r\n1000,12.5,13.00\n1200,\"1,5\",x\n";
    m_ws->write("Roller/Prices/Band A.csv"_s, band);
    // A large generated file, so that its content spans many read and write buffers and any
    // truncation or mix-up between chunks shows.
    const QByteArray big = ArchiveFixture::randomBytes(300000, 3);
    m_ws->write("Roller/Extras/Big.csv"_s, big);
    const QString archive = m_ws->path() + "/a.zip"_s;
    // A null error pointer is allowed for a caller that does not want the message.
    QCOMPARE(Publishing::packCatalogue(m_ws->products(), archive, nullptr), Publishing::PackStatus::Packed);
    QCOMPARE(entryData(archive, "Products/Roller/Prices/Band A.csv"_s), band);
    QCOMPARE(entryData(archive, "Products/Roller/Extras/Big.csv"_s), big);
    // Other zip tools read it.
    QByteArray listing;
    // unzip -tq tests every entry's stored checksum quietly. This shows that a common zip tool
    // also accepts what the packer writes, beyond what QuaZip reads.
    QVERIFY(ArchiveFixture::runTool("unzip"_s, { "-tq"_s, archive }, QString(), &listing));
}

void TestPublishing::cancelledOrFailedPackingLeavesNothing()
{
    // Three products with one price table each give three places where packing asks the callback.
    for (const char *product : { "A", "B", "C" })
        m_ws->write(QString::fromLatin1(product) + "/Prices/Band.csv"_s);
    const QString folder = m_ws->path() + "/out"_s;
    QVERIFY(QDir().mkpath(folder));

    int products = 0;
    QString error;
    // The callback returns true to go on. The first call gives 1 < 2, which is true. The second
    // gives 2 < 2, which is false, so packing stops and reports Cancelled with the third product
    // never asked about.
    QCOMPARE(Publishing::packCatalogue(
                 m_ws->products(), folder + "/a.zip"_s, &error, [&products] { return ++products < 2; }),
        Publishing::PackStatus::Cancelled);
    QCOMPARE(products, 2);
    // No finished archive, partial archive or temporary file is left in the target folder after
    // the cancel.
    QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    // A products folder that is missing, and an archive that cannot be written.
    QCOMPARE(Publishing::packCatalogue(m_ws->path() + "/none"_s, folder + "/a.zip"_s, &error),
        Publishing::PackStatus::Failed);
    // A products folder that does not exist is reported with the packer's fixed compress message.
    QCOMPARE(error, "Failed to  compress data"_s);
    // The target lies below a regular file, so its folder can never be created and writing the
    // archive must fail.
    QCOMPARE(Publishing::packCatalogue(m_ws->products(), m_ws->products() + "A/Prices/Band.csv/a.zip"_s, &error),
        Publishing::PackStatus::Failed);
    // Neither failure leaves anything in the output folder.
    QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

void TestPublishing::settingsArchiveLeavesOutTemplatesAndUpdates()
{
    const QString cfg = m_ws->cfgFolder();
    TestData::makeTree(cfg,
        TestData::texts({ "values.cfg", "quote.m", "job.m", "quote.html", "job.html", "logo0.png", "Setup 3.4.u",
            "unsupportedV3data.ulz", "templates/quote.html", "templates/extra.html", "logs/today.log", "Quote.HTML",
            // What a save killed before its end leaves beside the file: the copy being written and
            // the lock of a settings file. Names merely like them stay.
            "values.cfg.QwErTy", "templates/extra.html.aBcDeF", "valuesDesc.ini.lock", "notes.backup",
            "logo0.png.bak" }));
    // Packing runs on a copy of the folder, and the comparison below lists what the archive took
    // from that copy.
    const QString copy = m_ws->path() + "/copy"_s;
    QVERIFY(Utils::Fs::copyFolder(cfg, copy, true));
    const QString archive = m_ws->path() + "/UlvoCfg.zip"_s;
    QString error;
    // VERIFY2 prints the packer's error text if it fails.
    QVERIFY2(Publishing::packSettings(copy, archive, &error), qPrintable(error));
    // Dropped: quote.html and job.html, including templates/quote.html, the .u and .ulz files,
    // logs/ with its file, and the two leftovers named after a file beside them plus a random
    // suffix. valuesDesc.ini.lock is dropped as well. Kept: Quote.HTML, so the name match is
    // case-sensitive, plus templates/extra.html, logo0.png.bak and notes.backup, which has no file
    // named notes beside it.
    QCOMPARE(entryNames(archive),
        TestData::texts({ "templates/", "templates/extra.html", "job.m", "logo0.png", "logo0.png.bak", "notes.backup",
            "Quote.HTML", "quote.m", "values.cfg" }));
}

void TestPublishing::settingsReplacedFileByFile()
{
    const QString cfg = m_ws->cfgFolder();
    m_ws->writeFile(cfg + "values.cfg"_s, "old values");
    m_ws->writeFile(cfg + "quote.html"_s, "this computer's own template");
    m_ws->writeFile(cfg + "logs/a.log"_s, "log");
    const QString archive = m_ws->path() + "/UlvoCfg.zip"_s;
    // The archive holds a new values.cfg, a folder entry, a file in a folder the Cfg folder lacks,
    // and a log file.
    QVERIFY(ArchiveFixture::craftArchive(archive,
        { { "values.cfg"_s, "new values" }, { "docs/"_s, QByteArray() }, { "docs/quote.m"_s, "merged quote" },
            { "logs/b.log"_s, "not taken" } }));

    const Publishing::SettingsReplacement result = Publishing::replaceSettings(archive, cfg);
    QCOMPARE(result.status, Publishing::SettingsReplacement::Replaced);
    // Only files are listed, not the docs/ folder entry, and logs/b.log is absent. The order
    // differs from the archive's order, which had values.cfg first.
    QCOMPARE(result.replaced, TestData::texts({ "docs/quote.m", "values.cfg" }));
    // quote.html and logs/a.log, which the archive does not carry, keep their local content, so
    // the folder is not emptied before the files are written. logs/b.log is not created.
    QCOMPARE(filesBelow(cfg),
        (QMap<QString, QByteArray> { { "values.cfg"_s, "new values" }, { "docs/quote.m"_s, "merged quote" },
            { "quote.html"_s, "this computer's own template" }, { "logs/a.log"_s, "log" } }));
}

void TestPublishing::badSettingsArchiveChangesNothing_data()
{
    // Rows that give entries have an archive crafted from them. Rows with an empty vector use the
    // garbage bytes instead.
    QTest::addColumn<QVector<ArchiveFixture::CraftedEntry>>("entries");
    QTest::addColumn<QByteArray>("garbage");
    // Bytes that begin like a zip header but hold no archive at all.
    QTest::newRow("not a zip") << QVector<ArchiveFixture::CraftedEntry>() << QByteArray("PK\x03\x04 broken");
    // A valid values.cfg beside an entry whose path climbs above the Cfg folder. The whole archive
    // must be refused, so values.cfg keeps its old content as well.
    QTest::newRow("climbs out") << QVector<ArchiveFixture::CraftedEntry> { { "values.cfg"_s, "new" },
        { "../outside.cfg"_s, "evil" } }
                                << QByteArray();
    QTest::newRow("absolute") << QVector<ArchiveFixture::CraftedEntry> { { "values.cfg"_s, "new" },
        { "/tmp/outside.cfg"_s, "evil" } }
                              << QByteArray();
    // The third field is the mode stored for the entry, and this one marks a symbolic link. The
    // archive as a whole must be refused.
    QTest::newRow("link") << QVector<ArchiveFixture::CraftedEntry> { { "values.cfg"_s, "new" },
        { "link"_s, "/etc/passwd", 0120777 } }
                          << QByteArray();
}

void TestPublishing::badSettingsArchiveChangesNothing()
{
    QFETCH(QVector<ArchiveFixture::CraftedEntry>, entries);
    QFETCH(QByteArray, garbage);
    const QString cfg = m_ws->cfgFolder();
    m_ws->writeFile(cfg + "values.cfg"_s, "old values");
    m_ws->writeFile(cfg + "quote.m"_s, "old quote");
    const QMap<QString, QByteArray> before = filesBelow(cfg);
    const QString archive = m_ws->path() + "/UlvoCfg.zip"_s;
    // The garbage row writes its bytes as the archive file instead of crafting one.
    if (entries.isEmpty())
        m_ws->writeFile(archive, garbage);
    else
        QVERIFY(ArchiveFixture::craftArchive(archive, entries));

    // Refused means the archive was judged as a whole before any file was written.
    const Publishing::SettingsReplacement result = Publishing::replaceSettings(archive, cfg);
    QCOMPARE(result.status, Publishing::SettingsReplacement::Refused);
    QVERIFY(result.error.startsWith("Invalid data from the cloud: "_s));
    // The snapshot taken before the call must match exactly. Even the valid values.cfg entry was
    // not applied.
    QCOMPARE(filesBelow(cfg), before);
    // No file may appear beside the Cfg folder in the account folder either.
    QVERIFY(!QFileInfo::exists(m_ws->accountFolder() + "outside.cfg"_s));
}

void TestPublishing::filesThatCannotBeReplacedAreNamed()
{
    const QString cfg = m_ws->cfgFolder();
    m_ws->writeFile(cfg + "values.cfg"_s, "old values");
    // A folder where the archive has a file cannot be replaced by it.
    QVERIFY(QDir().mkpath(cfg + "logo0.png"_s));
    const QString archive = m_ws->path() + "/UlvoCfg.zip"_s;
    // The failing entry comes first, so the later values.cfg shows that one failure does not stop
    // the rest.
    QVERIFY(ArchiveFixture::craftArchive(archive, { { "logo0.png"_s, "picture" }, { "values.cfg"_s, "new values" } }));

    const Publishing::SettingsReplacement result = Publishing::replaceSettings(archive, cfg);
    // Partial: some files were replaced and others were not. notReplaced names the ones left, and
    // error carries a message.
    QCOMPARE(result.status, Publishing::SettingsReplacement::Partial);
    QCOMPARE(result.notReplaced, QStringList { "logo0.png"_s });
    QCOMPARE(result.replaced, QStringList { "values.cfg"_s });
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(m_ws->readFile(cfg + "values.cfg"_s), QByteArray("new values"));
}

void TestPublishing::settingsArchiveOfOtherToolsRefused_data()
{
    QTest::addColumn<QString>("tool");
    // The make string is pasted into a Python script, or split at '|' into file names for the zip
    // program.
    QTest::addColumn<QString>("make"); // zipfile: the Python code that fills z; zip: the files to pack
    QTest::addColumn<QStringList>("named"); // what the reason must name

    // Minutes of replacing a file at a time, and a log line for each.
    QTest::newRow("a thousand and one tiny files, by Python's zipfile")
        << "zipfile"_s
        << "for i in range(1001): z.writestr('docs/%d.txt' % i, b'x')"_s
        << QStringList { "It holds more than 1000 files and folders."_s };
    // The second would silently win.
    QTest::newRow("one name twice, by Python's zipfile")
        << "zipfile"_s
        << "z.writestr('values.cfg', b'one'); z.writestr('docs/a.m', b'a'); z.writestr('values.cfg', b'two')"_s
        << QStringList { "It holds two entries named values.cfg."_s };
    // Two files on Linux, one on Windows.
    QTest::newRow("names differing in case, by Info-ZIP")
        << "zip"_s
        << "values.cfg|Values.cfg|logo0.png"_s
        << QStringList { "values.cfg"_s, "Values.cfg"_s, "differ only in letter case"_s };
}

// Archives are checked whole before any settings file changes: one that no settings folder could
// have made is refused, and the reason names what is wrong.
void TestPublishing::settingsArchiveOfOtherToolsRefused()
{
    QFETCH(QString, tool);
    QFETCH(QString, make);
    QFETCH(QStringList, named);
    // Rows for the zip program need zip installed and the others need python3. If it is absent the
    // row is skipped rather than failed.
    const QString program = QStandardPaths::findExecutable(tool == "zip"_s ? "zip"_s : "python3"_s);
    if (program.isEmpty())
        QSKIP("the zip tool is not installed");
    const QString archive = m_ws->path() + "/UlvoCfg.zip"_s;
    if (tool == "zip"_s) {
        // zip packs from inside this folder with '.', so the entry names are relative paths such
        // as values.cfg.
        const QString folder = m_ws->path() + "/packed"_s;
        // Files named values.cfg and Values.cfg are two files on a case-sensitive file system, so
        // zip stores both.
        TestData::makeTree(folder, make.split(QLatin1Char('|')));
        QVERIFY(ArchiveFixture::runTool(program, { "-r"_s, "-q"_s, archive, "."_s }, folder));
    } else {
        // The row's code becomes the body of a with-block that opens the archive given as the
        // first argument. Warnings are silenced so that zipfile's notice about a duplicate name
        // does not fill the error output.
        const QString script = "import sys, warnings, zipfile\nwarnings.simplefilter('ignore')\n"
                               "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n    "_s
            + make + QLatin1Char('\n');
        // python3 -c runs the script, with the archive path as sys.argv[1].
        QVERIFY(ArchiveFixture::runTool(program, { "-c"_s, script, archive }));
    }
    const QString cfg = m_ws->cfgFolder();
    m_ws->writeFile(cfg + "values.cfg"_s, "old values");
    const QMap<QString, QByteArray> before = filesBelow(cfg);

    // The refusal is also logged as a warning. ignoreMessage expects it, hides it from the output
    // and fails the test if it never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Refused archive "_s));
    const Publishing::SettingsReplacement result = Publishing::replaceSettings(archive, cfg);
    QCOMPARE(result.status, Publishing::SettingsReplacement::Refused);
    // Each reason starts with the same prefix and then names the offending detail that the row
    // requires.
    QVERIFY2(result.error.startsWith("Invalid data from the cloud: It holds "_s), qPrintable(result.error));
    for (const QString &text : named)
        QVERIFY2(result.error.contains(text), qPrintable(result.error));
    QCOMPARE(filesBelow(cfg), before);
}

// edi.cfg holds the order-transfer password: taken from a downloaded archive it is owner-only,
// whether it replaces this computer's own file or arrives new.
void TestPublishing::downloadedCredentialsStayOwnerOnly()
{
    // Skipped where the file system has no POSIX permission bits to check.
    ULVO_SKIP_WITHOUT_POSIX_PERMISSIONS();
    const TestSupport::SharedUmask umask;
    const QString cfg = m_ws->cfgFolder();
    const QString edi = cfg + "edi.cfg"_s;
    const QString archive = m_ws->path() + "/UlvoCfg.zip"_s;
    QVERIFY(ArchiveFixture::craftArchive(archive, { { "edi.cfg"_s, "ediUserPass=new" }, { "values.cfg"_s, "new" } }));
    // Two passes. The first replaces an existing owner-only edi.cfg. The second starts without
    // one, so the file arrives new.
    for (const bool existed : { true, false }) {
        // Removing the file first makes the second pass really start with no edi.cfg.
        QFile::remove(edi);
        if (existed) {
            m_ws->writeFile(edi, "ediUserPass=old");
            QVERIFY(QFile::setPermissions(edi, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        const Publishing::SettingsReplacement result = Publishing::replaceSettings(archive, cfg);
        QCOMPARE(result.status, Publishing::SettingsReplacement::Replaced);
        QCOMPARE(m_ws->readFile(edi), QByteArray("ediUserPass=new"));
        // The message names the pass that failed.
        QVERIFY2(!TestSupport::othersCanReach(edi), existed ? "replaced" : "new");
    }
}

void TestPublishing::cloudNewerAfterTolerance_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("newer");
    // The tolerance is 30 seconds. A cloud time exactly 30 s later is still not newer, and 31 s
    // later is.
    QTest::newRow("same time") << 0 << false;
    QTest::newRow("30 s later") << 30 << false;
    QTest::newRow("31 s later") << 31 << true;
    // A cloud time an hour earlier is never newer.
    QTest::newRow("earlier") << -3600 << false;
}

void TestPublishing::cloudNewerAfterTolerance()
{
    QFETCH(int, seconds);
    QFETCH(bool, newer);
    // The local setting is local time, the cloud's is UTC: the moments are compared.
    const QDateTime local(QDate(2026, 3, 2), QTime(10, 0), Qt::LocalTime);
    // local.toUTC() is the same moment expressed in UTC, and it is then shifted by the row's
    // seconds. Only the moments count, not the time zones.
    QCOMPARE(Publishing::cloudIsNewer(local, local.toUTC().addSecs(seconds)), newer);
    // An invalid local time never makes the cloud newer, even a whole day ahead.
    QVERIFY(!Publishing::cloudIsNewer(QDateTime(), local.addDays(1)));
}

void TestPublishing::checkIntervalByHour_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("interval");
    // One second before 06:00 the long interval still applies.
    QTest::newRow("05:59") << QTime(5, 59, 59) << 3000000;
    // From 06:00 through 19:59:59 the interval is 300000. At 20:00 and through to 05:59:59,
    // midnight included, it is ten times as long.
    QTest::newRow("06:00") << QTime(6, 0) << 300000;
    QTest::newRow("19:59") << QTime(19, 59, 59) << 300000;
    QTest::newRow("20:00") << QTime(20, 0) << 3000000;
    QTest::newRow("midnight") << QTime(0, 0) << 3000000;
}

void TestPublishing::checkIntervalByHour()
{
    QFETCH(QTime, time);
    QFETCH(int, interval);
    // The interval depends only on the time of day passed in, not on the current clock.
    QCOMPARE(Publishing::nextCheckInterval(time), interval);
}

void TestPublishing::noticeShowsBothTimes()
{
    const QDateTime local(QDate(2026, 3, 2), QTime(9, 5), Qt::LocalTime);
    // The cloud moment is built in local time a day later and turned into UTC, the form the cloud
    // reports. The notice must show it turned back to local time.
    const QDateTime cloud = QDateTime(QDate(2026, 3, 3), QTime(14, 45), Qt::LocalTime).toUTC();
    // The first argument picks which data the notice speaks of. Settings and catalogue notices
    // open with different words.
    const QString text = Publishing::changeNotice(Publishing::Data::Settings, local, cloud);
    QVERIFY2(text.startsWith("Your settings data in the cloud was updated at:\n    "_s), qPrintable(text));
    // Both times are shown with an abbreviated day name, the date, hours and minutes, and an am/pm
    // marker.
    const QString format = "ddd dd-MM-yyyy hh:mm a"_s;
    // Each time sits on its own indented line after its label, followed by a blank line.
    QVERIFY(text.contains("updated at:\n    "_s + cloud.toLocalTime().toString(format) + "\n\n"_s));
    QVERIFY(text.contains("from this PC was:\n    "_s + local.toString(format) + "\n\n"_s));
    QVERIFY(text.contains("another Ulvo Setup has uploaded settings data"_s));
    // The catalogue notice speaks of product data instead of settings data.
    QVERIFY(Publishing::changeNotice(Publishing::Data::Catalogue, local, cloud).startsWith("Your product data"_s));
}

ULVO_TEST_MAIN(TestPublishing)
#include "tst_publishing.moc"
