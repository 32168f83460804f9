// The conversion of older catalogues (price changes by size section folded into the prices), as
// run at start-up: whole products or nothing, never twice, over the live catalogue only.
#include "app/inifiles.h"
#include "mainwindow/mainwindow.h"
#include "pricing/olderformat.h"
#include "pricing/olderformatcheck.h"
#include "scriptedinteraction.h"
#include "storage/catalogue.h"
#include "storage/cataloguesettings.h"
#include "storage/pricegridfile.h"
#include "testmain.h"
#include "testworkspace.h"
#include "windowtest.h"

#include <QProcess>
#include <QProgressDialog>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
// Makes a file refuse to be replaced. Permissions do not stop the super-user, so the immutable
// attribute is tried as well where the file system has one. False when neither works here.
bool blockFile(const QString &file)
{
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    QFile probe(file);
    if (!probe.open(QIODevice::ReadWrite | QIODevice::Append))
        return true;
    probe.close();
    QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), file });
    return !probe.open(QIODevice::ReadWrite | QIODevice::Append);
}

void unblockFile(const QString &file)
{
    QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), file });
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A start looks for older data in the background; this waits until it has finished (and
// converted what it found).
bool finishStartCheck(MainWindow &window)
{
    auto *check = window.findChild<OlderFormatCheck *>();
    if (!check || !check->isRunning())
        return true;
    QSignalSpy checked(check, &OlderFormatCheck::finished);
    return checked.wait(30000);
}

// The text of a cell of the shown price table.
QString shownPrice(const MainWindow &window, int row, int column)
{
    const QAbstractItemModel *model = WindowTest::child<QTableView>(&window, "priceTableView")->model();
    return model->index(row, column).data().toString();
}
} // namespace

class TestOlderFormat : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestWorkspace> m_workspace;
    QString m_blocked;

    QString products() const { return m_workspace->productFolder(); }
    void write(const QString &path, const QByteArray &content) const
    {
        m_workspace->writeFile(products() + path, content);
    }
    QByteArray read(const QString &path) const { return m_workspace->readFile(products() + path); }
    void sectionChange(const QString &product, const QString &band, int section, double change) const
    {
        QSettings ini(products() + product + QStringLiteral("/Prices/setting.ini"), IniFiles::format());
        ini.setValue(QStringLiteral("band_%1/section_%2/change").arg(band).arg(section), change);
    }
    static OlderFormat::Result convert() { return OlderFormat::convert(Catalogue::current()); }

private slots:
    void init()
    {
        m_workspace = std::make_unique<TestWorkspace>();
        QVERIFY(m_workspace->isValid());
        QSettings().remove(QStringLiteral("olderFormatRefusal"));
    }
    void cleanup()
    {
        if (!m_blocked.isEmpty())
            unblockFile(m_blocked);
        m_blocked.clear();
        m_workspace.reset();
    }

    void unwritableSettingsChangeNothing()
    {
        write(QStringLiteral("Roller/Prices/A.csv"), ",1000\n1000,100.00\n");
        write(QStringLiteral("Roller/Prices/B.csv"), ",1000\n1000,50.00\n");
        sectionChange(QStringLiteral("Roller"), QStringLiteral("A"), 1, 10);
        sectionChange(QStringLiteral("Roller"), QStringLiteral("B"), 1, 10);
        m_blocked = products() + QStringLiteral("Roller/Prices/setting.ini");
        if (!blockFile(m_blocked))
            QSKIP("no way to make a file read-only here");

        for (int start = 0; start < 3; ++start) {
            QCOMPARE(Catalogue::scanV3Settings(products()).mask, 2);
            const OlderFormat::Result result = convert();
            QCOMPARE(result.failedProducts(), QStringList { QStringLiteral("Roller") });
            QCOMPARE(result.failures().constFirst().reason, OlderFormat::Failure::SettingsNotWritable);
            QVERIFY(result.products.constFirst().converted.isEmpty());
            QCOMPARE(read(QStringLiteral("Roller/Prices/A.csv")), QByteArray(",1000\n1000,100.00\n"));
            QCOMPARE(read(QStringLiteral("Roller/Prices/B.csv")), QByteArray(",1000\n1000,50.00\n"));
        }

        // Once the file can be written, the product is converted, once.
        unblockFile(m_blocked);
        m_blocked.clear();
        QVERIFY(convert().ok());
        QCOMPARE(read(QStringLiteral("Roller/Prices/A.csv")), QByteArray(",1000\n1000,110.00\n"));
        QCOMPARE(Catalogue::scanV3Settings(products()).mask, 0);
        QVERIFY(convert().ok());
        QCOMPARE(read(QStringLiteral("Roller/Prices/A.csv")), QByteArray(",1000\n1000,110.00\n"));
    }

    // A conversion stopped between two products keeps what it converted; the next one converts
    // the rest, and nothing twice.
    void stoppedConversionFinishesNextTime()
    {
        write(QStringLiteral("A/Prices/B.csv"), ",1000\n1000,100.00\n");
        write(QStringLiteral("C/Prices/D.csv"), ",1000\n1000,50.00\n");
        sectionChange(QStringLiteral("A"), QStringLiteral("B"), 1, 10);
        sectionChange(QStringLiteral("C"), QStringLiteral("D"), 1, 10);
        QStringList told;
        const OlderFormat::Result stopped
            = OlderFormat::convert(Catalogue::current(), [&told](int done, int total, const QString &product) {
                  told << QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(product);
                  return done == 0;
              });
        QVERIFY(stopped.cancelled);
        QCOMPARE(told, QStringList({ QStringLiteral("0/2 A"), QStringLiteral("1/2 C") }));
        QCOMPARE(read(QStringLiteral("A/Prices/B.csv")), QByteArray(",1000\n1000,110.00\n"));
        QCOMPARE(read(QStringLiteral("C/Prices/D.csv")), QByteArray(",1000\n1000,50.00\n"));
        QCOMPARE(OlderFormat::reportToTell(stopped), QString());

        QVERIFY(convert().ok());
        QCOMPARE(read(QStringLiteral("A/Prices/B.csv")), QByteArray(",1000\n1000,110.00\n"));
        QCOMPARE(read(QStringLiteral("C/Prices/D.csv")), QByteArray(",1000\n1000,55.00\n"));
    }

    // A refusal is told once, again when it changes, and forgotten once everything converted.
    void refusalIsToldOnce()
    {
        OlderFormat::Result refused;
        OlderFormat::ProductResult product;
        product.product = QStringLiteral("Roller");
        product.failures << OlderFormat::Failure { QString(), QStringLiteral("/x/setting.ini"),
            OlderFormat::Failure::SettingsNotWritable, QStringLiteral("Permission denied"), 0 };
        refused.products << product;
        const QString report = OlderFormat::reportToTell(refused);
        QVERIFY(report.contains(QStringLiteral("Roller: ")));
        QCOMPARE(OlderFormat::reportToTell(refused), QString());
        refused.products.first().failures.first().errorText = QStringLiteral("Disk full");
        QVERIFY(!OlderFormat::reportToTell(refused).isEmpty());
        QCOMPARE(OlderFormat::reportToTell(OlderFormat::Result()), QString());
        refused.products.first().failures.first().errorText = QStringLiteral("Permission denied");
        QCOMPARE(OlderFormat::reportToTell(refused), report);
    }

    void startsTellTheRefusalOnce()
    {
        write(QStringLiteral("Roller/Prices/A.csv"), ",1000\n1000,100.00\n");
        write(QStringLiteral("Vertical/Prices/V.csv"), ",1000\n1000,100.00\n");
        sectionChange(QStringLiteral("Roller"), QStringLiteral("A"), 1, 10);
        sectionChange(QStringLiteral("Vertical"), QStringLiteral("V"), 1, 10);
        m_blocked = products() + QStringLiteral("Roller/Prices/setting.ini");
        if (!blockFile(m_blocked))
            QSKIP("no way to make a file read-only here");

        ScriptedInteraction ui;
        for (int start = 0; start < 3; ++start) {
            bool progressShown = false;
            // The progress box is up while the conversion runs (at every start, as the refused
            // product still waits for its conversion).
            QTimer watch;
            watch.setInterval(0);
            connect(&watch, &QTimer::timeout, [&progressShown] {
                const QWidgetList widgets = QApplication::topLevelWidgets();
                for (QWidget *widget : widgets) {
                    if (widget->objectName() == QLatin1String("conversionProgress") && widget->isVisible())
                        progressShown = true;
                }
            });
            watch.start();
            MainWindow window;
            QVERIFY(finishStartCheck(window));
            QVERIFY(progressShown);
            QCOMPARE(read(QStringLiteral("Roller/Prices/A.csv")), QByteArray(",1000\n1000,100.00\n"));
        }
        // The other product was converted at the first start.
        QCOMPARE(read(QStringLiteral("Vertical/Prices/V.csv")), QByteArray(",1000\n1000,110.00\n"));
        QCOMPARE(ui.messages().size(), 1);
        QVERIFY(ui.messageTexts().constFirst().contains(QStringLiteral("Roller: ")));
        QVERIFY(!ui.messageTexts().constFirst().contains(QStringLiteral("Vertical")));
    }

    // The window opens while the start looks for older data; a product it already shows is
    // converted like the others and shown again with its new prices, with nothing of the user's
    // lost. Closing the window while the scan still runs stops it.
    void theStartConvertsInTheBackground()
    {
        write(QStringLiteral("Roller/Prices/A.csv"), ",1000,2000\n1000,100.00,200.00\n");
        sectionChange(QStringLiteral("Roller"), QStringLiteral("A"), 1, 10);
        ScriptedInteraction ui;
        QString converted;
        {
            MainWindow window;
            QCOMPARE(window.currentProduct(), QStringLiteral("Roller"));
            QVERIFY(finishStartCheck(window));
            QCOMPARE(read(QStringLiteral("Roller/Prices/A.csv")), QByteArray(",1000,2000\n1000,110.00,220.00\n"));
            QVERIFY(!QSettings(products() + QStringLiteral("Roller/Prices/setting.ini"), IniFiles::format())
                         .contains(QStringLiteral("band_A/section_1/change")));
            converted = shownPrice(window, 0, 1);
        }
        {
            MainWindow fresh;
            QVERIFY(finishStartCheck(fresh));
            QCOMPARE(converted, shownPrice(fresh, 0, 1));
        }
        QVERIFY(ui.messages().isEmpty());

        for (int product = 0; product < 200; ++product)
            write(QStringLiteral("P%1/Prices/setting.ini").arg(product), "[all_bands]\nexcludePriceBands=false\n");
        for (int start = 0; start < 5; ++start)
            MainWindow closedAtOnce;
    }

    void cellsThatAreNotPricesKeepTheirText()
    {
        write(QStringLiteral("Roller/Prices/A.csv"), ",\"1000\",\"2500\"\n1000,100,POA\n2000,,200\n");
        sectionChange(QStringLiteral("Roller"), QStringLiteral("A"), 1, 10);
        sectionChange(QStringLiteral("Roller"), QStringLiteral("A"), 2, 20);
        QVERIFY(convert().ok());
        QCOMPARE(
            read(QStringLiteral("Roller/Prices/A.csv")), QByteArray(",1000,2500\n1000,110.00,POA\n2000,,240.00\n"));
    }

    // A table without widths (its heading row holds the corner cell only) keeps every drop: the
    // converted file is written as every price table file is, so its first drop never becomes the
    // heading row when it is read again.
    void aTableWithoutWidthsKeepsEveryDrop()
    {
        write(QStringLiteral("Roller/Prices/A.csv"), "Drop\n1000\n1200\n1400\n");
        sectionChange(QStringLiteral("Roller"), QStringLiteral("A"), 1, 10);
        QVERIFY(convert().ok());
        PriceGrid grid;
        QVERIFY(PriceGridFile::read(products() + QStringLiteral("Roller/Prices/A.csv"), &grid));
        QVERIFY(grid.widths.isEmpty());
        QCOMPARE(grid.drops, QStringList({ QStringLiteral("1000"), QStringLiteral("1200"), QStringLiteral("1400") }));
    }

    void copiesOutsideTheProductsFolderAreLeftAlone()
    {
        const QString copy = m_workspace->accountFolder() + QStringLiteral("Products - Copy/Roller/Prices/");
        m_workspace->writeFile(copy + QStringLiteral("A.csv"), ",1000\n1000,100\n");
        {
            QSettings ini(copy + QStringLiteral("setting.ini"), IniFiles::format());
            ini.setValue(QStringLiteral("band_A/section_1/change"), 10);
        }
        write(QStringLiteral("Roller/Prices/A.csv"), ",1000\n1000,POA\n");
        write(QStringLiteral("Roller/Prices/setting.ini"), "[all_bands]\nchange=0.00\n");
        ScriptedInteraction ui;
        for (int start = 0; start < 2; ++start) {
            MainWindow window;
            QVERIFY(finishStartCheck(window));
        }
        QCOMPARE(read(QStringLiteral("Roller/Prices/A.csv")), QByteArray(",1000\n1000,POA\n"));
        QCOMPARE(m_workspace->readFile(copy + QStringLiteral("A.csv")), QByteArray(",1000\n1000,100\n"));
        QVERIFY(ui.messages().isEmpty());
    }
};

ULVO_GUI_TEST_MAIN(TestOlderFormat)
#include "tst_olderformat.moc"
