/*
 * Tests the ProductMeasuresEtc form against a throwaway workspace by loading a product folder into
 * it and driving it with mouse clicks and scripted text answers. After each step the test compares
 * the list the form shows with the measures stored in that folder's prod.ini. init builds the
 * workspace, the empty Roller folder, the scripted interaction and a shown form in that order, and
 * cleanup destroys them in reverse. The helpers read prod.ini back through QSettings with
 * IniFiles::format(), find widgets by object name, and select rows by clicking the centre of each
 * row's visual rectangle.
 */
#include "app/inifiles.h"
#include "mainwindow/productmeasuresetc.h"
#include "scriptedinteraction.h"
#include "testmain.h"
#include "testworkspace.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QSettings>

#include <memory>

class TestProductMeasuresEtc : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestWorkspace> m_workspace;
    // Records each text request and message box, and supplies the answers queued with typeText; a
    // null QString answer acts as a cancelled dialog.
    std::unique_ptr<ScriptedInteraction> m_interaction;
    std::unique_ptr<ProductMeasuresEtc> m_form;

    // Roller is created in init as an empty folder; prod.ini does not exist until the form writes
    // it.
    QString productFolder() const { return m_workspace->productFolder() + QStringLiteral("Roller"); }
    QString iniFile() const { return productFolder() + QStringLiteral("/prod.ini"); }

    // Reads the list straight from the file, so the checks prove what was stored and not only what
    // the list shows; a missing key gives an empty list.
    QStringList storedMeasures() const
    {
        return QSettings(iniFile(), IniFiles::format()).value(QStringLiteral("measures")).toStringList();
    }

    // Hides WindowTest::child inside this class, so every lookup searches the form.
    template <typename T> T *child(const char *name) const { return WindowTest::child<T>(m_form.get(), name); }
    QListView *list() const { return child<QListView>("measures_lv"); }

    void click(const char *button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }

    // Clicks the centre of the row as a user would, then checks that the click made that row
    // current before the test goes on.
    void selectRow(int row)
    {
        const QRect rect = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QCOMPARE(list()->currentIndex().row(), row);
    }

    // The answer has to be queued before the click, because the button opens the text dialog that
    // consumes it.
    void addByButton(const QString &text)
    {
        m_interaction->typeText(text);
        click("btnAddMeasure");
    }

private slots:
    void init()
    {
        m_workspace = std::make_unique<TestWorkspace>();
        QVERIFY(m_workspace->isValid());
        QVERIFY(QDir().mkpath(productFolder()));
        m_interaction = std::make_unique<ScriptedInteraction>();
        m_form = std::make_unique<ProductMeasuresEtc>();
        // A fixed size keeps the list rows and the check box large enough for the clicks at
        // computed positions to land.
        m_form->resize(1056, 680);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void cleanup()
    {
        m_form.reset();
        m_interaction.reset();
        m_workspace.reset();
    }

    // Without prod.ini the form is empty and unchecked; the first change creates the file. New
    // entries go to the end in the order typed; one differing only in letter case, a blank one
    // and a cancelled dialog add nothing.
    void addMeasures()
    {
        // No prod.ini exists yet, so the form loads empty and unchecked and must not create the
        // file just by loading.
        m_form->load(productFolder());
        QVERIFY(m_form->isEnabled());
        QCOMPARE(list()->model()->rowCount(), 0);
        QVERIFY(!child<QCheckBox>("includeStd_chk")->isChecked());
        QVERIFY(!QFile::exists(iniFile()));

        // Surrounding spaces are trimmed, so this is stored as "Recess"; this first change also
        // creates prod.ini.
        addByButton(QStringLiteral("  Recess "));
        QCOMPARE(m_interaction->textRequests().last().title, QStringLiteral("Measure Types"));
        QCOMPARE(m_interaction->textRequests().last().label, QStringLiteral("Enter a new measure type"));
        QVERIFY(m_interaction->textRequests().last().text.isEmpty());
        QVERIFY(QFile::exists(iniFile()));
        addByButton(QStringLiteral("Glass size"));
        addByButton(QStringLiteral("RECESS"));
        addByButton(QStringLiteral("   "));
        addByButton(QString()); // cancelled

        const QStringList expected { QStringLiteral("Recess"), QStringLiteral("Glass size") };
        QCOMPARE(m_form->shownMeasures(), expected);
        QCOMPARE(storedMeasures(), expected);
        QCOMPARE(m_interaction->textRequests().size(), 5);
        // Rejected entries are dropped silently, with no message box.
        QVERIFY(m_interaction->messages().isEmpty());
    }

    // Edit (button or double click) starts from the row's text and may make a duplicate; remove
    // takes the current row out of the list and the file. Without a current row neither asks.
    void editAndRemove()
    {
        // The temporary QSettings writes the list when it is destroyed at the end of the
        // statement, so the file holds three measures before load.
        QSettings(iniFile(), IniFiles::format())
            .setValue(QStringLiteral("measures"),
                QStringList { QStringLiteral("Recess"), QStringLiteral("Blind Size"), QStringLiteral("Glass") });
        m_form->load(productFolder());
        QCOMPARE(m_form->shownMeasures().size(), 3);

        // With no current row, both buttons do nothing and open no dialog, so the file keeps all
        // three entries.
        click("btnEditMeasure");
        click("btnRemoveMeasure");
        QVERIFY(m_interaction->textRequests().isEmpty());
        QCOMPARE(storedMeasures().size(), 3);

        selectRow(1);
        // Edit also trims, and it allows a duplicate: row 1, "Blind Size", becomes a second
        // "Recess".
        m_interaction->typeText(QStringLiteral(" Recess "));
        click("btnEditMeasure");
        QCOMPARE(m_interaction->textRequests().last().label, QStringLiteral("Edit measure type"));
        QCOMPARE(m_interaction->textRequests().last().text, QStringLiteral("Blind Size"));
        const QStringList edited { QStringLiteral("Recess"), QStringLiteral("Recess"), QStringLiteral("Glass") };
        QCOMPARE(m_form->shownMeasures(), edited);
        QCOMPARE(storedMeasures(), edited);

        m_interaction->typeText(QStringLiteral("Window"));
        const QRect cell = list()->visualRect(list()->model()->index(2, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCOMPARE(m_interaction->textRequests().last().text, QStringLiteral("Glass"));
        QCOMPARE(storedMeasures().last(), QStringLiteral("Window"));
        QVERIFY(!list()->isPersistentEditorOpen(list()->model()->index(2, 0)));

        // A cancelled edit of the current row, now "Window", leaves it unchanged.
        m_interaction->typeText(QString()); // cancelled edit
        click("btnEditMeasure");
        QCOMPARE(storedMeasures().last(), QStringLiteral("Window"));

        // Removes the first "Recess", leaving the edited duplicate and "Window".
        selectRow(0);
        click("btnRemoveMeasure");
        const QStringList left { QStringLiteral("Recess"), QStringLiteral("Window") };
        QCOMPARE(m_form->shownMeasures(), left);
        QCOMPARE(storedMeasures(), left);
    }

    // Each click at x=8 and mid-height toggles the box, and each toggle is written at once to
    // prod.ini as incStdMeasures_b.
    void includeDefaults()
    {
        m_form->load(productFolder());
        auto *box = child<QCheckBox>("includeStd_chk");
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
        QVERIFY(box->isChecked());
        QCOMPARE(QSettings(iniFile(), IniFiles::format()).value(QStringLiteral("incStdMeasures_b")).toBool(), true);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
        QCOMPARE(QSettings(iniFile(), IniFiles::format()).value(QStringLiteral("incStdMeasures_b")).toBool(), false);

        // Another product shows its own values; no product disables the form.
        const QString other = m_workspace->productFolder() + QStringLiteral("Vertical");
        m_workspace->writeFile(
            other + QStringLiteral("/prod.ini"), "[General]\nmeasures=Recess, Drop\nincStdMeasures_b=true\n");
        m_form->load(other);
        QVERIFY(box->isChecked());
        QCOMPARE(m_form->shownMeasures(), (QStringList { QStringLiteral("Recess"), QStringLiteral("Drop") }));
        // An empty path disables the form and empties its list.
        m_form->load(QString());
        QVERIFY(!m_form->isEnabled());
        QVERIFY(m_form->shownMeasures().isEmpty());
    }

    // A change that cannot be written is reported and not shown as if stored.
    void failedWrite()
    {
        // A file where the product folder should be: prod.ini cannot be created.
        const QString blocked = m_workspace->productFolder() + QStringLiteral("Blocked");
        m_workspace->writeFile(blocked, "not a folder");
        m_form->load(blocked);

        addByButton(QStringLiteral("Recess"));
        QCOMPARE(m_interaction->messages().size(), 1);
        QCOMPARE(m_interaction->lastMessage().kind, Interaction::Kind::Critical);
        QCOMPARE(m_interaction->lastMessage().title, QStringLiteral("Error"));
        QVERIFY2(m_interaction->lastMessage().text.startsWith(
                     QStringLiteral("Failed to write file: %1/prod.ini.\nReason: ").arg(blocked)),
            qPrintable(m_interaction->lastMessage().text));
        // The failed add is reported in a Critical box titled "Error" and is not added to the
        // list.
        QVERIFY(m_form->shownMeasures().isEmpty());

        auto *box = child<QCheckBox>("includeStd_chk");
        // Toggling fails the same way: a second message, and the box stays unchecked.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
        QCOMPARE(m_interaction->messages().size(), 2);
        QVERIFY(!box->isChecked());
    }
};

ULVO_GUI_TEST_MAIN(TestProductMeasuresEtc)
#include "tst_productmeasuresetc.moc"
