/*
 * Tests ProductMeasures, which keeps a product's ordered list of measure names and an
 * include-standard flag in that product's prod.ini. The list helpers addTo and replaceIn are
 * checked through data tables. The file-backed tests each get a new TestWorkspace from init,
 * dropped again in cleanup, and work in its Roller product folder. Reading a missing file gives
 * the defaults without creating it, and a write that fails must leave both the memory and the file
 * as they were.
 */
#include "storage/productmeasures.h"
#include "testmain.h"
#include "testworkspace.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <memory>

namespace {
// Makes a folder refuse new files. Permissions do not stop the super-user, so the immutable
// attribute is tried as well where the file system has one. False when neither works here.
bool blockFolder(const QString &folder)
{
    // Tries to create a probe file and removes it at once, so the check leaves the folder as it
    // was.
    auto writable = [&folder]() {
        QFile probe(folder + QStringLiteral("/probe"));
        const bool ok = probe.open(QIODevice::WriteOnly);
        if (ok)
            probe.remove();
        return ok;
    };
    // With read and execute only for the owner, the folder can be listed and entered but an
    // ordinary user cannot create files in it.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (!writable())
        return true;
    // The exit status is ignored; success is judged by probing again.
    QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), folder });
    return !writable();
}

// The immutable attribute is cleared first, because an immutable folder also refuses permission
// changes.
void unblockFolder(const QString &folder)
{
    QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), folder });
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
} // namespace

class TestProductMeasures : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestWorkspace> m_workspace;

    // Has no trailing slash; iniFileOf gives the same prod.ini path with or without one, as
    // storedValues checks.
    QString productFolder() const { return m_workspace->productFolder() + QStringLiteral("Roller"); }

private slots:
    // Runs before every test slot, so each test starts without a prod.ini left by an earlier one.
    void init()
    {
        m_workspace = std::make_unique<TestWorkspace>();
        QVERIFY(m_workspace->isValid());
    }

    void cleanup() { m_workspace.reset(); }

    // addTo appends the trimmed text and returns true only when the list changed. A
    // case-insensitive match, blank text or a null string leaves the list alone and returns false.
    void addTo_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("changed");

        const QStringList recess { QStringLiteral("Recess") };
        QTest::newRow("trimmed, at the end")
            << QStringList { QStringLiteral("Recess"), QStringLiteral("Blind Size") } << QStringLiteral("  Glass size ")
            << QStringList { QStringLiteral("Recess"), QStringLiteral("Blind Size"), QStringLiteral("Glass size") }
            << true;
        QTest::newRow("differs only in case") << recess << QStringLiteral("rECESS") << recess << false;
        QTest::newRow("same after trimming") << recess << QStringLiteral(" Recess ") << recess << false;
        QTest::newRow("blank") << recess << QStringLiteral("   ") << recess << false;
        QTest::newRow("cancelled (null)") << recess << QString() << recess << false;
    }

    void addTo()
    {
        QFETCH(QStringList, list);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QFETCH(bool, changed);
        QCOMPARE(ProductMeasures::addTo(list, text), changed);
        QCOMPARE(list, expected);
    }

    // replaceIn puts the trimmed text at the given row even if equal text sits in another row.
    // Blank text, or a row outside 0..size-1, returns false and leaves the list alone.
    void replaceIn_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("changed");

        QTest::newRow("trimmed") << 1 << QStringLiteral(" Glass size ")
                                 << QStringList { QStringLiteral("Recess"), QStringLiteral("Glass size") } << true;
        QTest::newRow("duplicate elsewhere kept")
            << 1 << QStringLiteral("Recess") << QStringList { QStringLiteral("Recess"), QStringLiteral("Recess") }
            << true;
        QTest::newRow("blank") << 0 << QStringLiteral("  ")
                               << QStringList { QStringLiteral("Recess"), QStringLiteral("Blind Size") } << false;
        QTest::newRow("no such row") << 2 << QStringLiteral("X")
                                     << QStringList { QStringLiteral("Recess"), QStringLiteral("Blind Size") } << false;
        QTest::newRow("no row") << -1 << QStringLiteral("X")
                                << QStringList { QStringLiteral("Recess"), QStringLiteral("Blind Size") } << false;
    }

    void replaceIn()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QFETCH(bool, changed);
        QStringList list { QStringLiteral("Recess"), QStringLiteral("Blind Size") };
        QCOMPARE(ProductMeasures::replaceIn(list, row, text), changed);
        QCOMPARE(list, expected);
    }

    // Reading a product without prod.ini gives the defaults and creates nothing; the first write
    // creates the file, keeps the order, and one entry or none read back as lists.
    void storedValues()
    {
        ProductMeasures measures(ProductMeasures::iniFileOf(productFolder()));
        QCOMPARE(measures.fileName(), productFolder() + QStringLiteral("/prod.ini"));
        QCOMPARE(ProductMeasures::iniFileOf(productFolder() + QLatin1Char('/')), measures.fileName());
        QVERIFY(measures.measures().isEmpty());
        QVERIFY(!measures.includeStandard());
        // Removing from an empty list still returns true, and it does not create the file either.
        QVERIFY(measures.removeMeasure(QStringLiteral("Recess")));
        QVERIFY(!QFile::exists(measures.fileName()));

        // The entry with a comma checks that it comes back as one measure, in its place in the
        // order.
        const QStringList order { QStringLiteral("Recess"), QStringLiteral("Blind Size, left"),
            QStringLiteral("Area") };
        QString error;
        QVERIFY2(measures.setMeasures(order, &error), qPrintable(error));
        QVERIFY(QFile::exists(measures.fileName()));
        QCOMPARE(ProductMeasures(measures.fileName()).measures(), order);

        QVERIFY(measures.setIncludeStandard(true));
        QVERIFY(ProductMeasures(measures.fileName()).includeStandard());
        // The flag is written as incStdMeasures_b=true in the file text.
        QVERIFY(m_workspace->readFile(measures.fileName()).contains("incStdMeasures_b=true"));

        QVERIFY(measures.setMeasures({ QStringLiteral("Recess") }));
        QCOMPARE(measures.measures(), QStringList { QStringLiteral("Recess") });
        QVERIFY(measures.setMeasures({}));
        QVERIFY(measures.measures().isEmpty());
    }

    // Removal takes out the first entry equal to the text, exactly; others stay in order.
    void removeFirstExactMatch()
    {
        ProductMeasures measures(ProductMeasures::iniFileOf(productFolder()));
        QVERIFY(measures.setMeasures(
            { QStringLiteral("recess"), QStringLiteral("Recess"), QStringLiteral("Area"), QStringLiteral("Recess") }));
        QVERIFY(measures.removeMeasure(QStringLiteral("Recess")));
        QCOMPARE(measures.measures(),
            (QStringList { QStringLiteral("recess"), QStringLiteral("Area"), QStringLiteral("Recess") }));
        // "AREA" differs from "Area" in case, so nothing is removed, yet the call still returns
        // true.
        QVERIFY(measures.removeMeasure(QStringLiteral("AREA")));
        QCOMPARE(measures.measures().size(), 3);
    }

    // A write that fails reports the standard text and leaves nothing behind that could later be
    // read, or written by another change, as if it had been stored.
    void failedWriteStoresNothing()
    {
        ProductMeasures measures(ProductMeasures::iniFileOf(productFolder()));
        QVERIFY(measures.setMeasures({ QStringLiteral("Recess") }));
        // When neither permissions nor the attribute can block writes, the folder is restored and
        // the test is skipped.
        if (!blockFolder(productFolder())) {
            unblockFolder(productFolder());
            QSKIP("The folder cannot be made read-only here");
        }
        QString error;
        const bool written = measures.setMeasures({ QStringLiteral("Recess"), QStringLiteral("Glass") }, &error);
        // The list is read while the folder is still blocked, so it shows the state right after
        // the failure.
        const QStringList afterFailure = measures.measures();
        // Unblocking comes before any check, because a failing QVERIFY returns at once and would
        // leave the folder read-only for cleanup.
        unblockFolder(productFolder());

        QVERIFY(!written);
        // The error must begin with this fixed text and the file name, followed by the system's
        // reason.
        QVERIFY2(error.startsWith(QStringLiteral("Failed to write file: %1.\nReason: ").arg(measures.fileName())),
            qPrintable(error));
        QCOMPARE(afterFailure, QStringList { QStringLiteral("Recess") });

        // A later, successful write of another setting must not carry the refused "Glass" into the
        // file.
        QVERIFY(measures.setIncludeStandard(true));
        QCOMPARE(ProductMeasures(measures.fileName()).measures(), QStringList { QStringLiteral("Recess") });
        QVERIFY(!m_workspace->readFile(measures.fileName()).contains("Glass"));
    }

    void noProduct()
    {
        // An empty folder gives an empty file name; reading gives an empty list, and writing fails
        // with error text.
        ProductMeasures measures(ProductMeasures::iniFileOf(QString()));
        QVERIFY(measures.fileName().isEmpty());
        QVERIFY(measures.measures().isEmpty());
        QString error;
        QVERIFY(!measures.setMeasures({ QStringLiteral("Recess") }, &error));
        QVERIFY(!error.isEmpty());
    }
};

ULVO_TEST_MAIN(TestProductMeasures)
#include "tst_productmeasures.moc"
