// The "Publish History..." entry of the Tools menu driven through its widgets: the copies listed
// with date, size and products, a damaged copy that can be neither compared nor restored, the
// comparison with the catalogue, and a restore through the import dialog.
#include "catalogueworkspace.h"
#include "scriptedinteraction.h"
#include "testmain.h"
#include "windowtest.h"

#include "app/utils.h"
#include "exchange/dlgimportdata.h"
#include "exchange/dlgpublishhistory.h"
#include "exchange/publishhistory.h"
#include "exchange/ziputils.h"
#include "mainwindow/mainwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using WindowTest::child;

class TestPublishHistoryDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CatalogueWorkspace> m_workspace;
    // Made once for the test object and shared by both tests, which is why they use different
    // names (tree/tree2, published/published2).
    QTemporaryDir m_out;

private slots:
    void init() { m_workspace = std::make_unique<CatalogueWorkspace>(); }
    void cleanup() { m_workspace.reset(); }

    void listCompareAndRestore();
    void damagedSinceListedIsNotRestored();
};

void TestPublishHistoryDialog::listCompareAndRestore()
{
    // Two uploads of the catalogue; the older copy is damaged afterwards.
    m_workspace->write("Roller/Prices/Band A.csv"_s, ",500,600\n1000,100,110\n");
    m_workspace->write("Vertical/Prices/Band A.csv"_s, ",500\n1000,300\n");
    const QString tree = m_out.path() + "/tree"_s;
    // The copy goes under "Products" so the archive has the same top folder as a published one.
    QVERIFY(Utils::Fs::copyFolder(m_workspace->products(), tree + "/Products"_s, true));
    const QString archive = m_out.path() + "/published.zip"_s;
    QVERIFY(ZipUtils::compressFolder(archive, tree, true));
    const PublishHistory history(m_workspace->accountFolder());
    const QDateTime first(QDate(2026, 5, 4), QTime(8, 0));
    QVERIFY(history.record(archive, nullptr, first));
    QVERIFY(history.record(archive, nullptr, first.addDays(1)));
    // Newest first, so last() is the copy dated first.
    const QString older = history.entries().last().path;
    QFile damaged(older);
    // Taking 30 bytes off the end damages the zip's closing records.
    QVERIFY(damaged.resize(damaged.size() - 30));

    // Since then a price changed.
    m_workspace->write("Roller/Prices/Band A.csv"_s, ",500,600\n1000,100,120\n");

    ScriptedInteraction ui;
    MainWindow window;
    auto *tools = window.menuBar()->findChild<QMenu *>("menuTools"_s);
    QAction *action = window.findChild<QAction *>("actionPublishHistory"_s);
    QVERIFY(tools->actions().contains(action));
    QCOMPARE(action->text(), "Publish History..."_s);

    QStringList rows;
    bool damagedUsable = true;
    // The handlers are listed in the order the dialogs open. Each yields 0 for any object that is
    // not its own dialog class.
    ui.handleDialog([&](QObject *object) {
        auto *dialog = qobject_cast<DlgPublishHistory *>(object);
        if (!dialog)
            return 0;
        auto *list = child<QTreeWidget>(dialog, "historyList");
        auto *compare = child<QPushButton>(dialog, "btnCompare");
        auto *restore = child<QPushButton>(dialog, "btnRestore");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(2) + QLatin1Char('|') + list->topLevelItem(i)->text(3);
        // While the damaged row is selected, neither Compare nor Restore may be enabled.
        list->setCurrentItem(list->topLevelItem(1));
        damagedUsable = compare->isEnabled() || restore->isEnabled();
        list->setCurrentItem(list->topLevelItem(0));
        compare->click();
        restore->click();
        return dialog->result();
    });
    // The import dialog opens with the copy: everything is brought back over the catalogue.
    ui.handleDialog([&](QObject *object) {
        auto *dialog = qobject_cast<DlgImportData *>(object);
        if (!dialog)
            return 0;
        auto *treeWidget = child<QTreeWidget>(dialog, "treeWidget");
        if (treeWidget->topLevelItemCount() == 0)
            return 0;
        treeWidget->topLevelItem(0)->setCheckState(0, Qt::Checked);
        child<QCheckBox>(dialog, "chk_Replace")->setChecked(true);
        child<QPushButton>(dialog, "btnOK")->click();
        return dialog->result();
    });
    // Both handlers run while the action is triggered, so every check below sees their results.
    action->trigger();

    QCOMPARE(ui.dialogClasses(), QStringList({ "DlgPublishHistory"_s, "DlgImportData"_s }));
    QCOMPARE(rows, QStringList({ "2|OK"_s, "?|Damaged"_s }));
    QVERIFY(!damagedUsable);
    QCOMPARE(ui.messages().first().text,
        "Since this upload:\n\nProducts changed (1):\n    Roller\n\nTables changed (1, 1 cell in all):\n"
        "    Products/Roller/Prices/Band A.csv: 1 cell"_s);
    QCOMPARE(m_workspace->read("Roller/Prices/Band A.csv"_s), QByteArray(",500,600\n1000,100,110\n"));
}

void TestPublishHistoryDialog::damagedSinceListedIsNotRestored()
{
    m_workspace->write("Roller/Prices/Band A.csv"_s, ",500\n1000,100\n");
    const QString tree = m_out.path() + "/tree2"_s;
    QVERIFY(Utils::Fs::copyFolder(m_workspace->products(), tree + "/Products"_s, true));
    const QString archive = m_out.path() + "/published2.zip"_s;
    QVERIFY(ZipUtils::compressFolder(archive, tree, true));
    const PublishHistory history(m_workspace->accountFolder());
    // Recorded with the default time and no error text.
    QVERIFY(history.record(archive));

    ScriptedInteraction ui;
    MainWindow window;
    bool listedAsDamaged = false;
    ui.handleDialog([&](QObject *object) {
        auto *dialog = qobject_cast<DlgPublishHistory *>(object);
        if (!dialog)
            return 0;
        // Damaged while the list is shown: checked again before the import.
        QFile copy(history.entries().value(0).path);
        copy.resize(copy.size() - 30);
        child<QPushButton>(dialog, "btnRestore")->click();
        auto *list = child<QTreeWidget>(dialog, "historyList");
        // After the failed restore, the row is expected to show Damaged.
        listedAsDamaged = list->topLevelItem(0)->text(3) == "Damaged"_s;
        return dialog->result();
    });
    window.findChild<QAction *>("actionPublishHistory"_s)->trigger();

    QCOMPARE(ui.dialogClasses(), QStringList { "DlgPublishHistory"_s });
    QCOMPARE(ui.lastMessage().kind, Interaction::Kind::Critical);
    QVERIFY(ui.lastMessage().text.startsWith("This upload's copy is damaged and cannot be restored:\n"_s));
    QVERIFY(listedAsDamaged);
    // The catalogue is unchanged.
    QCOMPARE(m_workspace->read("Roller/Prices/Band A.csv"_s), QByteArray(",500\n1000,100\n"));
}

ULVO_GUI_TEST_MAIN(TestPublishHistoryDialog)
#include "tst_publishhistorydialog.moc"
