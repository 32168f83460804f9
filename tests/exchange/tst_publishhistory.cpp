// Copies of published catalogue archives: the newest ten are kept in the account folder, listed
// with date, size and products; damaged copies are found out; a copy is compared with the
// catalogue now (products, tables and cells).
#include "archivefixture.h"
#include "catalogueworkspace.h"
#include "testmain.h"

#include "exchange/publishhistory.h"

#include <QDir>
#include <QtTest>

using ArchiveFixture::CraftedEntry;

namespace {
// Base upload time. Each record below is dated this plus some days, so day 10 gives 09:30:00 on
// the eleventh, which is the time the expected copy names carry.
const QDateTime kFirst(QDate(2026, 3, 1), QTime(9, 30, 0));

// Writes an archive whose entries hold their data stored, so a test can find and damage it.
bool storedArchive(const QString &path, const QVector<CraftedEntry> &entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const CraftedEntry &entry : entries) {
        QuaZipFile file(&zip);
        // Besides the entry's info, open takes no password, a CRC of 0, method 0 and level 0, so
        // each entry's data is stored uncompressed. Because of that, "MARKER" appears verbatim in
        // the archive's bytes, where replaceInFile can find it.
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.name), nullptr, 0, 0, 0))
            return false;
        file.write(entry.data);
        file.close();
    }
    zip.close();
    // The error is read after close, so a failure to finish the archive makes init's QVERIFY fail.
    return zip.getZipError() == ZIP_OK;
}

// Every occurrence is replaced. The tests swap in text of the same length, so offsets inside the
// zip still hold and only the stored checksums stop matching. A failing QVERIFY returns from this
// helper only, but the failure is still recorded against the running test.
void replaceInFile(const QString &path, const QByteArray &from, const QByteArray &to)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // Guards against a replace that silently does nothing when the text is not found.
    QVERIFY(bytes.contains(from));
    bytes.replace(from, to);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}
} // namespace

class TestPublishHistory : public QObject
{
    Q_OBJECT

private:
    // A new workspace is made in init and dropped in cleanup, so no history carries over from one
    // test function to the next.
    std::unique_ptr<CatalogueWorkspace> m_workspace;
    QString m_archive;

    // Joined with no separator, as the folder() check below is too.
    QString archivePath() const { return m_workspace->accountFolder() + "published.zip"_s; }

private slots:
    void init()
    {
        m_workspace = std::make_unique<CatalogueWorkspace>();
        // Two products, Roller and Vertical, hence the product count of 2 checked later. The
        // directory entries carry empty data, and only Roller has a setting.ini.
        QVERIFY(storedArchive(archivePath(),
            { { "Products/"_s, {} }, { "Products/Roller/"_s, {} },
                { "Products/Roller/Prices/Band A.csv"_s, ",500,600\n1000,100,MARKER\n" },
                { "Products/Roller/Prices/setting.ini"_s, "[all_bands]\nchange=5.00\n" },
                { "Products/Vertical/Prices/Band A.csv"_s, ",500\n1000,300\n" } }));
    }
    void cleanup() { m_workspace.reset(); }

    void keepsTheNewestTen();
    void damagedCopiesAreFound();
    void comparedWithTheCatalogue();
    void recordFailsWithoutArchive();
};

void TestPublishHistory::keepsTheNewestTen()
{
    const PublishHistory history(m_workspace->accountFolder());
    QCOMPARE(history.folder(), m_workspace->accountFolder() + "PublishHistory/"_s);
    QVERIFY(history.entries().isEmpty());
    // Twelve uploads, the last two in the same second.
    for (int i = 0; i < 11; ++i)
        QVERIFY(history.record(archivePath(), nullptr, kFirst.addDays(i)));
    // Same second as the eleventh record, so the names collide; the expected names below show the
    // later copy gets a "_2" suffix.
    QVERIFY(history.record(archivePath(), nullptr, kFirst.addDays(10)));

    const QList<PublishHistory::Entry> entries = history.entries();
    // Entries come newest first. Twelve records minus the day 0 and day 1 copies leave Kept
    // entries, the newest being the "_2" copy of day 10.
    QCOMPARE(entries.size(), PublishHistory::Kept);
    QCOMPARE(entries.first().published, kFirst.addDays(10));
    QCOMPARE(QFileInfo(entries.first().path).fileName(), "V3UlvoData_20260311_093000_2.zip"_s);
    QCOMPARE(QFileInfo(entries.at(1).path).fileName(), "V3UlvoData_20260311_093000.zip"_s);
    // The two oldest are gone, with their checksums.
    QCOMPARE(entries.last().published, kFirst.addDays(2));
    // One checksum file beside each kept copy, so pruning also removed the checksums of the pruned
    // copies.
    QCOMPARE(QDir(history.folder()).entryList(QDir::Files).size(), 2 * PublishHistory::Kept);
    for (const PublishHistory::Entry &entry : entries) {
        QVERIFY2(!entry.damaged, qPrintable(entry.problem));
        // Every copy has the source archive's size.
        QCOMPARE(entry.size, QFileInfo(archivePath()).size());
        QCOMPARE(entry.products, 2);
    }
}

void TestPublishHistory::damagedCopiesAreFound()
{
    const PublishHistory history(m_workspace->accountFolder());
    for (int i = 0; i < 4; ++i)
        QVERIFY(history.record(archivePath(), nullptr, kFirst.addDays(i)));
    // Newest first: at(0) is day 3 and at(3) is day 0, which stays untouched.
    QList<PublishHistory::Entry> entries = history.entries();
    // A changed byte, a cut-off file, and a copy without its checksum whose data no longer
    // matches the entry's own checksum.
    replaceInFile(entries.at(0).path, "MARKER", "MARKEX");
    QFile cut(entries.at(1).path);
    // Halving the file cuts off the end of the zip, where its central directory lies.
    QVERIFY(cut.resize(cut.size() / 2));
    replaceInFile(entries.at(2).path, "MARKER", "MARKEY");
    QVERIFY(QFile::remove(entries.at(2).path + ".sha256"_s));

    // Read again from disk, so damage is judged when the list is built.
    entries = history.entries();
    QCOMPARE(entries.size(), 4);
    QVERIFY(entries.at(0).damaged);
    QVERIFY(entries.at(1).damaged);
    QVERIFY(entries.at(2).damaged);
    QVERIFY(!entries.at(3).damaged);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!entries.at(i).problem.isEmpty());
    QString problem;
    QVERIFY(!PublishHistory::verify(entries.at(2).path, &problem));
    QVERIFY2(problem.contains("Band A.csv"_s), qPrintable(problem));
    QVERIFY(PublishHistory::verify(entries.at(3).path));
    // A damaged archive is never compared.
    const PublishHistory::Comparison comparison
        = PublishHistory::compare(entries.at(0).path, PublishHistory::catalogueFiles(m_workspace->products()));
    QVERIFY(!comparison.ok);
    QVERIFY(!comparison.errorText.isEmpty());
}

void TestPublishHistory::comparedWithTheCatalogue()
{
    // Since the upload: two prices of Roller's Band A changed (a third only written differently),
    // a band added, Vertical removed, a new product, settings changed; an excluded product does
    // not count.
    m_workspace->write("Roller/Prices/Band A.csv"_s, ",500,600\n1000,100.00,MARKER\n1200,50\n");
    m_workspace->write("Roller/Prices/Band B.csv"_s, ",500\n1000,1\n");
    m_workspace->write("Roller/Prices/setting.ini"_s, "[all_bands]\nchange=7.50\n");
    m_workspace->write("Shutter/Prices/Band A.csv"_s, ",500\n1000,1\n");
    m_workspace->write("Hidden/Prices/Band A.csv"_s, ",500\n1000,1\n");
    // With excludeProduct=true, Hidden is left out of catalogueFiles, so it is neither an added
    // product nor an added table.
    m_workspace->write("Hidden/Prices/setting.ini"_s, "[General]\nexcludeProduct=true\n");

    // Keys are archive paths under "Products/"; values are the absolute paths under products(), as
    // the Band B check shows.
    const QMap<QString, QString> current = PublishHistory::catalogueFiles(m_workspace->products());
    QVERIFY(!current.contains("Products/Hidden/Prices/Band A.csv"_s));
    QCOMPARE(
        current.value("Products/Roller/Prices/Band B.csv"_s), m_workspace->products() + "Roller/Prices/Band B.csv"_s);

    const PublishHistory::Comparison comparison = PublishHistory::compare(archivePath(), current);
    QVERIFY2(comparison.ok, qPrintable(comparison.errorText));
    QCOMPARE(comparison.productsAdded, QStringList { "Shutter"_s });
    QCOMPARE(comparison.productsRemoved, QStringList { "Vertical"_s });
    QCOMPARE(comparison.productsChanged, QStringList { "Roller"_s });
    QCOMPARE(comparison.tablesAdded,
        QStringList({ "Products/Roller/Prices/Band B.csv"_s, "Products/Shutter/Prices/Band A.csv"_s }));
    QCOMPARE(comparison.tablesRemoved, QStringList { "Products/Vertical/Prices/Band A.csv"_s });
    QCOMPARE(comparison.tablesChanged.size(), 1);
    QCOMPARE(comparison.tablesChanged.first().path, "Products/Roller/Prices/Band A.csv"_s);
    QCOMPARE(comparison.tablesChanged.first().cells, 2);
    // The sum over tablesChanged, here the one table with 2 cells.
    QCOMPARE(comparison.cellsChanged(), 2);
    // Settings files are reported apart from tables.
    QCOMPARE(comparison.settingsChanged, QStringList { "Products/Roller/Prices/setting.ini"_s });
    QVERIFY(!comparison.same());

    // The catalogue as it was published compares the same.
    m_workspace->write("Roller/Prices/Band A.csv"_s, ",500,600\n1000,100,MARKER\n");
    m_workspace->write("Roller/Prices/setting.ini"_s, "[all_bands]\nchange=5.00\n");
    m_workspace->write("Vertical/Prices/Band A.csv"_s, ",500\n1000,300\n");
    QVERIFY(QFile::remove(m_workspace->products() + "Roller/Prices/Band B.csv"_s));
    QVERIFY(QDir(m_workspace->products() + "Shutter"_s).removeRecursively());
    // Hidden is still on disk, but since it is excluded the comparison reports the same.
    QVERIFY(PublishHistory::compare(archivePath(), PublishHistory::catalogueFiles(m_workspace->products())).same());
}

void TestPublishHistory::recordFailsWithoutArchive()
{
    const PublishHistory history(m_workspace->accountFolder());
    QString error;
    // A missing source makes record return false with an error text and add no entry.
    QVERIFY(!history.record(m_workspace->accountFolder() + "missing.zip"_s, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(history.entries().isEmpty());
}

ULVO_TEST_MAIN(TestPublishHistory)
#include "tst_publishhistory.moc"
