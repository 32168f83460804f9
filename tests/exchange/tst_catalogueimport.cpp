// The import of a catalogue file as a workflow without a dialog: what each run's outcome tells
// the user and whether the import is over, the progress it reports, a cancel at any item or
// while unpacking, and what the caller must read again afterwards.
#include "testmain.h"
#include "testworkspace.h"

#include "app/workspace.h"
#include "exchange/catalogueimport.h"
#include "exchange/ziputils.h"
#include "exchangefixture.h"

#include <QSettings>

#include <memory>

using namespace Fixture;
using Status = CatalogueImport::Outcome::Status;

// Status is used as a data column in outcomes_data, which needs this declaration.
Q_DECLARE_METATYPE(CatalogueImport::Outcome::Status)
Q_DECLARE_METATYPE(CatalogueImport::SettingsOffer)

class TestCatalogueImport : public QObject
{
    Q_OBJECT

private:
    // Both members are created in init and dropped in cleanup, so every test function and every
    // data row gets a fresh workspace and sandbox.
    std::unique_ptr<TestWorkspace> ws;
    std::unique_ptr<QTemporaryDir> sandbox;

    // Packs the files (relative to an account folder; each holds its own path) into a catalogue
    // file the way our export lays it out. A non-empty account gets an account.ini.
    QString catalogueFile(const QStringList &files, const QString &account = QString())
    {
        // The counter is static for the whole program, so source folders and catalogue files keep
        // distinct names across calls.
        static int count = 0;
        const QString source = sandbox->path() + QStringLiteral("/source%1").arg(++count);
        makeTree(source, files);
        if (!account.isEmpty())
            writeFile(source + QStringLiteral("/account.ini"), "[General]\naccount=" + account.toUtf8() + '\n');
        const QString file = sandbox->path() + QStringLiteral("/catalogue%1.ulz").arg(count);
        // An empty string marks a failed compress. Every caller QVERIFYs that the result is not
        // empty before using it.
        return ZipUtils::compressFolder(file, source, true) ? file : QString();
    }

private slots:
    void init()
    {
        ws = std::make_unique<TestWorkspace>();
        QVERIFY(ws->isValid());
        sandbox = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        // The sandbox goes first, in the reverse order of creation.
        sandbox.reset();
        ws.reset();
    }

    void outcomes_data();
    void outcomes();
    void cancelAtAnItem_data();
    void cancelAtAnItem();
    void cancelWhileUnpacking();
    void settingsImportedOnlyWhenCopied();
};

void TestCatalogueImport::outcomes_data()
{
    // These are account-relative paths handed to the run as its work list, with folders ending in
    // "/".
    QTest::addColumn<QStringList>("work");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("blocked"); // a file standing where this product folder must go
    QTest::addColumn<Status>("status");
    QTest::addColumn<QStringList>("failures");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("changed");

    // This is the failure text when a file occupies Products/Roller. @PRODUCTS@ is replaced in
    // outcomes, because the product folder is only known once the workspace exists.
    const QString blockedFolder = QStringLiteral("Failed to create new product folder\n@PRODUCTS@Roller");
    // With an empty work list nothing is attempted: there is no summary, no failure and no change
    // to the catalogue.
    QTest::newRow("nothing chosen") << QStringList() << false << QString() << Status::NothingChosen << QStringList()
                                    << QString() << false;
    // % price changes are left out: the product brings its prod.ini, not its setting.ini.
    QTest::newRow("imported") << names(
        { "Products/Roller/", "Products/Roller/Prices/", "Products/Roller/Prices/Band A.csv" })
                              << false << QString() << Status::Imported << QStringList()
                              << QStringLiteral("Number of items imported: 2") << true;
    // A.csv already exists with the content "old", so with replace on, the summary reports one
    // replaced item besides one imported.
    QTest::newRow("imported, replacing") << names({ "Products/Alpha/", "Products/Alpha/A.csv" }) << true << QString()
                                         << Status::Imported << QStringList()
                                         << QStringLiteral("Number of items imported: 1\nNumber of items replaced:  1")
                                         << true;
    // Without replace, the existing A.csv is skipped, nothing changes, and the summary tells the
    // user to tick the replace box.
    QTest::newRow("nothing new without replace")
        << names({ "Products/Alpha/A.csv" }) << false << QString() << Status::NothingImported << QStringList()
        << QStringLiteral("No items imported.\nYou must select the Replace exiting items checkbox to overwrite entries")
        << false;
    // Beta goes in first, then the file named Roller blocks its folder. The run stops with that
    // failure, yet the catalogue has changed and the summary counts Beta.
    QTest::newRow("stopped after an item")
        << names({ "Products/Beta/", "Products/Beta/B.csv", "Products/Roller/" }) << false << QStringLiteral("Roller")
        << Status::Stopped << QStringList { blockedFolder } << QStringLiteral("Number of items imported: 1") << true;
    // When the first item is blocked, the run stops with no summary and leaves the catalogue
    // unchanged.
    QTest::newRow("stopped before any item") << names({ "Products/Roller/" }) << false << QStringLiteral("Roller")
                                             << Status::Stopped << QStringList { blockedFolder } << QString() << false;
}

void TestCatalogueImport::outcomes()
{
    QFETCH(QStringList, work);
    QFETCH(bool, replace);
    QFETCH(QString, blocked);
    QFETCH(Status, status);
    QFETCH(QStringList, failures);
    QFETCH(QString, summary);
    QFETCH(bool, changed);
    const QString file = catalogueFile(names({ "Products/Alpha/A.csv", "Products/Beta/B.csv",
        "Products/Roller/prod.ini", "Products/Roller/Prices/Band A.csv", "Products/Roller/Prices/setting.ini" }));
    QVERIFY(!file.isEmpty());
    // Alpha/A.csv exists in every row before the import, which is what makes the replace and
    // no-replace rows differ.
    writeFile(ws->productFolder() + QStringLiteral("Alpha/A.csv"), "old");
    if (!blocked.isEmpty())
        writeFile(ws->productFolder() + blocked, "in the way");

    CatalogueImport import(file);
    // The archive is unpacked before run in every row; run works on what unpack produced.
    QCOMPARE(import.unpack(), CatalogueImport::UnpackStatus::Unpacked);
    CatalogueImport::Choices choices;
    choices.workList = work;
    // Every row excludes % price changes, which is why the "imported" row brings no setting.ini.
    // It is also the value a finished run stores.
    choices.excludePriceChanges = true;
    choices.replace = replace;
    const CatalogueImport::Outcome outcome = import.run(choices);

    QCOMPARE(outcome.status, status);
    QStringList texts;
    for (const CatalogueImport::Failure &failure : outcome.failures)
        texts << failure.text;
    for (QString &text : failures)
        text.replace(QStringLiteral("@PRODUCTS@"), ws->productFolder());
    QCOMPARE(texts, failures);
    QCOMPARE(outcome.summary, summary);
    // Across the rows, only Imported counts as finished. Stopped, NothingImported and
    // NothingChosen do not.
    QCOMPARE(outcome.finished(), status == Status::Imported);
    QCOMPARE(import.catalogueChanged(), changed);
    // No row's catalogue file has an account.ini and importSettings is never called, so settings
    // are never imported.
    QVERIFY(!import.settingsImported());
    // Only a finished import keeps the choice about % price changes for the next one.
    QCOMPARE(Utils::Workspace::appSettings().contains(QStringLiteral("import/pcntChanges")), outcome.finished());
    if (outcome.finished())
        QVERIFY(CatalogueImport::excludePriceChangesSetting());
}

void TestCatalogueImport::cancelAtAnItem_data()
{
    // Zero means Cancel never answers yes.
    QTest::addColumn<int>("cancelAt"); // the progress report (counted from 1) after which Cancel answers yes
    QTest::newRow("first item") << 1;
    QTest::newRow("fourth item") << 4;
    QTest::newRow("never") << 0;
}

void TestCatalogueImport::cancelAtAnItem()
{
    QFETCH(int, cancelAt);
    QStringList files;
    // Three products with three bands each give nine files. The work list holds only these files,
    // so each progress step is one file.
    for (int product = 0; product < 3; ++product) {
        for (int band = 0; band < 3; ++band)
            files << QStringLiteral("Products/P%1/Prices/Band %2.csv").arg(product).arg(band);
    }
    const QString file = catalogueFile(files);
    QVERIFY(!file.isEmpty());
    CatalogueImport import(file);
    QCOMPARE(import.unpack(), CatalogueImport::UnpackStatus::Unpacked);

    QList<QPair<quint64, quint64>> reports;
    int asked = 0;
    CatalogueImport::Choices choices;
    choices.workList = files;
    // The progress callback records every (done, total) pair. The cancel callback counts its calls
    // and answers yes on call number cancelAt.
    const CatalogueImport::Outcome outcome = import.run(
        choices,
        [&reports](quint64 done, quint64 total) {
            reports.append({ done, total });
        },
        [&asked, cancelAt] { return ++asked == cancelAt; });

    // Every report is followed by the question; the last report of a whole run is the end.
    const int items = files.size();
    if (cancelAt == 0) {
        QCOMPARE(outcome.status, Status::Imported);
        // Without a cancel, nine items give ten reports: done runs from 0 to 8 before the items
        // and ends at 9 of 9.
        QCOMPARE(reports.size(), items + 1);
        QCOMPARE(reports.last(), qMakePair(quint64(items), quint64(items)));
    } else {
        QCOMPARE(outcome.status, Status::Cancelled);
        // The run ends at the question that answered yes, so exactly cancelAt reports and
        // questions occur. For example, cancelAt 4 sees done 0, 1, 2 and 3.
        QCOMPARE(reports.size(), cancelAt);
        QCOMPARE(asked, cancelAt);
    }
    for (int i = 0; i < reports.size(); ++i)
        QCOMPARE(reports.at(i).first, quint64(i));
    QCOMPARE(outcome.finished(), cancelAt == 0);
    // Exactly the items before the cancel went in, and the message names them.
    const QStringList in = cancelAt == 0 ? files : files.mid(0, cancelAt - 1);
    QCOMPARE(outcome.items.importedItems, in);
    QStringList inCatalogue;
    // filesOf is relative to the product folder. The prefix makes its sorted output comparable
    // with the work list.
    for (const QString &path : filesOf(ws->productFolder()))
        inCatalogue << QStringLiteral("Products/") + path;
    QCOMPARE(inCatalogue, in);
    QCOMPARE(import.catalogueChanged(), !in.isEmpty());
    if (cancelAt == 1) {
        // A cancel before any item is checked only by the start of the summary.
        QVERIFY(outcome.summary.startsWith(QStringLiteral("The import was cancelled before any item was imported.")));
    } else if (cancelAt > 1) {
        // A later cancel lists each imported path on its own line, then the count after a blank
        // line.
        QCOMPARE(outcome.summary,
            QStringLiteral("The import was cancelled. Only these items were imported:\n") + in.join(QLatin1Char('\n'))
                + QStringLiteral("\n\nNumber of items imported: %1").arg(in.size()));
    }
}

void TestCatalogueImport::cancelWhileUnpacking()
{
    const QString file = catalogueFile(names({ "Products/Roller/Prices/Band A.csv", "Products/Roller/Prices/B.csv" }));
    QVERIFY(!file.isEmpty());
    // A run to the end reports from the start, with the bytes the archive claims as the total.
    {
        CatalogueImport import(file);
        QList<QPair<quint64, quint64>> reports;
        QCOMPARE(import.unpack(
                     [&reports](quint64 done, quint64 total) {
                         reports.append({ done, total });
                     },
                     [] { return false; }),
            CatalogueImport::UnpackStatus::Unpacked);
        QVERIFY(!reports.isEmpty());
        // The first report starts at zero, and the total is the non-zero byte count taken from the
        // archive.
        QCOMPARE(reports.first().first, quint64(0));
        QVERIFY(reports.first().second > 0);
        QCOMPARE(import.treeEntries().size(), 5);
    }
    // Stopped at the first report: nothing is left behind and nothing is offered.
    CatalogueImport import(file);
    // No progress callback is given. The cancel callback answers yes at once, and unpack reports
    // Cancelled.
    QCOMPARE(import.unpack({}, [] { return true; }), CatalogueImport::UnpackStatus::Cancelled);
    QVERIFY(import.temporaryFolder().isEmpty());
    QVERIFY(import.treeEntries().isEmpty());
    CatalogueImport::Choices choices;
    choices.workList = names({ "Products/Roller/" });
    // A run after a cancelled unpack imports nothing, even with a work list, and leaves the
    // catalogue unchanged.
    QCOMPARE(import.run(choices).items.imported, QStringList());
    QVERIFY(!import.catalogueChanged());
}

void TestCatalogueImport::settingsImportedOnlyWhenCopied()
{
    const QStringList files = names({ "Cfg/values.cfg", "Products/Roller/Prices/Band A.csv" });
    // One file carries the workspace's own account and the other a different one, both with the
    // same files.
    const QString ours = catalogueFile(files, Utils::Workspace::account());
    const QString theirs = catalogueFile(files, QStringLiteral("other@example.com"));
    CatalogueImport::Choices choices;
    choices.workList = names({ "Products/Roller/", "Products/Roller/Prices/", "Products/Roller/Prices/Band A.csv" });

    CatalogueImport other(theirs);
    QCOMPARE(other.unpack(), CatalogueImport::UnpackStatus::Unpacked);
    const CatalogueImport::Outcome refused = other.run(choices);
    QCOMPARE(refused.status, Status::Imported);
    // A file from another account still imports its products, but it is offered as OtherAccount,
    // and importSettings refuses and copies nothing.
    QCOMPARE(refused.settingsOffer, CatalogueImport::SettingsOffer::OtherAccount);
    QVERIFY(!other.importSettings());
    QVERIFY(!other.settingsImported());

    // The first run already put Roller's table into this same workspace, and the second run
    // repeats that work list with replace on.
    choices.replace = true;
    CatalogueImport import(ours);
    QCOMPARE(import.unpack(), CatalogueImport::UnpackStatus::Unpacked);
    const CatalogueImport::Outcome outcome = import.run(choices);
    QCOMPARE(outcome.settingsOffer, CatalogueImport::SettingsOffer::Ask);
    // Asking is the caller's: nothing is copied before the answer.
    QVERIFY(!import.settingsImported());
    // Before importSettings, the workspace's values.cfg still differs from the file's content.
    QVERIFY(readAll(ws->cfgFolder() + QStringLiteral("values.cfg")) != content(QStringLiteral("Cfg/values.cfg")));
    QVERIFY(import.importSettings());
    QVERIFY(import.settingsImported());
    // After the answer, values.cfg holds exactly the content from the catalogue file.
    QCOMPARE(readAll(ws->cfgFolder() + QStringLiteral("values.cfg")), content(QStringLiteral("Cfg/values.cfg")));
}

ULVO_TEST_MAIN(TestCatalogueImport)
#include "tst_catalogueimport.moc"
