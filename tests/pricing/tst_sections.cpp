/*
 * Checks how a width and a drop choose price section 1, 2 or 3 against four limits, given as width
 * and drop for section 1 and then for section 2. It also checks how size headings are parsed into
 * integers. SectionLimitsCache is tested against its settings file as PriceSettings, another
 * program or a deletion changes it. PriceGridPass is tested as it maps grid indices to sections
 * and prices.
 */
#include "testmain.h"

#include "pricing/pricingrule.h"
#include "pricing/sections.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(SectionLimits)

class TestSections : public QObject
{
    Q_OBJECT

private slots:
    void sectionOf_data();
    void sectionOf();
    void sizeFromHeading_data();
    void sizeFromHeading();
    void limitsChangedOnDiskApplyNextTime();
    void gridPass();
};

void TestSections::sectionOf_data()
{
    QTest::addColumn<SectionLimits>("limits");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("drop");
    QTest::addColumn<int>("section");

    const SectionLimits defaults;
    // The default rows mark the bounds: 2000 × 1600 is still section 1, and one more in either
    // size moves to section 2. Past 3500 wide or 2400 drop gives section 3.
    QTest::newRow("2000 x 1600") << defaults << 2000 << 1600 << 1;
    QTest::newRow("2001 x 1000") << defaults << 2001 << 1000 << 2;
    QTest::newRow("1000 x 1601") << defaults << 1000 << 1601 << 2;
    QTest::newRow("3500 x 2400") << defaults << 3500 << 2400 << 2;
    QTest::newRow("3501 x 100") << defaults << 3501 << 100 << 3;
    QTest::newRow("2500 x 2401") << defaults << 2500 << 2401 << 3;
    QTest::newRow("narrow but very long drop") << defaults << 1000 << 2401 << 3;
    QTest::newRow("no heading (0 x 0)") << defaults << 0 << 0 << 1;
    // A limit that was not a number reads as 0: positive sizes leave section 1.
    QTest::newRow("width limit 0") << SectionLimits { 0, 1600, 3500, 2400 } << 1000 << 1000 << 2;
    // With every limit at 0, even 1 × 1 exceeds both sections.
    QTest::newRow("all limits 0") << SectionLimits { 0, 0, 0, 0 } << 1 << 1 << 3;
}

void TestSections::sectionOf()
{
    QFETCH(SectionLimits, limits);
    QFETCH(int, width);
    QFETCH(int, drop);
    QFETCH(int, section);
    QCOMPARE(Pricing::sectionOf(limits, width, drop), section);
}

void TestSections::sizeFromHeading_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<int>("size");
    QTest::newRow("whole") << QStringLiteral("1200") << 1200;
    QTest::newRow("spaces") << QStringLiteral(" 1200 ") << 1200;
    // Only a whole number, with surrounding spaces trimmed, gives a size; anything else gives 0.
    QTest::newRow("decimal") << QStringLiteral("1200.5") << 0;
    QTest::newRow("letters") << QStringLiteral("Price") << 0;
    QTest::newRow("empty") << QString() << 0;
}

void TestSections::sizeFromHeading()
{
    QFETCH(QString, heading);
    QFETCH(int, size);
    QCOMPARE(Pricing::sizeFromHeading(heading), size);
}

void TestSections::limitsChangedOnDiskApplyNextTime()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("setting.ini"));
    SectionLimitsCache cache(file);
    // With no file the cache returns the defaults, and 2500 is wider than 2000, so the result is
    // section 2.
    QVERIFY(cache.limits() == SectionLimits()); // no file: defaults
    QCOMPARE(cache.sectionOf(QStringLiteral("2500"), QStringLiteral("1000")), 2);

    // Edited through the settings class (the sections dialog).
    {
        PriceSettings settings(file);
        // Scoped so the settings object is gone before the cache reads the file again. A width
        // limit of 3000 then puts 2500 × 1000 in section 1.
        settings.setSectionLimits({ 3000, 1600, 3500, 2400 });
    }
    QCOMPARE(cache.sectionOf(QStringLiteral("2500"), QStringLiteral("1000")), 1);
    // The same edit twice in a row, same file size: still seen.
    {
        PriceSettings settings(file);
        // 2400 has as many digits as 3000, so the file keeps its size, and the cache must still
        // see the change.
        settings.setSectionLimits({ 2400, 1600, 3500, 2400 });
    }
    QCOMPARE(cache.sectionOf(QStringLiteral("2500"), QStringLiteral("1000")), 2);

    // Edited by another program.
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is closed when the block ends, before the cache reads it.
        f.write("[section_1]\nmaxWidth=abc\nmaxDrop=100000\n[section_2]\nmaxWidth=9000\nmaxDrop=9000\n\n");
    }
    QVERIFY(cache.limits() == SectionLimits({ 0, 100000, 9000, 9000 }));
    // The width limit "abc" reads as 0, so a width of 1 already leaves section 1.
    QCOMPARE(cache.sectionOf(QStringLiteral("1"), QStringLiteral("1")), 2);

    QVERIFY(QFile::remove(file));
    QVERIFY(cache.limits() == SectionLimits());
}

void TestSections::gridPass()
{
    const QStringList widths { QStringLiteral("1000"), QStringLiteral("2500"), QStringLiteral("4000"),
        QStringLiteral("wide") };
    const QStringList drops { QStringLiteral("1000"), QStringLiteral("3000") };
    // Section changes of 10, 20 and 30% for sections 1–3, with the default limits.
    const PriceGridPass pass(
        PricingParameters(), Pricing::Rounding(), { 10, 20, 30 }, SectionLimits(), widths, drops, 20.0);

    // The first index picks a drop and the second a width: (0, 1) is 1000 drop × 2500 wide, which
    // gives section 2.
    QCOMPARE(pass.section(0, 0), 1);
    QCOMPARE(pass.section(0, 1), 2);
    QCOMPARE(pass.section(0, 2), 3);
    QCOMPARE(pass.section(0, 3), 1); // a heading that is not a number counts as 0
    // A 3000 drop is over 2400, so the result is section 3.
    QCOMPARE(pass.section(1, 0), 3);
    QCOMPARE(pass.section(9, 9), 1); // outside the headings: sizes 0
    // Drop 1000 × width 2500 is section 2, which takes +20%: 100 becomes 120.
    QCOMPARE(pass.displayedPrice(0, 1, 100), 120.0);
    // Drop 3000 × width 1000 is section 3, which takes +30%: 130 / 1.3 = 100.
    QCOMPARE(pass.basePrice(1, 0, 130), 100.0);
}

ULVO_TEST_MAIN(TestSections)
#include "tst_sections.moc"
