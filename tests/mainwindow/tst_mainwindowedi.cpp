// The main window with order transfer: headings of new tables with and without the supplier code
// columns, and the code-column update run from the settings while a table is shown and edited.

#include "mainwindow/mainwindow.h"
#include "scriptedinteraction.h"
#include "settings/edisettingswidget.h"
#include "testmain.h"
#include "testworkspace.h"
#include "widgets/inputdialogs.h"
#include "windowtest.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QUndoStack>

#include <memory>

using WindowTest::child;

// Each slot gets a fresh workspace from init, checked with isValid, and a fresh scripted
// interaction; cleanup destroys both in reverse order.
class TestMainWindowEdi : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newTableHeadings_data();
    void newTableHeadings();
    void codeColumnsAddedWhileShown();

private:
    // QDir::mkpath creates any missing parents, so the product folder itself appears along with
    // its first subfolder.
    void makeProduct(const QString &name) const
    {
        for (const char *sub : { "Prices", "Ranges", "Extras" })
            QDir().mkpath(m_workspace->productFolder() + name + QLatin1Char('/') + QLatin1String(sub));
    }
    // Answers the next name question.
    void typeName(const QString &name) const
    {
        // The handler is queued before the click that opens the dialog. It assumes that dialog is
        // a GetInputStringDialog, types the name into its line edit, and returns Accepted as if OK
        // had been pressed.
        m_script->handleDialog([name](QObject *dialog) {
            QTest::keyClicks(qobject_cast<GetInputStringDialog *>(dialog)->lineEdit(), name);
            return int(QDialog::Accepted);
        });
    }

    std::unique_ptr<TestWorkspace> m_workspace;
    std::unique_ptr<ScriptedInteraction> m_script;
};

void TestMainWindowEdi::init()
{
    m_workspace = std::make_unique<TestWorkspace>();
    QVERIFY(m_workspace->isValid());
    m_script = std::make_unique<ScriptedInteraction>();
}

void TestMainWindowEdi::cleanup()
{
    // The scripted interaction is reset before the workspace, the reverse of the order init built
    // them in.
    m_script.reset();
    m_workspace.reset();
}

void TestMainWindowEdi::newTableHeadings_data()
{
    // In each row, edi is the edi.cfg content and the two headings are the expected first lines of
    // the new range and extras CSV files.
    QTest::addColumn<QByteArray>("edi");
    QTest::addColumn<QByteArray>("rangeHeading");
    QTest::addColumn<QByteArray>("extrasHeading");
    // A product without pattern columns.
    const QByteArray range = "Range,Colour,Band,Max Width,Min Width,Max Drop";
    const QByteArray extras = "Extra,Pricing a,Cost a,Pricing b,Cost b";
    // An empty QByteArray makes newTableHeadings skip writing edi.cfg, so this row runs with no
    // file at all.
    QTest::newRow("no edi.cfg") << QByteArray() << range << extras;
    QTest::newRow("turned off") << QByteArray("[General]\nediEnabled=false\n") << range << extras;
    // With ediEnabled=true the range heading starts with "Type Code,Fabric Code,". The extras
    // heading starts with "Code,", giving "Code,Extra,Pricing a,Cost a,Pricing b,Cost b".
    QTest::newRow("turned on") << QByteArray("[General]\nediEnabled=true\n") << "Type Code,Fabric Code," + range
                               << "Code," + extras;
}

void TestMainWindowEdi::newTableHeadings()
{
    QFETCH(QByteArray, edi);
    if (!edi.isEmpty())
        m_workspace->writeFile(m_workspace->cfgFolder() + "edi.cfg"_s, edi);
    makeProduct("Roller"_s);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    child<QTabWidget>(&window, "tabWidget_top")->setCurrentIndex(1);
    // Each typeName must come before its click, because the queued answer serves the dialog that
    // the click opens.
    typeName("Supplier"_s);
    QTest::mouseClick(child<QPushButton>(&window, "btnAddSupplier"), Qt::LeftButton);
    typeName("Brackets"_s);
    QTest::mouseClick(child<QPushButton>(&window, "btnAddExtras"), Qt::LeftButton);

    const QByteArray ranges = m_workspace->readFile("Products/Roller/Ranges/Supplier.csv"_s);
    const QByteArray extras = m_workspace->readFile("Products/Roller/Extras/Brackets.csv"_s);
    // left(indexOf('\n')) keeps only the heading line, and trimmed drops a trailing '\r' or
    // spaces. A file with no newline gives -1, and left(-1) returns the whole array.
    QTEST(ranges.left(ranges.indexOf('\n')).trimmed(), "rangeHeading");
    QTEST(extras.left(extras.indexOf('\n')).trimmed(), "extrasHeading");
}

void TestMainWindowEdi::codeColumnsAddedWhileShown()
{
    // Order transfer is on from the start, but the range file written next has no code columns, so
    // only the settings button can add them.
    m_workspace->writeFile(m_workspace->cfgFolder() + "edi.cfg"_s, "[General]\nediEnabled=true\n");
    makeProduct("Roller"_s);
    m_workspace->writeFile("Products/Roller/Ranges/Supplier.csv"_s,
        "Range,Colour,Band,Max Width,Min Width,Max Drop\nAlto,White,A,3000,400,3000\n");
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Makes the window active so the keys typed into the table cell reach it.
    QApplication::setActiveWindow(&window);
    child<QTabWidget>(&window, "tabWidget_top")->setCurrentIndex(1);
    auto *view = child<QTableView>(&window, "tblSupplier");
    // Changes row 0, column 1 (Colour) from White to Ivory without saving, so the Ranges dirty
    // flag is set.
    WindowTest::typeIntoCell(view, 0, 1, "Ivory"_s);
    QVERIFY(window.dirty() & MainWindow::Ranges);

    // A standalone settings widget; connectEdiSettings links it to this window, so its button acts
    // on the table the window shows.
    EdiSettingsWidget settings;
    window.connectEdiSettings(&settings);
    settings.show();
    QTest::mouseClick(child<QPushButton>(&settings, "addCodeCols_btn"), Qt::LeftButton);

    // The edit made before is in the file, behind the new columns, and the window shows them.
    const QByteArray saved = m_workspace->readFile("Products/Roller/Ranges/Supplier.csv"_s);
    QVERIFY2(saved.startsWith("Type Code,Fabric Code,Range,Colour"), saved.constData());
    // ",,Alto,Ivory,A" shows that the unsaved edit was written too: two empty code fields, then
    // the row with Ivory in place of White.
    QVERIFY2(saved.contains(",,Alto,Ivory,A"), saved.constData());
    // The view is looked up again by name, so the checks read the view that now carries
    // tblSupplier.
    view = child<QTableView>(&window, "tblSupplier");
    QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(), "Type Code"_s);
    // The edited colour is now in column 3, because the two code columns shifted Colour over from
    // column 1.
    QCOMPARE(view->model()->index(0, 3).data().toString(), "Ivory"_s);
    // After the column rewrite there is no undo step and no Ranges dirty flag: the earlier edit
    // counts as saved.
    QVERIFY(!window.undoStack()->canUndo());
    QVERIFY(!(window.dirty() & MainWindow::Ranges));
}

ULVO_GUI_TEST_MAIN(TestMainWindowEdi)
#include "tst_mainwindowedi.moc"
