// Writing catalogue files: what a selection puts into the file, whose settings go in, and that a
// failed export leaves the file it was to replace as it was.
#include "testmain.h"
#include "testworkspace.h"

#include "app/workspace.h"
#include "exchange/catalogueexport.h"
#include "exchangefixture.h"

using namespace Fixture;

// Each slot builds its own TestWorkspace and QTemporaryDir. The three-argument writeCatalogueFile
// is checked against the TestWorkspace's account folder, while settingsComeFromTheOpenAccount
// passes the account and products folders itself.
class TestCatalogueExport : public QObject
{
    Q_OBJECT

private slots:
    void proposedFileName();
    void selection_data();
    void selection();
    void settingsComeFromTheOpenAccount();
    void foldersBeforeFiles();
    void neverPacksAnEarlierFileInTheCatalogue();
    void failedExportKeepsPreviousFile();
};

void TestCatalogueExport::proposedFileName()
{
    // The proposed name puts the day, the month and a two-digit year, in that order, after
    // "UlvoData_". This is the same ddMMyy pattern that the window test expects for today's
    // proposed file.
    QCOMPARE(CatalogueExport::proposedFileName(QDate(2026, 12, 5)), QStringLiteral("UlvoData_051226.ulz"));
}

void TestCatalogueExport::selection_data()
{
    QTest::addColumn<QStringList>("excluded");
    QTest::addColumn<bool>("excludePriceChanges");
    QTest::addColumn<bool>("includeSettings");
    // These are account-relative files that must be missing from the archive. Every other file of
    // the account folder must be present, so a row that forgets a path fails.
    QTest::addColumn<QStringList>("absent");

    // With the default choices, the archive holds every file on disk. That includes account.ini,
    // which the workspace holds besides the sample catalogue.
    QTest::newRow("everything") << QStringList() << false << true << QStringList();
    // Only the product folder goes: a folder of the same name inside another product stays.
    QTest::newRow("one product left out")
        << names({ "Roller" }) << false << true
        << names({ "Products/Roller/prod.ini", "Products/Roller/Prices/Band A.csv",
               "Products/Roller/Prices/setting.ini", "Products/Roller/Ranges/Fabrics.csv",
               "Products/Roller/Extras/Brackets.csv", "Products/Roller/Extras/_info.csv",
               "Products/Roller/Extras/Prices/Motor.csv", "Products/Roller/Extras/Prices/setting.ini" });
    // Leaving out % price changes drops only the setting.ini files beside price tables, both at
    // product level and under Extras. prod.ini and the tables themselves stay.
    QTest::newRow("% price changes left out")
        << QStringList() << true << true
        << names({ "Products/Roller/Prices/setting.ini", "Products/Roller/Extras/Prices/setting.ini",
               "Products/Venetian/Prices/setting.ini" });
    // The account's settings go; a product that happens to be called "Cfg" stays.
    QTest::newRow("settings left out") << QStringList() << false << false
                                       << names({ "account.ini", "Cfg/values.cfg", "Cfg/quote.ini" });
}

void TestCatalogueExport::selection()
{
    QFETCH(QStringList, excluded);
    QFETCH(bool, excludePriceChanges);
    QFETCH(bool, includeSettings);
    QFETCH(QStringList, absent);

    TestWorkspace ws;
    QVERIFY(ws.isValid());
    // makeTree writes each file with its own path as content, which the content check below relies
    // on.
    makeTree(ws.accountFolder(), sampleCatalogue());
    QTemporaryDir out;
    const QString file = out.path() + QStringLiteral("/backup.ulz");

    CatalogueExport::Selection selection;
    selection.excludedProducts = excluded;
    selection.excludePriceChanges = excludePriceChanges;
    selection.includeSettings = includeSettings;
    QString error;
    QVERIFY(CatalogueExport::writeCatalogueFile(file, selection, &error));
    QVERIFY(error.isEmpty());

    // The expected list is read from disk rather than from sampleCatalogue, so files that the
    // workspace adds itself are counted too.
    QStringList expected = filesOf(ws.accountFolder());
    for (const QString &gone : qAsConst(absent))
        expected.removeAll(gone);
    // Both sides are sorted file lists without folder entries, so only the set of files is
    // compared.
    QCOMPARE(archiveFiles(file), expected);

    // The folder that holds the products is always there, and the tables keep their content.
    QuaZip zip(file);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    // Products/ is looked up in the raw name list because archiveFiles leaves folder entries out.
    // It must be there even in the row that drops Roller.
    QVERIFY(zip.getFileNameList().contains(QStringLiteral("Products/")));
    // The content check is skipped in the row whose selection removed Band A.csv.
    if (expected.contains(QStringLiteral("Products/Roller/Prices/Band A.csv"))) {
        QVERIFY(zip.setCurrentFile(QStringLiteral("Products/Roller/Prices/Band A.csv")));
        QuaZipFile entry(&zip);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QCOMPARE(entry.readAll(), QByteArray("Products/Roller/Prices/Band A.csv"));
    }
}

void TestCatalogueExport::settingsComeFromTheOpenAccount()
{
    // Two accounts share one catalogue: the products folder lies in the other account's folder.
    QTemporaryDir root;
    // Mine holds only the account's own settings, and Shared holds another account.ini, two cfg
    // files and the product.
    const QString mine = root.path() + QStringLiteral("/Mine");
    const QString shared = root.path() + QStringLiteral("/Shared");
    writeFile(mine + QStringLiteral("/account.ini"), "[General]\naccount=mine@example.com\n");
    writeFile(mine + QStringLiteral("/Cfg/values.cfg"), "mine");
    writeFile(shared + QStringLiteral("/account.ini"), "[General]\naccount=shared@example.com\n");
    writeFile(shared + QStringLiteral("/Cfg/values.cfg"), "shared");
    writeFile(shared + QStringLiteral("/Cfg/other.cfg"), "shared");
    makeTree(shared, names({ "Products/Roller/Prices/Band A.csv" }));

    const QString file = root.path() + QStringLiteral("/out/mine.ulz");
    QString error;
    // This overload takes the account folder and the products folder separately, each ending in a
    // slash, so they can lie in different accounts.
    QVERIFY(CatalogueExport::writeCatalogueFile(
        file, mine + QLatin1Char('/'), shared + QStringLiteral("/Products/"), CatalogueExport::Selection(), &error));
    // Shared's other.cfg must be absent and its product must be present. The settings therefore
    // come from Mine, while the tables come from the products folder and are still stored under
    // "Products/".
    QCOMPARE(archiveFiles(file), names({ "Cfg/values.cfg", "Products/Roller/Prices/Band A.csv", "account.ini" }));

    QuaZip zip(file);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    QVERIFY(zip.setCurrentFile(QStringLiteral("account.ini")));
    QuaZipFile entry(&zip);
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QVERIFY(entry.readAll().contains("mine@example.com"));
}

void TestCatalogueExport::foldersBeforeFiles()
{
    // At every level a folder's subfolders (with their content) come before its files.
    TestWorkspace ws;
    QVERIFY(ws.isValid());
    makeTree(ws.accountFolder(),
        names({ "Products/zz notes.txt", "Products/Roller/prod.ini", "Products/Roller/Prices/Band A.csv",
            "Cfg/values.cfg" }));
    QTemporaryDir out;
    const QString file = out.path() + QStringLiteral("/order.ulz");
    QString error;
    QVERIFY(CatalogueExport::writeCatalogueFile(file, CatalogueExport::Selection(), &error));
    QuaZip zip(file);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    // The raw list includes folder entries. Roller/ and its Prices/ subtree precede "zz
    // notes.txt", Prices/ precedes prod.ini, and Cfg/ and Products/ precede account.ini.
    QCOMPARE(zip.getFileNameList(),
        names({ "Cfg/", "Cfg/values.cfg", "Products/", "Products/Roller/", "Products/Roller/Prices/",
            "Products/Roller/Prices/Band A.csv", "Products/Roller/prod.ini", "Products/zz notes.txt", "account.ini" }));
}

void TestCatalogueExport::neverPacksAnEarlierFileInTheCatalogue()
{
    TestWorkspace ws;
    QVERIFY(ws.isValid());
    makeTree(ws.accountFolder(), names({ "Products/Roller/Prices/Band A.csv" }));
    // The target lies inside the catalogue being exported, so the second run finds the first run's
    // backup.ulz in the folder it packs.
    const QString file = ws.productFolder() + QStringLiteral("Roller/backup.ulz");
    QString error;
    for (int run = 0; run < 2; ++run) {
        QVERIFY(CatalogueExport::writeCatalogueFile(file, CatalogueExport::Selection(), &error));
        // Both runs must list only the table and account.ini. Neither the earlier backup nor the
        // archive being written may end up packed.
        QCOMPARE(archiveFiles(file), names({ "Products/Roller/Prices/Band A.csv", "account.ini" }));
    }
    // Nothing of the temporary archive is left behind.
    QCOMPARE(
        treeOf(ws.productFolder() + QStringLiteral("Roller")), names({ "Prices/", "Prices/Band A.csv", "backup.ulz" }));
}

void TestCatalogueExport::failedExportKeepsPreviousFile()
{
#ifdef Q_OS_UNIX
    TestWorkspace ws;
    QVERIFY(ws.isValid());
    // The table is 256 KiB, four times the limit set below. The test expects the write to fail, so
    // this data must not compress to fit.
    writeFile(ws.productFolder() + QStringLiteral("Roller/Prices/Big.csv"), randomBytes(256 * 1024));
    QTemporaryDir out;
    const QString file = out.path() + QStringLiteral("/backup.ulz");
    writeFile(file, "the previous backup");

    QString error;
    bool written = true;
    {
        // The new archive cannot grow beyond 64 KiB, as on a full disk.
        FileSizeLimit limit(64 * 1024);
        // If the limit cannot be set, the test stops here instead of seeing a write that succeeds.
        QVERIFY(limit.isActive());
        // The limit object lives only in this block, so the checks below run after it is gone.
        written = CatalogueExport::writeCatalogueFile(file, CatalogueExport::Selection(), &error);
    }
    QVERIFY(!written);
    // The error text is compared exactly as the export produces it.
    QCOMPARE(error, QStringLiteral("Failed to  compress data"));
    QCOMPARE(readAll(file), QByteArray("the previous backup"));
    // Nothing but the old file is left in the output folder, so no partial archive remains.
    QCOMPARE(treeOf(out.path()), names({ "backup.ulz" }));

    // A missing products folder fails the same way, before anything is written.
    QVERIFY(QDir(ws.productFolder()).removeRecursively());
    // The same error variable is reused. The previous file must survive this failure as well.
    QVERIFY(!CatalogueExport::writeCatalogueFile(file, CatalogueExport::Selection(), &error));
    QCOMPARE(readAll(file), QByteArray("the previous backup"));
#else
    QSKIP("needs a file size limit");
#endif
}

ULVO_TEST_MAIN(TestCatalogueExport)
#include "tst_catalogueexport.moc"
