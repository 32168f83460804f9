// Prices never change unless the user changes them, and an edit is never lost without a word:
// base prices shown with undo and redo, failed saves across band switches, settings the panel
// cannot show, an unreadable VAT rate, and undo steps of tables no longer shown.
#include "mainwindow/mainwindow.h"
#include "pricing/pricingrule.h"
#include "scriptedinteraction.h"
#include "storage/csvfile.h"
#include "tables/pricetablemodel.h"
#include "testmain.h"
#include "testworkspace.h"
#include "windowtest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QTableView>
#include <QUndoStack>

using WindowTest::child;
using WindowTest::typeIntoCell;

class TestPriceSafety : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestWorkspace> ws;
    std::unique_ptr<ScriptedInteraction> ui;
    std::unique_ptr<MainWindow> window;

    void open() { window = WindowTest::openWindow<MainWindow>(); }
    QTableView *grid() const { return child<QTableView>(window.get(), "priceTableView"); }
    PriceTableModel *model() const { return qobject_cast<PriceTableModel *>(grid()->model()); }
    QByteArray band(const QString &name) const
    {
        return ws->readFile(QStringLiteral("Products/Roller/Prices/") + name + QStringLiteral(".csv"));
    }
    void writeBand(const QString &name, const QByteArray &text) const
    {
        ws->writeFile(QStringLiteral("Products/Roller/Prices/") + name + QStringLiteral(".csv"), text);
    }
    // A folder where the band's file was: it can be neither read nor written.
    QString blockBand(const QString &name) const
    {
        const QString file = ws->productFolder() + QStringLiteral("Roller/Prices/") + name + QStringLiteral(".csv");
        QFile::remove(file);
        QDir().mkpath(file);
        return file;
    }
    void selectBand(const QString &name) const
    {
        auto *bands = child<QComboBox>(window.get(), "cbPriceTable");
        bands->setCurrentIndex(bands->findText(name));
    }

private slots:
    void init()
    {
        ws = std::make_unique<TestWorkspace>();
        QVERIFY(ws->isValid());
        ui = std::make_unique<ScriptedInteraction>();
    }

    void cleanup()
    {
        window.reset();
        ui.reset();
        ws.reset();
    }

    // Undo and redo of a percentage while base prices are shown leave the grid showing base
    // prices: a typed base price is stored as typed.
    void basePricesStayBasePricesThroughUndo()
    {
        writeBand(QStringLiteral("Band A"), ",1000\n1000,100.00\n");
        ws->writeFile(QStringLiteral("Products/Roller/Prices/setting.ini"), "[all_bands]\ntrade=false\n");
        open();
        auto *allBands = child<QDoubleSpinBox>(window.get(), "sbAllBands");
        allBands->setValue(10);
        QCOMPARE(model()->data(model()->index(0, 0)).toDouble(), 110.0);
        child<QCheckBox>(window.get(), "showOriginal_chk")->setChecked(true);
        QCOMPARE(model()->data(model()->index(0, 0)).toDouble(), 100.0);
        window->undoStack()->undo();
        window->undoStack()->redo();
        QCOMPARE(allBands->value(), 10.0);
        QCOMPARE(model()->data(model()->index(0, 0)).toDouble(), 100.0);
        typeIntoCell(grid(), 0, 0, QStringLiteral("150"));
        QCOMPARE(band(QStringLiteral("Band A")), QByteArray(",1000\n1000,150.00\n"));
        // The percentage itself was kept, and applies again once the selling prices are shown.
        child<QCheckBox>(window.get(), "showOriginal_chk")->setChecked(false);
        QCOMPARE(model()->data(model()->index(0, 0)).toDouble(), 165.0);
    }

    // A band whose save failed stays unsaved after another band is shown and saved: closing asks,
    // and the edit is written once the file can be.
    void failedSaveOutlivesABandSwitch()
    {
        writeBand(QStringLiteral("Band A"), ",1000\n1000,100.00\n");
        writeBand(QStringLiteral("Band B"), ",1000\n1000,200.00\n");
        open();
        QCOMPARE(child<QComboBox>(window.get(), "cbPriceTable")->currentText(), QStringLiteral("Band A"));
        const QString fileA = blockBand(QStringLiteral("Band A"));
        typeIntoCell(grid(), 0, 0, QStringLiteral("111"));
        // One failed edit, one box.
        QCOMPARE(ui->messages().size(), 1);
        QVERIFY(ui->lastMessage().text.startsWith(QStringLiteral("Failed to write file: ")));

        selectBand(QStringLiteral("Band B"));
        typeIntoCell(grid(), 0, 0, QStringLiteral("222"));
        QCOMPARE(band(QStringLiteral("Band B")), QByteArray(",1000\n1000,222.00\n"));
        QVERIFY(window->dirty() & MainWindow::Prices);

        ui->answer(Interaction::No);
        QVERIFY(!window->close());
        QCOMPARE(ui->lastMessage().kind, Interaction::Kind::Question);

        // Shown again, the band holds the edit that is still to be written.
        selectBand(QStringLiteral("Band A"));
        QCOMPARE(model()->data(model()->index(0, 0)).toDouble(), 111.0);
        QVERIFY(QDir(fileA).removeRecursively());
        window->onActionSave();
        QCOMPARE(band(QStringLiteral("Band A")), QByteArray(",1000\n1000,111.00\n"));
        QVERIFY(!(window->dirty() & MainWindow::Prices));
        QVERIFY(window->close());
    }

    // The same, when the other band is shown before the next save: the edit waits under its own
    // file and is written by a later save.
    void unsavedEditIsWrittenLater()
    {
        writeBand(QStringLiteral("Band A"), ",1000\n1000,100.00\n");
        writeBand(QStringLiteral("Band B"), ",1000\n1000,200.00\n");
        open();
        const QString fileA = blockBand(QStringLiteral("Band A"));
        typeIntoCell(grid(), 0, 0, QStringLiteral("111"));
        selectBand(QStringLiteral("Band B"));
        QVERIFY(QDir(fileA).removeRecursively());
        window->onActionSave();
        QCOMPARE(band(QStringLiteral("Band A")), QByteArray(",1000\n1000,111.00\n"));
        QCOMPARE(window->dirty(), int(MainWindow::None));
    }

    // Settings that the panel cannot show are not used: the panel and the grid agree, and the
    // user is told which values were not used.
    void panelAndGridAgree_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("box");
        QTest::addColumn<double>("shown");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("told");
        QTest::newRow("discount above 100")
            << QByteArray("[all_bands]\ntrade=true\ndiscount=150\n") << QStringLiteral("sbDiscount") << 100.0 << 0.0
            << QStringLiteral("all_bands/discount = 150");
        QTest::newRow("negative mark-up")
            << QByteArray("[all_bands]\ntrade=true\nmarkup=-50\n") << QStringLiteral("sbMarkup") << 0.0 << 100.0
            << QStringLiteral("all_bands/markup = -50");
        QTest::newRow("three decimals") << QByteArray("[all_bands]\ntrade=true\ndiscount=12.345\n")
                                        << QStringLiteral("sbDiscount") << 12.35 << 87.65
                                        << QStringLiteral("all_bands/discount = 12.345");
        QTest::newRow("trade=no is retail") << QByteArray("[all_bands]\ntrade=no\nchange=10\ndiscount=50\n")
                                            << QStringLiteral("sbAllBands") << 10.0 << 110.0 << QString();
    }

    void panelAndGridAgree()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, box);
        QFETCH(double, shown);
        QFETCH(double, price);
        QFETCH(QString, told);
        writeBand(QStringLiteral("Band A"), ",1000\n1000,100.00\n");
        ws->writeFile(QStringLiteral("Products/Roller/Prices/setting.ini"), settings);
        open();
        auto *spin = child<QDoubleSpinBox>(window.get(), qPrintable(box));
        // 12.345 is held as the box holds it (two decimals), whichever way it rounds; the grid
        // computes with that same value.
        QVERIFY2(qAbs(spin->value() - shown) < 0.011, qPrintable(QString::number(spin->value())));
        const double expected = told.contains(QLatin1String("12.345")) ? 100 * (1 - spin->value() / 100) : price;
        QCOMPARE(model()->data(model()->index(0, 0)).toDouble(), QString::number(expected, 'f', 2).toDouble());
        if (told.isEmpty()) {
            QVERIFY(ui->messages().isEmpty());
        } else {
            QCOMPARE(ui->messages().size(), 1);
            QVERIFY2(ui->lastMessage().text.contains(told), qPrintable(ui->lastMessage().text));
            QVERIFY(ui->lastMessage().text.contains(QStringLiteral("setting.ini")));
        }
    }

    // A VAT rate that is not a number is told, naming the file and the key.
    void unreadableVatRateIsTold()
    {
        writeBand(QStringLiteral("Band A"), ",1000\n1000,100.00\n");
        ws->writeFile(QStringLiteral("Cfg/values.cfg"), "vr_d=17,5\n");
        open();
        QCOMPARE(Pricing::vatRate(), 0.0);
        QCOMPARE(ui->messages().size(), 1);
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("vr_d")));
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("values.cfg")));
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("17,5")));
    }

    // A band file far larger than any price grid is not loaded: the user is told why.
    void hugeBandFileIsRefused()
    {
        writeBand(QStringLiteral("Band A"), ",1000\n1000,100.00\n");
        {
            QFile file(ws->productFolder() + QStringLiteral("Roller/Prices/Band A.csv"));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(CsvFile::maxFileSize() + 1)); // sparse: no disk used
        }
        open();
        QCOMPARE(model()->rowCount(), 0);
        QCOMPARE(ui->messages().size(), 1);
        QVERIFY2(ui->lastMessage().text.contains(QStringLiteral("too large")), qPrintable(ui->lastMessage().text));
    }

    // An edit of a band no longer shown cannot be undone: the Edit menu says so.
    void undoTextNamesAHiddenTable()
    {
        writeBand(QStringLiteral("Band A"), ",1000\n1000,100.00\n");
        writeBand(QStringLiteral("Band B"), ",1000\n1000,200.00\n");
        open();
        typeIntoCell(grid(), 0, 0, QStringLiteral("111"));
        auto *undo = child<QAction>(window.get(), "actionUndo");
        QVERIFY2(undo->text().contains(QStringLiteral("Band A")), qPrintable(undo->text()));
        selectBand(QStringLiteral("Band B"));
        QVERIFY2(undo->text().contains(QStringLiteral("cannot be undone")), qPrintable(undo->text()));
    }
};

ULVO_GUI_TEST_MAIN(TestPriceSafety)
#include "tst_pricesafety.moc"
