// The import dialog over real catalogue files: the tree it offers, what checking items brings
// in, the replace rules and counts, the settings import and its account check, and the files
// it refuses (damaged, hostile) without writing anything outside its temporary folder.
#include "scriptedinteraction.h"
#include "testmain.h"
#include "testworkspace.h"

#include "app/workspace.h"
#include "exchange/dlgimportdata.h"
#include "exchange/ziputils.h"
#include "exchangefixture.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStorageInfo>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>

using namespace Fixture;

namespace {

// The whole "Roller" product of a catalogue file, relative to the products folder.
QStringList rollerFiles()
{
    return names({ "Roller/prod.ini", "Roller/Prices/Band A.csv", "Roller/Prices/Band B.csv",
        "Roller/Prices/setting.ini", "Roller/Ranges/Fabrics.csv", "Roller/Extras/Brackets.csv",
        "Roller/Extras/_info.csv", "Roller/Extras/Prices/Motor.csv", "Roller/Extras/Prices/setting.ini" });
}

QStringList prefixed(const QString &prefix, const QStringList &paths)
{
    QStringList result;
    for (const QString &path : paths)
        result << prefix + path;
    return result;
}

QStringList without(QStringList list, const QStringList &gone)
{
    for (const QString &g : gone)
        list.removeAll(g);
    return list;
}

// Points the system's temporary location at a folder of the test while it lives, so a test can
// see everything an import writes there.
class TemporaryLocation
{
public:
    explicit TemporaryLocation(const QString &folder)
        : m_saved(qgetenv("TMPDIR"))
    {
        QDir().mkpath(folder);
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TemporaryLocation() { qputenv("TMPDIR", m_saved); }

private:
    QByteArray m_saved;
};

QTreeWidget *treeOfDialog(DlgImportData &dialog)
{
    return dialog.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
}

// Hands every event of the application to a function while it lives.
class EventWatcher : public QObject
{
public:
    explicit EventWatcher(std::function<void(QObject *, QEvent *)> watch)
        : m_watch(std::move(watch))
    {
        qApp->installEventFilter(this);
    }
    ~EventWatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        m_watch(object, event);
        return false;
    }

private:
    std::function<void(QObject *, QEvent *)> m_watch;
};

QPushButton *okButton(DlgImportData &dialog)
{
    return dialog.findChild<QPushButton *>(QStringLiteral("btnOK"));
}

// The item paths of the tree, in tree order.
QStringList itemPaths(DlgImportData &dialog)
{
    QStringList paths;
    for (QTreeWidgetItemIterator it(treeOfDialog(dialog)); *it; ++it)
        paths << (*it)->text(1);
    return paths;
}

bool check(DlgImportData &dialog, const QString &itemPath)
{
    for (QTreeWidgetItemIterator it(treeOfDialog(dialog)); *it; ++it) {
        if ((*it)->text(1) == itemPath) {
            (*it)->setCheckState(0, Qt::Checked);
            return true;
        }
    }
    return false;
}

} // namespace

class TestImportDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestWorkspace> ws;
    std::unique_ptr<QTemporaryDir> sandbox;

    // Packs the files (relative to an account folder; each holds its own path) into a catalogue
    // file the way our export lays it out. A non-empty account gets an account.ini.
    QString catalogueFile(const QStringList &files, const QString &account = QString())
    {
        static int count = 0;
        const QString source = sandbox->path() + QStringLiteral("/source%1").arg(++count);
        makeTree(source, files);
        if (!account.isEmpty())
            writeFile(source + QStringLiteral("/account.ini"), "[General]\naccount=" + account.toUtf8() + '\n');
        const QString file = sandbox->path() + QStringLiteral("/catalogue%1.ulz").arg(count);
        if (!ZipUtils::compressFolder(file, source, true))
            return QString();
        return file;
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
        ws.reset();
        sandbox.reset();
    }

    void treeShowsTablesOnly();
    void importItems_data();
    void importItems();
    void stopReportsWhatWasMoved();
    void replaceNeverEmptiesTheOldFile();
    void settingsImport_data();
    void settingsImport();
    void settingsBackupOfNewAccountRestores();
    void refusedFiles_data();
    void refusedFiles();
    void infoZipArchives_data();
    void infoZipArchives();
    void cancelWhileUnpacking();
    void cancelWhileImportingSaysWhatWentIn();
};

void TestImportDialog::treeShowsTablesOnly()
{
    const QString file = catalogueFile(prefixed(QStringLiteral("Products/"), rollerFiles())
        + names({ "Products/Empty/prod.ini", "notes.csv", "Cfg/values.cfg" }));
    QVERIFY(!file.isEmpty());
    const QString temporary = sandbox->path() + QStringLiteral("/tmp");
    TemporaryLocation location(temporary);
    ScriptedInteraction ui;
    {
        DlgImportData dialog(nullptr, file);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Import Data"));
        // Tables below Products/ only, with their folders; settings files and other files are
        // not offered.
        QCOMPARE(itemPaths(dialog),
            names({ "Products/", "Products/Roller/", "Products/Roller/Extras/", "Products/Roller/Extras/Prices/",
                "Products/Roller/Extras/Prices/Motor.csv", "Products/Roller/Extras/_info.csv",
                "Products/Roller/Extras/Brackets.csv", "Products/Roller/Prices/", "Products/Roller/Prices/Band A.csv",
                "Products/Roller/Prices/Band B.csv", "Products/Roller/Ranges/",
                "Products/Roller/Ranges/Fabrics.csv" }));
        QTreeWidget *tree = treeOfDialog(dialog);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Products"));
        QVERIFY(tree->topLevelItem(0)->isExpanded());
        QCOMPARE(tree->topLevelItem(0)->child(0)->child(0)->child(1)->text(0), QStringLiteral("_info"));
        QVERIFY(tree->isColumnHidden(1));

        // OK follows the check state of the top item.
        QPushButton *ok = okButton(dialog);
        QVERIFY(!ok->isEnabled());
        QVERIFY(check(dialog, QStringLiteral("Products/Roller/Prices/Band A.csv")));
        QVERIFY(ok->isEnabled());
        QCOMPARE(tree->topLevelItem(0)->checkState(0), Qt::PartiallyChecked);
        tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        QVERIFY(!ok->isEnabled());
        QVERIFY(!treeOf(temporary).isEmpty());
        QVERIFY(ui.messages().isEmpty());
    }
    // The unpacked copy goes with the dialog, which remembers its size.
    QCOMPARE(treeOf(temporary), QStringList());
    QVERIFY(Utils::Workspace::appSettings().contains(QStringLiteral("importdlg/size")));
}

void TestImportDialog::importItems_data()
{
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<bool>("excludePriceChanges");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QStringList>("existing"); // files in the catalogue beforehand (content "old")
    QTest::addColumn<QStringList>("imported"); // files holding the file's content afterwards
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("accepted");

    const QStringList settings = names({ "Roller/Prices/setting.ini", "Roller/Extras/Prices/setting.ini" });
    QTest::newRow("whole product") << names({ "Products/Roller/" }) << false << false << QStringList() << rollerFiles()
                                   << names({ "Venetian" }) << QStringLiteral("Number of items imported: 9") << true;
    QTest::newRow("whole product without % price changes")
        << names({ "Products/Roller/" }) << true << false << QStringList() << without(rollerFiles(), settings)
        << settings << QStringLiteral("Number of items imported: 7") << true;
    QTest::newRow("some tables") << names({ "Products/Roller/Prices/Band A.csv", "Products/Roller/Ranges/Fabrics.csv" })
                                 << false << false << QStringList()
                                 << names({ "Roller/Prices/Band A.csv", "Roller/Ranges/Fabrics.csv" })
                                 << settings + names({ "Roller/prod.ini", "Roller/Extras/Brackets.csv" })
                                 << QStringLiteral("Number of items imported: 2") << true;
    QTest::newRow("the Prices folder brings its settings")
        << names({ "Products/Roller/Prices/" }) << false << false << QStringList()
        << names({ "Roller/Prices/Band A.csv", "Roller/Prices/Band B.csv", "Roller/Prices/setting.ini" })
        << names({ "Roller/prod.ini", "Roller/Extras/Prices/setting.ini" })
        << QStringLiteral("Number of items imported: 3") << true;
    QTest::newRow("existing files kept without replace")
        << names({ "Products/Roller/" }) << false << false << names({ "Roller/Prices/Band A.csv", "Roller/prod.ini" })
        << without(rollerFiles(), names({ "Roller/Prices/Band A.csv", "Roller/prod.ini" })) << QStringList()
        << QStringLiteral("Number of items imported: 7") << true;
    QTest::newRow("nothing new without replace")
        << names({ "Products/Roller/Prices/Band A.csv" }) << false << false << names({ "Roller/Prices/Band A.csv" })
        << QStringList() << QStringList()
        << QStringLiteral("No items imported.\nYou must select the Replace exiting items checkbox to overwrite entries")
        << false;
    QTest::newRow("replace") << names({ "Products/Roller/" }) << false << true
                             << names({ "Roller/Prices/Band A.csv", "Roller/prod.ini" }) << rollerFiles()
                             << QStringList()
                             << QStringLiteral("Number of items imported: 9\nNumber of items replaced:  2") << true;
    QTest::newRow("replace with nothing to replace")
        << names({ "Products/Venetian/" }) << false << true << QStringList() << names({ "Venetian/Prices/Band 1.csv" })
        << names({ "Roller" }) << QStringLiteral("Number of items imported: 1\nNumber of items replaced:  0") << true;
}

void TestImportDialog::importItems()
{
    QFETCH(QStringList, checked);
    QFETCH(bool, excludePriceChanges);
    QFETCH(bool, replace);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, imported);
    QFETCH(QStringList, absent);
    QFETCH(QString, message);
    QFETCH(bool, accepted);

    const QString file
        = catalogueFile(prefixed(QStringLiteral("Products/"), rollerFiles() + names({ "Venetian/Prices/Band 1.csv" })));
    QVERIFY(!file.isEmpty());
    for (const QString &path : qAsConst(existing))
        writeFile(ws->productFolder() + path, "old");

    ScriptedInteraction ui;
    DlgImportData dialog(nullptr, file);
    for (const QString &item : qAsConst(checked))
        QVERIFY2(check(dialog, item), qPrintable(item));
    dialog.findChild<QCheckBox *>(QStringLiteral("chk_pcntChanges"))->setChecked(excludePriceChanges);
    dialog.findChild<QCheckBox *>(QStringLiteral("chk_Replace"))->setChecked(replace);
    QVERIFY(okButton(dialog)->isEnabled());
    okButton(dialog)->click();

    // The file holds no settings, so the counts are all there is to tell.
    QCOMPARE(ui.messageTexts(), QStringList { message });
    QCOMPARE(ui.lastMessage().title, QStringLiteral("Ulvo"));
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    for (const QString &path : qAsConst(imported))
        QCOMPARE(readAll(ws->productFolder() + path), content(QStringLiteral("Products/") + path));
    for (const QString &path : without(existing, imported))
        QCOMPARE(readAll(ws->productFolder() + path), QByteArray("old"));
    for (const QString &path : qAsConst(absent))
        QVERIFY2(!QFileInfo::exists(ws->productFolder() + path), qPrintable(path));
    // A product that received anything has its standard folders.
    if (!imported.isEmpty() && imported.constFirst().startsWith(QLatin1String("Roller/"))) {
        for (const char *sub : { "Ranges", "Prices", "Extras", "Extras/Prices" })
            QVERIFY2(QFileInfo(ws->productFolder() + QStringLiteral("Roller/") + QLatin1String(sub)).isDir(), sub);
    }
    if (accepted)
        QCOMPARE(
            Utils::Workspace::appSettings().value(QStringLiteral("import/pcntChanges")).toBool(), excludePriceChanges);
    else
        QVERIFY(!Utils::Workspace::appSettings().contains(QStringLiteral("import/pcntChanges")));
}

void TestImportDialog::stopReportsWhatWasMoved()
{
    const QString file = catalogueFile(names({ "Products/Alpha/Prices/A.csv", "Products/Roller/Prices/Band A.csv" }));
    QVERIFY(!file.isEmpty());
    // A plain file stands where the product folder "Roller" would have to be made.
    writeFile(ws->productFolder() + QStringLiteral("Roller"), "in the way");

    ScriptedInteraction ui;
    DlgImportData dialog(nullptr, file);
    QVERIFY(check(dialog, QStringLiteral("Products/")));
    okButton(dialog)->click();

    QCOMPARE(ui.messageTexts(),
        QStringList(
            { QStringLiteral("Failed to create new product folder\n") + ws->productFolder() + QStringLiteral("Roller"),
                QStringLiteral("Number of items imported: 1") }));
    QCOMPARE(ui.messages().constFirst().title, QStringLiteral("Error"));
    QVERIFY(dialog.result() != QDialog::Accepted);
    QCOMPARE(readAll(ws->productFolder() + QStringLiteral("Alpha/Prices/A.csv")),
        content(QStringLiteral("Products/Alpha/Prices/A.csv")));
    QCOMPARE(readAll(ws->productFolder() + QStringLiteral("Roller")), QByteArray("in the way"));
}

void TestImportDialog::replaceNeverEmptiesTheOldFile()
{
#ifdef Q_OS_UNIX
    // The unpacked copy lies on another file system than the catalogue, so files cannot simply
    // be renamed into place: they are copied in whole and then swapped for the old ones.
    const QString otherFileSystem = QStringLiteral("/dev/shm");
    QTemporaryDir elsewhere(otherFileSystem + QStringLiteral("/ulvo-test-XXXXXX"));
    if (!elsewhere.isValid() || QStorageInfo(elsewhere.path()) == QStorageInfo(ws->productFolder()))
        QSKIP("needs a second file system at /dev/shm");
    const QByteArray content = randomBytes(256 * 1024);
    writeFile(sandbox->path() + QStringLiteral("/source/Products/Roller/Prices/Band A.csv"), content);
    const QString file = sandbox->path() + QStringLiteral("/big.ulz");
    QVERIFY(ZipUtils::compressFolder(file, sandbox->path() + QStringLiteral("/source"), true));
    const QString band = ws->productFolder() + QStringLiteral("Roller/Prices/Band A.csv");
    writeFile(band, "old");

    TemporaryLocation location(elsewhere.path());
    ScriptedInteraction ui;
    DlgImportData dialog(nullptr, file);
    QVERIFY(check(dialog, QStringLiteral("Products/Roller/Prices/Band A.csv")));
    dialog.findChild<QCheckBox *>(QStringLiteral("chk_Replace"))->setChecked(true);
    {
        // The copy breaks off part-way, as on a full disk.
        FileSizeLimit limit(64 * 1024);
        QVERIFY(limit.isActive());
        okButton(dialog)->click();
    }
    QCOMPARE(ui.messages().size(), 2);
    QCOMPARE(ui.messages().at(0).title, QStringLiteral("Ulvo Import Data"));
    QVERIFY2(ui.messages().at(0).text.startsWith(QStringLiteral("Failed to create file: Band A\n")),
        qPrintable(ui.messages().at(0).text));
    QCOMPARE(ui.messages().at(1).text, QStringLiteral("No items imported."));
    QCOMPARE(readAll(band), QByteArray("old"));
    QCOMPARE(treeOf(ws->productFolder() + QStringLiteral("Roller/Prices")), names({ "Band A.csv" }));

    // The dialog stays open; the second try goes through.
    ui.clear();
    okButton(dialog)->click();
    QCOMPARE(
        ui.messageTexts(), QStringList { QStringLiteral("Number of items imported: 1\nNumber of items replaced:  1") });
    QCOMPARE(readAll(band), content);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
#else
    QSKIP("needs a file size limit");
#endif
}

void TestImportDialog::settingsImport_data()
{
    QTest::addColumn<QString>("fileAccount"); // empty: the file has no account.ini
    QTest::addColumn<bool>("withSettings"); // the file has Cfg/values.cfg
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("lastTitle");
    QTest::addColumn<QString>("lastText");
    QTest::addColumn<bool>("settingsReplaced");

    const QString question = QStringLiteral(
        "This import  includes quote, worksheet and other settings data.\n\nDo you want to overwrite your current "
        "settings data?");
    QTest::newRow("same account, yes") << QStringLiteral("retailer@example.com") << true << int(Interaction::Yes)
                                       << QStringLiteral("Ulvo") << question << true;
    QTest::newRow("same account, no") << QStringLiteral("retailer@example.com") << true << int(Interaction::No)
                                      << QStringLiteral("Ulvo") << question << false;
    QTest::newRow("other account") << QStringLiteral("other@example.com") << true << int(Interaction::Yes)
                                   << QStringLiteral("Import Settings Failed")
                                   << QStringLiteral(
                                          "The import settings are for the account other@example.com\nYour account is "
                                          "retailer@example.com\nImport failed")
                                   << false;
    QTest::newRow("settings naming no account")
        << QString() << true << int(Interaction::Yes) << QStringLiteral("Import Settings Failed")
        << QStringLiteral("The import settings do not name an account.\nYour account is retailer@example.com\nImport "
                          "failed")
        << false;
    QTest::newRow("no settings in the file") << QString() << false << int(Interaction::Yes) << QStringLiteral("Ulvo")
                                             << QStringLiteral("Number of items imported: 1") << false;
}

void TestImportDialog::settingsImport()
{
    QFETCH(QString, fileAccount);
    QFETCH(bool, withSettings);
    QFETCH(int, answer);
    QFETCH(QString, lastTitle);
    QFETCH(QString, lastText);
    QFETCH(bool, settingsReplaced);

    QStringList files = names({ "Products/Roller/Prices/Band A.csv" });
    if (withSettings)
        files << names({ "Cfg/values.cfg", "Cfg/Templates/quote.m" });
    const QString file = catalogueFile(files, fileAccount);
    QVERIFY(!file.isEmpty());
    writeFile(ws->cfgFolder() + QStringLiteral("values.cfg"), "mine");
    const QByteArray accountIni = readAll(ws->accountFolder() + QStringLiteral("account.ini"));

    ScriptedInteraction ui;
    ui.answer(Interaction::Ok);
    ui.answer(Interaction::Button(answer));
    DlgImportData dialog(nullptr, file);
    QVERIFY(check(dialog, QStringLiteral("Products/")));
    okButton(dialog)->click();

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(ui.messages().constFirst().text, QStringLiteral("Number of items imported: 1"));
    QCOMPARE(ui.lastMessage().title, lastTitle);
    QCOMPARE(ui.lastMessage().text, lastText);
    // Yes overwrites the account's settings: Enter answers No.
    if (ui.lastMessage().kind == Interaction::Kind::Question)
        QCOMPARE(ui.lastMessage().defaultButton, Interaction::No);
    QCOMPARE(readAll(ws->cfgFolder() + QStringLiteral("values.cfg")),
        settingsReplaced ? content(QStringLiteral("Cfg/values.cfg")) : QByteArray("mine"));
    QCOMPARE(QFileInfo::exists(ws->cfgFolder() + QStringLiteral("Templates/quote.m")), settingsReplaced);
    // The file's account.ini is never copied.
    QCOMPARE(readAll(ws->accountFolder() + QStringLiteral("account.ini")), accountIni);
    QVERIFY(!QFileInfo::exists(ws->cfgFolder() + QStringLiteral("account.ini")));
}

// The backup that "Clear catalogue" makes on an account with no identity yet restores there:
// two accounts without an identity are the same one.
void TestImportDialog::settingsBackupOfNewAccountRestores()
{
    TestWorkspace::Options options;
    options.account.clear();
    ws.reset();
    ws = std::make_unique<TestWorkspace>(options);
    QVERIFY(ws->isValid());
    const QString file = catalogueFile(names({ "Products/Roller/Prices/Band A.csv", "Cfg/values.cfg", "account.ini" }));
    QVERIFY(!file.isEmpty());
    writeFile(ws->cfgFolder() + QStringLiteral("values.cfg"), "mine");

    ScriptedInteraction ui;
    ui.answer(Interaction::Ok);
    ui.answer(Interaction::Yes);
    DlgImportData dialog(nullptr, file);
    QVERIFY(check(dialog, QStringLiteral("Products/")));
    okButton(dialog)->click();
    QCOMPARE(ui.lastMessage().kind, Interaction::Kind::Question);
    QCOMPARE(readAll(ws->cfgFolder() + QStringLiteral("values.cfg")), content(QStringLiteral("Cfg/values.cfg")));
}

void TestImportDialog::refusedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("entryName"); // for crafted archives; "@SANDBOX@" is the test's folder
    QTest::addColumn<quint32>("unixMode");

    QTest::newRow("not a zip file") << QStringLiteral("not a zip") << QString() << quint32(0);
    QTest::newRow("truncated") << QStringLiteral("truncated") << QString() << quint32(0);
    QTest::newRow("corrupt data") << QStringLiteral("corrupt") << QString() << quint32(0);
    QTest::newRow("claims a huge size") << QStringLiteral("huge") << QString() << quint32(0);
    QTest::newRow("claims more than a catalogue holds") << QStringLiteral("too large") << QString() << quint32(0);
    QTest::newRow("absurd compression ratio") << QStringLiteral("ratio") << QString() << quint32(0);
    QTest::newRow("no entries") << QStringLiteral("empty") << QString() << quint32(0);
    QTest::newRow("parent folder") << QStringLiteral("crafted") << QStringLiteral("../evil.csv") << quint32(0100644);
    QTest::newRow("climbing out of Products")
        << QStringLiteral("crafted") << QStringLiteral("Products/../../evil.csv") << quint32(0100644);
    QTest::newRow("absolute path") << QStringLiteral("crafted") << QStringLiteral("@SANDBOX@/abs/evil.csv")
                                   << quint32(0100644);
    QTest::newRow("drive letter") << QStringLiteral("crafted") << QStringLiteral("C:/evil.csv") << quint32(0100644);
    QTest::newRow("backslashes") << QStringLiteral("crafted") << QStringLiteral("Products\\..\\..\\evil.csv")
                                 << quint32(0100644);
    QTest::newRow("link") << QStringLiteral("crafted") << QStringLiteral("Products/Roller/Prices/evil.csv")
                          << quint32(0120777);
    // The second would silently replace the first, or become a product of its own on Linux and
    // the same one on Windows.
    QTest::newRow("one name twice") << QStringLiteral("twice") << QStringLiteral("Products/Roller/Prices/Band A.csv")
                                    << quint32(0100644);
    QTest::newRow("names differing in case")
        << QStringLiteral("case") << QStringLiteral("Products/roller/Prices/Band B.csv") << quint32(0100644);
    // Made by Python's zipfile: small, but more files than any catalogue.
    QTest::newRow("too many entries") << QStringLiteral("many") << QString() << quint32(0);
}

void TestImportDialog::refusedFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, entryName);
    QFETCH(quint32, unixMode);

    const QString file = sandbox->path() + QStringLiteral("/refused.ulz");
    const bool crafted
        = kind == QLatin1String("crafted") || kind == QLatin1String("twice") || kind == QLatin1String("case");
    if (crafted) {
        entryName.replace(QStringLiteral("@SANDBOX@"), sandbox->path());
        // A good entry first, so unpacking has begun when the bad one comes.
        QVERIFY(craftArchive(file,
            { { QStringLiteral("Products/Roller/Prices/Band A.csv"), "1,2\n" },
                { entryName, unixMode == 0120777 ? "../../../../../evil.csv" : "evil", unixMode } }));
    } else if (kind == QLatin1String("too large")) {
        // Thousands of small tables, each claiming almost 4 GiB: terabytes in all.
        QVector<CraftedEntry> entries;
        for (int i = 0; i < 2000; ++i)
            entries.append({ QStringLiteral("Products/Roller/Prices/%1.csv").arg(i), "1,2\n" });
        QVERIFY(craftArchive(file, entries));
        QByteArray bytes = readAll(file);
        const quint32 claimed = 0xfffffff0u;
        for (int central = bytes.indexOf("PK\x01\x02"); central >= 0;
             central = bytes.indexOf("PK\x01\x02", central + 4)) {
            for (int i = 0; i < 4; ++i)
                bytes[central + 24 + i] = char(claimed >> (8 * i) & 0xff);
        }
        writeFile(file, bytes);
    } else if (kind == QLatin1String("many")) {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is not installed");
        const QString script = QStringLiteral("import sys, zipfile\n"
                                              "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                              "    for i in range(%1):\n"
                                              "        z.writestr('Products/P%d/Prices/%d.csv' % (i // 11, i), b'1')\n")
                                   .arg(ZipLimits::MaxEntries + 1);
        QVERIFY(ArchiveFixture::runTool(python, { QStringLiteral("-c"), script, file }));
    } else if (kind == QLatin1String("empty")) {
        QVERIFY(QDir().mkpath(sandbox->path() + QStringLiteral("/nothing")));
        QVERIFY(ZipUtils::compressFolder(file, sandbox->path() + QStringLiteral("/nothing"), true));
    } else {
        // A catalogue file with one sizeable table, then damaged.
        writeFile(sandbox->path() + QStringLiteral("/big/Products/Roller/Prices/Big.csv"), randomBytes(64 * 1024));
        QVERIFY(ZipUtils::compressFolder(file, sandbox->path() + QStringLiteral("/big"), true));
        QByteArray bytes = readAll(file);
        // The table's data follows its name in its local header; its central record is the last.
        const int dataStart = bytes.indexOf("Big.csv") + 7;
        const int central = bytes.lastIndexOf("PK\x01\x02");
        QVERIFY(dataStart > 7 && central > 0);
        if (kind == QLatin1String("not a zip")) {
            bytes = QByteArray(200, 'x');
        } else if (kind == QLatin1String("truncated")) {
            bytes.truncate(bytes.size() / 2);
        } else if (kind == QLatin1String("corrupt")) {
            bytes[dataStart + 1000] = char(bytes.at(dataStart + 1000) ^ 0x55);
        } else if (kind == QLatin1String("huge") || kind == QLatin1String("ratio")) {
            // 64 KiB of data that would unpack to almost 4 GiB, or to 20 MiB.
            const quint32 claimed = kind == QLatin1String("huge") ? 0xfffffff0u : 20u * 1024 * 1024;
            for (int i = 0; i < 4; ++i)
                bytes[central + 24 + i] = char(claimed >> (8 * i) & 0xff);
        }
        writeFile(file, bytes);
    }

    const QString temporary = sandbox->path() + QStringLiteral("/tmp");
    TemporaryLocation location(temporary);
    ScriptedInteraction ui;
    if (kind == QLatin1String("crafted"))
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^Refused catalogue file .* with the entry ")));
    if (kind == QLatin1String("too large") || kind == QLatin1String("huge") || kind == QLatin1String("ratio"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refused archive .* claiming ")));
    if (kind == QLatin1String("twice") || kind == QLatin1String("case") || kind == QLatin1String("many"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refused archive ")));
    {
        DlgImportData dialog(nullptr, QDir::toNativeSeparators(file));
        QCOMPARE(ui.messages().size(), 1);
        const Interaction::Message shown = ui.lastMessage();
        QCOMPARE(shown.kind, Interaction::Kind::Critical);
        QCOMPARE(shown.title, QStringLiteral("Ulvo"));
        const QString expected = QStringLiteral("Unable to uncompress:") + QDir::toNativeSeparators(file);
        if (kind == QLatin1String("crafted"))
            QCOMPARE(shown.text, expected + QStringLiteral("\nIt is not a valid catalogue file."));
        else if (kind == QLatin1String("too large") || kind == QLatin1String("huge") || kind == QLatin1String("ratio"))
            QCOMPARE(shown.text, expected + QStringLiteral("\nIt claims more data than a catalogue file can hold."));
        else if (kind == QLatin1String("twice"))
            QCOMPARE(shown.text,
                expected + QStringLiteral("\nIt holds two entries named Products/Roller/Prices/Band A.csv."));
        else if (kind == QLatin1String("case"))
            QCOMPARE(shown.text,
                expected
                    + QStringLiteral("\nIt holds both Products/Roller/ and Products/roller/, names that differ only in "
                                     "letter case, which Windows takes for one file."));
        else if (kind == QLatin1String("many"))
            QCOMPARE(shown.text,
                expected + QStringLiteral("\nIt holds more than %1 files and folders.").arg(ZipLimits::MaxEntries));
        else
            QCOMPARE(shown.text, expected);
        QCOMPARE(treeOfDialog(dialog)->topLevelItemCount(), 0);
        QVERIFY(!okButton(dialog)->isEnabled());
    }
    // Nothing anywhere in the test's folder but what the test made itself, and the temporary
    // folder is gone.
    const QStringList everything = treeOf(sandbox->path());
    for (const QString &path : everything)
        QVERIFY2(!path.contains(QLatin1String("evil")), qPrintable(path));
    QCOMPARE(treeOf(temporary), QStringList());
    QCOMPARE(filesOf(ws->productFolder()), QStringList());
}

void TestImportDialog::infoZipArchives_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("zip run inside the account folder") << QStringLiteral("inside");
    QTest::newRow("zip run on the account folder") << QStringLiteral("wrapped");
    // An older Windows tool writes "Products\\Win\\Prices\\Band 2.csv".
    QTest::newRow("names with backslashes") << QStringLiteral("backslashes");
}

void TestImportDialog::infoZipArchives()
{
    QFETCH(QString, kind);
    const QString zipTool = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (zipTool.isEmpty())
        QSKIP("zip is not installed");

    // An account folder of another installation, zipped by hand.
    const QString account = sandbox->path() + QStringLiteral("/Shop");
    makeTree(account, prefixed(QStringLiteral("Products/"), rollerFiles()) + names({ "Cfg/values.cfg" }));
    writeFile(account + QStringLiteral("/account.ini"), "[General]\naccount=retailer@example.com\n");
    const QString file = sandbox->path() + QStringLiteral("/byhand.ulz");
    if (kind == QLatin1String("wrapped")) {
        QVERIFY(run(
            zipTool, { QStringLiteral("-r"), QStringLiteral("-q"), file, QStringLiteral("Shop") }, sandbox->path()));
    } else if (kind == QLatin1String("inside")) {
        QVERIFY(run(zipTool, { QStringLiteral("-r"), QStringLiteral("-q"), file, QStringLiteral(".") }, account));
    } else {
        QVector<CraftedEntry> entries;
        for (const QString &path : filesOf(account))
            entries.append({ QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')),
                readAll(account + QLatin1Char('/') + path) });
        QVERIFY(craftArchive(file, entries));
    }

    // The same folder as our own export packs it offers the same tree.
    const QString ours = sandbox->path() + QStringLiteral("/ours.ulz");
    QVERIFY(ZipUtils::compressFolder(ours, account, true));
    QStringList expected;
    {
        DlgImportData reference(nullptr, ours);
        expected = itemPaths(reference);
    }
    QCOMPARE(expected.size(), 12);
    expected.sort();

    ScriptedInteraction ui;
    ui.answer(Interaction::Ok);
    ui.answer(Interaction::Yes);
    DlgImportData dialog(nullptr, file);
    QStringList offered = itemPaths(dialog);
    offered.sort();
    QCOMPARE(offered, expected);
    QVERIFY(check(dialog, QStringLiteral("Products/")));
    okButton(dialog)->click();
    QCOMPARE(ui.messageTexts().constFirst(), QStringLiteral("Number of items imported: 9"));
    for (const QString &path : rollerFiles())
        QCOMPARE(readAll(ws->productFolder() + path), content(QStringLiteral("Products/") + path));
    // Its settings were made for this account and are taken on Yes.
    QCOMPARE(readAll(ws->cfgFolder() + QStringLiteral("values.cfg")), content(QStringLiteral("Cfg/values.cfg")));
}

void TestImportDialog::cancelWhileUnpacking()
{
    // A large file shows a progress box while it is unpacked; its Cancel stops the unpacking,
    // leaves nothing behind, shows no message and closes the dialog.
    const QString source = sandbox->path() + QStringLiteral("/big");
    writeFile(source + QStringLiteral("/Products/Roller/Prices/Band A.csv"), "1,2\n");
    for (int i = 0; i < 3; ++i)
        writeFile(source + QStringLiteral("/Products/Roller/Prices/Big%1.csv").arg(i), randomBytes(8 * 1024 * 1024));
    const QString file = sandbox->path() + QStringLiteral("/big.ulz");
    QVERIFY(ZipUtils::compressFolder(file, source, true));
    const QString temporary = sandbox->path() + QStringLiteral("/tmp");
    TemporaryLocation location(temporary);

    ScriptedInteraction ui;
    int boxes = 0;
    QTimer clicker;
    clicker.setInterval(5);
    connect(&clicker, &QTimer::timeout, this, [&boxes]() {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            auto *box = qobject_cast<QProgressDialog *>(window);
            if (box && box->objectName() == QLatin1String("unpackProgress") && box->isVisible()
                && !box->wasCanceled()) {
                ++boxes;
                QTest::mouseClick(box->findChild<QPushButton *>(), Qt::LeftButton);
            }
        }
    });
    clicker.start();
    DlgImportData dialog(nullptr, file);
    clicker.stop();
    QCOMPARE(boxes, 1);
    QSignalSpy closed(&dialog, &QDialog::rejected);
    QVERIFY(ui.messages().isEmpty());
    QCOMPARE(treeOfDialog(dialog)->topLevelItemCount(), 0);
    QCOMPARE(treeOf(temporary), QStringList());
    QTRY_COMPARE(closed.count(), 1);
}

void TestImportDialog::cancelWhileImportingSaysWhatWentIn()
{
    // Many items get a progress box while they are moved in; its Cancel stops the import, and
    // the message names exactly the items that went in: they are in the catalogue, no other is.
    QStringList files;
    for (int product = 0; product < 60; ++product) {
        for (int band = 0; band < 10; ++band)
            files << QStringLiteral("Products/P%1/Prices/Band %2.csv").arg(product, 2, 10, QLatin1Char('0')).arg(band);
    }
    const QString file = catalogueFile(files);
    QVERIFY(!file.isEmpty());

    ScriptedInteraction ui;
    DlgImportData dialog(nullptr, file);
    QVERIFY(check(dialog, QStringLiteral("Products/")));
    // Cancel is pressed once the box has shown some progress.
    QSet<QObject *> boxes;
    EventWatcher watcher([&boxes](QObject *object, QEvent *event) {
        auto *box = qobject_cast<QProgressDialog *>(object);
        if (event->type() == QEvent::Show && box && box->objectName() == QLatin1String("importProgress")
            && !boxes.contains(box)) {
            boxes.insert(box);
            auto *bar = box->findChild<QProgressBar *>();
            QObject::connect(bar, &QProgressBar::valueChanged, box, [box](int value) {
                if (value >= 20 && !box->wasCanceled())
                    QTest::mouseClick(box->findChild<QPushButton *>(), Qt::LeftButton);
            });
        }
    });
    okButton(dialog)->click();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(dialog.result() != QDialog::Accepted);

    QCOMPARE(ui.messages().size(), 1);
    QStringList lines = ui.messageTexts().constFirst().split(QLatin1Char('\n'));
    QCOMPARE(lines.takeFirst(), QStringLiteral("The import was cancelled. Only these items were imported:"));
    QStringList named;
    while (!lines.isEmpty() && lines.constFirst().startsWith(QLatin1String("Products/")))
        named << lines.takeFirst();
    QVERIFY(!named.isEmpty());
    QVERIFY(named.size() < files.size());
    QCOMPARE(lines, QStringList({ QString(), QStringLiteral("Number of items imported: %1").arg(named.size()) }));
    QStringList inCatalogue;
    for (const QString &path : filesOf(ws->productFolder()))
        inCatalogue << QStringLiteral("Products/") + path;
    named.sort();
    QCOMPARE(inCatalogue, named);
    for (const QString &path : qAsConst(named))
        QCOMPARE(readAll(ws->productFolder() + path.mid(9)), content(path));
}

ULVO_GUI_TEST_MAIN(TestImportDialog)
#include "tst_importdialog.moc"
