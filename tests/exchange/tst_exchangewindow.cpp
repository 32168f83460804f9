// Export and import from the real main window: the menu actions, the export dialog's choices,
// a catalogue file taken to another account, dropped files, files handed over by a second
// launch, and the backup offered before the catalogue is cleared.
#include "scriptedinteraction.h"
#include "testmain.h"
#include "testworkspace.h"

#include "app/workspace.h"
#include "exchange/dlgexportdata.h"
#include "exchange/dlgimportdata.h"
#include "exchange/ziputils.h"
#include "exchangefixture.h"
#include "mainwindow/mainwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>

using namespace Fixture;

namespace {

QAction *action(MainWindow &window, const char *name)
{
    // Actions are found by object name. findChild returns null if no child has that name.
    return window.findChild<QAction *>(QLatin1String(name));
}

QStringList products(MainWindow &window)
{
    // The names are read from the cbProducts combo box in item order, which is what the window
    // shows after an import or a clear.
    QStringList names;
    auto *box = window.findChild<QComboBox *>(QStringLiteral("cbProducts"));
    for (int i = 0; i < box->count(); ++i)
        names << box->itemText(i);
    return names;
}

// Answers the export dialog: fills in the file, leaves out the named products, sets the check
// boxes and presses OK (or Cancel when the file is empty).
std::function<int(QObject *)> exportAnswer(
    const QString &file, const QStringList &leftOut = {}, bool excludePriceChanges = false, bool includeSettings = true)
{
    // The handler receives every dialog that ScriptedInteraction opens and rejects anything that
    // is not a DlgExportData. It captures by value, so it outlives this call.
    return [=](QObject *object) {
        auto *dialog = qobject_cast<DlgExportData *>(object);
        if (!dialog)
            return int(QDialog::Rejected);
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        // An empty file means Cancel. Tests use this to decline a backup or to end an export
        // without writing.
        if (file.isEmpty()) {
            buttons->button(QDialogButtonBox::Cancel)->click();
            return dialog->result();
        }
        dialog->findChild<QLineEdit *>(QStringLiteral("filePath_le"))->setText(QDir::toNativeSeparators(file));
        // Only the direct children of the first top-level item are matched against leftOut by
        // their column-0 text, so a deeper folder of the same name keeps its check.
        QTreeWidgetItem *top = dialog->findChild<QTreeWidget *>(QStringLiteral("treeWidget"))->topLevelItem(0);
        for (int i = 0; i < top->childCount(); ++i) {
            if (leftOut.contains(top->child(i)->text(0)))
                top->child(i)->setCheckState(0, Qt::Unchecked);
        }
        dialog->findChild<QCheckBox *>(QStringLiteral("chk_productsOnly"))->setChecked(excludePriceChanges);
        dialog->findChild<QCheckBox *>(QStringLiteral("chk_exportSettings"))->setChecked(includeSettings);
        buttons->button(QDialogButtonBox::Ok)->click();
        // The result is read after the click, so the script returns the code the dialog set when
        // it closed.
        return dialog->result();
    };
}

// Answers the import dialog: checks everything and presses OK.
int importEverything(QObject *object)
{
    auto *dialog = qobject_cast<DlgImportData *>(object);
    if (!dialog)
        return int(QDialog::Rejected);
    auto *tree = dialog->findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
    // An empty tree is rejected without pressing OK.
    if (tree->topLevelItemCount() == 0)
        return int(QDialog::Rejected);
    // Only the first top-level item is checked. The tests then expect every product in the file to
    // be imported.
    tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
    dialog->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    return dialog->result();
}

} // namespace

class TestExchangeWindow : public QObject
{
    Q_OBJECT

private:
    // The folder is renewed per test function by init and cleanup, and holds catalogue files,
    // sources and export targets.
    std::unique_ptr<QTemporaryDir> out;

    // A catalogue file with one product, made for the account retailer@example.com.
    QString catalogueFile(const QString &name, const QString &product = QStringLiteral("Roller"))
    {
        // The source folder is named after the file, so two calls in one test do not share a tree.
        const QString source = out->path() + QStringLiteral("/source-") + name;
        makeTree(source, QStringList { QStringLiteral("Products/") + product + QStringLiteral("/Prices/Band A.csv") });
        const QString file = out->path() + QLatin1Char('/') + name;
        // An empty string marks a failed compress, and callers QVERIFY it.
        return ZipUtils::compressFolder(file, source, true) ? file : QString();
    }

private slots:
    void init() { out = std::make_unique<QTemporaryDir>(); }
    void cleanup() { out.reset(); }

    void exportThenImportIntoAnotherAccount();
    void exportDialogChoices();
    void droppedCatalogueFiles();
    void secondLaunch_data();
    void secondLaunch();
    void clearCatalogueOnlyAfterTheBackup();
};

void TestExchangeWindow::exportThenImportIntoAnotherAccount()
{
    // The file lies outside both workspaces, so it survives the first workspace's scope and is
    // read by the second.
    const QString file = out->path() + QStringLiteral("/shop.ulz");
    {
        TestWorkspace::Options options;
        options.accountName = QStringLiteral("Shop");
        TestWorkspace ws(options);
        QVERIFY(ws.isValid());
        makeTree(ws.accountFolder(), sampleCatalogue());
        ScriptedInteraction ui;
        MainWindow window;
        QVERIFY(action(window, "actionExport_Data")->isEnabled());
        QVERIFY(window.acceptDrops());
        // Venetian is left out, and the import below must not bring it.
        ui.handleDialog(exportAnswer(file, { QStringLiteral("Venetian") }));
        action(window, "actionExport_Data")->trigger();
        QCOMPARE(ui.dialogClasses(), QStringList { QStringLiteral("DlgExportData") });
        QCOMPARE(
            ui.lastMessage().text, QStringLiteral("Successfully Exported to : \n") + QDir::toNativeSeparators(file));
        // exportDir stores the folder of the file just written, not the file itself.
        QCOMPARE(Utils::Workspace::appSettings().value(QStringLiteral("exportDir")).toString(), out->path());
    }

    // Another installation of the same retailer takes the file in.
    TestWorkspace::Options options;
    options.accountName = QStringLiteral("Branch");
    TestWorkspace ws(options);
    QVERIFY(ws.isValid());
    // This values.cfg content must be replaced by the exported settings at the end.
    writeFile(ws.cfgFolder() + QStringLiteral("values.cfg"), "branch");
    ScriptedInteraction ui;
    MainWindow window;
    QVERIFY(products(window).isEmpty());
    // All answers are queued before the trigger and consumed in order. The chooser gets the file
    // and the dialog gets importEverything. Ok then closes the result message and Yes answers the
    // question that follows.
    ui.chooseFile(file);
    ui.handleDialog(importEverything);
    ui.answer(Interaction::Ok);
    ui.answer(Interaction::Yes);
    action(window, "actionImport_Data")->trigger();

    QCOMPARE(ui.fileRequests().size(), 1);
    QCOMPARE(ui.fileRequests().constFirst().caption, QStringLiteral("Select UlvoData Import File"));
    QCOMPARE(ui.fileRequests().constFirst().filter, QStringLiteral("ulvo catalogue (*.ulz);; All files (*.*)"));
    QCOMPARE(ui.dialogClasses(), QStringList { QStringLiteral("DlgImportData") });
    // The first message is the result of the import itself.
    QCOMPARE(ui.messageTexts().constFirst(), QStringLiteral("Number of items imported: 9"));
    QCOMPARE(Utils::Workspace::appSettings().value(QStringLiteral("importDir")).toString(), out->path());
    // The window lists the imported products at once; the one left out of the export is absent.
    QCOMPARE(products(window), names({ "Cfg", "Roller" }));
    QCOMPARE(readAll(ws.productFolder() + QStringLiteral("Roller/Prices/Band A.csv")),
        content(QStringLiteral("Products/Roller/Prices/Band A.csv")));
    // Extras' setting.ini arrives because the export kept % price changes.
    QCOMPARE(readAll(ws.productFolder() + QStringLiteral("Roller/Extras/Prices/setting.ini")),
        content(QStringLiteral("Products/Roller/Extras/Prices/setting.ini")));
    QVERIFY(!QFileInfo::exists(ws.productFolder() + QStringLiteral("Venetian")));
    QCOMPARE(readAll(ws.cfgFolder() + QStringLiteral("values.cfg")), content(QStringLiteral("Cfg/values.cfg")));
}

void TestExchangeWindow::exportDialogChoices()
{
    TestWorkspace ws;
    QVERIFY(ws.isValid());
    makeTree(ws.accountFolder(), sampleCatalogue());
    ScriptedInteraction ui;
    MainWindow window;

    // The first export proposes today's file in the documents folder with the default choices.
    const QString existing = out->path() + QStringLiteral("/existing.ulz");
    writeFile(existing, "keep me");
    ui.handleDialog([&](QObject *object) {
        auto *dialog = qobject_cast<DlgExportData *>(object);
        // On first use, the dialog proposes the documents folder and today's name in ddMMyy form.
        const QString proposed = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
            + QStringLiteral("/UlvoData_") + QDate::currentDate().toString(QStringLiteral("ddMMyy"))
            + QStringLiteral(".ulz");
        // The checks run in a lambda called at once because QCOMPARE and QVERIFY return on
        // failure, which the int-returning handler cannot do.
        [&] {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Export Data"));
            QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("filePath_le"))->text(),
                QDir::toNativeSeparators(proposed));
            QVERIFY(!dialog->findChild<QCheckBox *>(QStringLiteral("chk_productsOnly"))->isChecked());
            QVERIFY(dialog->findChild<QCheckBox *>(QStringLiteral("chk_exportSettings"))->isChecked());
        }();
        // The dialog is then answered with the existing file, % price changes excluded and
        // settings off.
        return exportAnswer(existing, {}, true, false)(object);
    });
    // No declines the overwrite question.
    ui.answer(Interaction::No);
    action(window, "actionExport_Data")->trigger();
    // Declining to overwrite writes and stores nothing.
    QCOMPARE(ui.messages().size(), 1);
    QCOMPARE(ui.lastMessage().title, QStringLiteral("Ulvo Export"));
    QCOMPARE(ui.lastMessage().text, QStringLiteral("Overwrite existing file ?\n") + QDir::toNativeSeparators(existing));
    QCOMPARE(readAll(existing), QByteArray("keep me"));
    // After a decline, neither the choices nor the folder are stored.
    QVERIFY(!Utils::Workspace::appSettings().contains(QStringLiteral("exportProductsOnly")));
    QVERIFY(!Utils::Workspace::appSettings().contains(QStringLiteral("exportDir")));

    // The file chooser sets the file and the folder; the choices are remembered.
    const QString chosen = out->path() + QStringLiteral("/trade/prices.ulz");
    QVERIFY(QDir().mkpath(out->path() + QStringLiteral("/trade")));
    // clear resets the scripted answers and recorded dialogs and messages before the next export.
    ui.clear();
    ui.chooseFile(chosen);
    ui.handleDialog([&](QObject *object) {
        auto *dialog = qobject_cast<DlgExportData *>(object);
        // The file button asks the chooser, which returns the path queued above.
        dialog->findChild<QPushButton *>(QStringLiteral("btnFilePath"))->click();
        dialog->findChild<QCheckBox *>(QStringLiteral("chk_productsOnly"))->setChecked(true);
        dialog->findChild<QCheckBox *>(QStringLiteral("chk_exportSettings"))->setChecked(false);
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
        return dialog->result();
    });
    action(window, "actionExport_Data")->trigger();
    QCOMPARE(ui.fileRequests().constFirst().caption, QStringLiteral("UlvoData Export File"));
    QCOMPARE(ui.fileRequests().constFirst().filter, QStringLiteral("ulvo catalogue (*.ulz)"));
    QCOMPARE(ui.lastMessage().text, QStringLiteral("Successfully Exported to : \n") + QDir::toNativeSeparators(chosen));
    // With settings off and % price changes excluded, only tables and prod.ini under Products
    // remain. Products/Cfg stays because it is a product.
    QCOMPARE(archiveFiles(chosen),
        names({ "Products/Cfg/Prices/Band C.csv", "Products/Roller/Extras/Brackets.csv",
            "Products/Roller/Extras/Prices/Motor.csv", "Products/Roller/Extras/_info.csv",
            "Products/Roller/Prices/Band A.csv", "Products/Roller/Ranges/Fabrics.csv", "Products/Roller/prod.ini",
            "Products/Venetian/Prices/Band 1.csv", "Products/Venetian/Ranges/Roller/Slats.csv" }));

    ui.clear();
    ui.handleDialog([&](QObject *object) {
        auto *dialog = qobject_cast<DlgExportData *>(object);
        [&] {
            // The next proposal uses the remembered folder with today's name, not the chosen file
            // name, and the remembered boxes.
            QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("filePath_le"))->text(),
                QDir::toNativeSeparators(out->path() + QStringLiteral("/trade/UlvoData_")
                    + QDate::currentDate().toString(QStringLiteral("ddMMyy")) + QStringLiteral(".ulz")));
            QVERIFY(dialog->findChild<QCheckBox *>(QStringLiteral("chk_productsOnly"))->isChecked());
            QVERIFY(!dialog->findChild<QCheckBox *>(QStringLiteral("chk_exportSettings"))->isChecked());
        }();
        return exportAnswer(QString())(object);
    });
    action(window, "actionExport_Data")->trigger();
    // Cancelling shows no message and writes nothing into trade, yet export/size is stored.
    QCOMPARE(ui.dialogClasses().size(), 1);
    QVERIFY(ui.messages().isEmpty());
    QCOMPARE(treeOf(out->path() + QStringLiteral("/trade")), names({ "prices.ulz" }));
    QVERIFY(Utils::Workspace::appSettings().contains(QStringLiteral("export/size")));

    // A file that cannot be written is reported; the export folder stays.
    ui.clear();
    // The path lies under a regular file, so the archive cannot be created.
    ui.handleDialog(exportAnswer(existing + QStringLiteral("/inside-a-file.ulz")));
    action(window, "actionExport_Data")->trigger();
    QCOMPARE(ui.lastMessage().kind, Interaction::Kind::Critical);
    QCOMPARE(ui.lastMessage().text, QStringLiteral("Failed to export file\nFailed to  compress data"));
    // exportDir still names trade, the folder of the last successful export.
    QCOMPARE(Utils::Workspace::appSettings().value(QStringLiteral("exportDir")).toString(),
        out->path() + QStringLiteral("/trade"));
}

void TestExchangeWindow::droppedCatalogueFiles()
{
    TestWorkspace ws;
    QVERIFY(ws.isValid());
    // The upper-case name checks that the extension is matched in any letter case.
    const QString file = catalogueFile(QStringLiteral("DROPPED.ULZ"));
    // This is a valid archive whose .zip extension is not taken.
    const QString zip = catalogueFile(QStringLiteral("other.zip"), QStringLiteral("Venetian"));
    QVERIFY(!file.isEmpty() && !zip.isEmpty());
    ScriptedInteraction ui;
    MainWindow window;

    // Both events are sent synchronously. The result is true only if the window accepted the enter
    // and the drop.
    const auto drag = [&](const QString &path) {
        QMimeData mime;
        mime.setUrls({ QUrl::fromLocalFile(path) });
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        return enter.isAccepted() && drop.isAccepted();
    };

    // A zip file that is not a catalogue file is not taken.
    QVERIFY(!drag(zip));
    // The QTRY_COMPARE below shows that the import may start after the drop returns, so the test
    // waits before checking that no dialog appeared.
    QTest::qWait(50);
    QVERIFY(ui.dialogClasses().isEmpty());

    // The extension counts in any letter case.
    ui.handleDialog(importEverything);
    QVERIFY(drag(file));
    QTRY_COMPARE(ui.dialogClasses(), QStringList { QStringLiteral("DlgImportData") });
    QCOMPARE(ui.messageTexts(), QStringList { QStringLiteral("Number of items imported: 1") });
    // The products list is refreshed after the dropped import.
    QCOMPARE(products(window), names({ "Roller" }));
}

void TestExchangeWindow::secondLaunch_data()
{
    QTest::addColumn<QString>("handedOver"); // "@FILE@" stands for the catalogue file's path
    QTest::addColumn<bool>("opened");
    // The critical log line of a file that is not opened.
    QTest::addColumn<QString>("logged");
    QTest::newRow("path") << QStringLiteral("@FILE@") << true << QString();
    QTest::newRow("path with file:///") << QStringLiteral("file://@FILE@") << true << QString();
    QTest::newRow("missing file") << QStringLiteral("@FILE@.gone") << false
                                  << QStringLiteral("@FILE@.gone does not exist");
    QTest::newRow("too small to be a catalogue")
        << QStringLiteral("@SMALL@") << false << QStringLiteral("Invalid ulz file, too small @SMALL@");
}

void TestExchangeWindow::secondLaunch()
{
    QFETCH(QString, handedOver);
    QFETCH(bool, opened);
    QFETCH(QString, logged);
    TestWorkspace ws;
    QVERIFY(ws.isValid());
    const QString file = catalogueFile(QStringLiteral("handed.ulz"));
    QVERIFY(!file.isEmpty());
    const QString small = out->path() + QStringLiteral("/small.ulz");
    writeFile(small, QByteArray(99, 'x'));
    // The placeholders are replaced at run time because the paths depend on the temporary folder.
    handedOver.replace(QStringLiteral("@FILE@"), file).replace(QStringLiteral("@SMALL@"), small);
    logged.replace(QStringLiteral("@FILE@"), file).replace(QStringLiteral("@SMALL@"), small);
    // "imp" is set before the call and must be gone afterwards in every row, whether or not the
    // file opens.
    Utils::Workspace::appSettings().setValue(QStringLiteral("imp"), file);

    ScriptedInteraction ui;
    MainWindow window;
    ui.handleDialog(importEverything);
    if (!logged.isEmpty())
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(logged));
    window.openUlzFile(handedOver);

    QVERIFY(!Utils::Workspace::appSettings().contains(QStringLiteral("imp")));
    QCOMPARE(ui.dialogClasses().size(), opened ? 1 : 0);
    QCOMPARE(products(window), opened ? names({ "Roller" }) : QStringList());
    if (!opened)
        QVERIFY(ui.messages().isEmpty());
}

void TestExchangeWindow::clearCatalogueOnlyAfterTheBackup()
{
    TestWorkspace ws;
    QVERIFY(ws.isValid());
    makeTree(ws.accountFolder(), sampleCatalogue());
    ScriptedInteraction ui;
    MainWindow window;

    // The backup is cancelled: nothing is cleared and no second question comes.
    ui.answer(Interaction::Yes);
    ui.handleDialog(exportAnswer(QString()));
    action(window, "actionClear_Catalogue")->trigger();
    // No question about clearing follows a cancelled backup, and the products stay listed.
    QCOMPARE(ui.messages().size(), 1);
    QCOMPARE(products(window), names({ "Cfg", "Roller", "Venetian" }));

    // The backup is written, then the catalogue goes.
    const QString backup = out->path() + QStringLiteral("/before-clearing.ulz");
    ui.clear();
    // The answers come in order: Yes to the backup offer, the dialog with a file, Ok to the
    // success message, then Yes to the clear question.
    ui.answer(Interaction::Yes);
    ui.handleDialog(exportAnswer(backup));
    ui.answer(Interaction::Ok);
    ui.answer(Interaction::Yes);
    action(window, "actionClear_Catalogue")->trigger();
    QCOMPARE(ui.lastMessage().text, QStringLiteral("Clear your catalogue?\nThis will delete all your catalogue data."));
    // After clearing, the window lists no products.
    QVERIFY(products(window).isEmpty());
    QStringList everything = sampleCatalogue() << QStringLiteral("account.ini");
    everything.sort();
    // The backup holds the whole sample catalogue plus account.ini. It is sorted to match
    // archiveFiles' order.
    QCOMPARE(archiveFiles(backup), everything);
}

ULVO_GUI_TEST_MAIN(TestExchangeWindow)
#include "tst_exchangewindow.moc"
