// Unpacking an archive from the cloud into a local folder: the old content goes only for an
// archive that opened and whose every entry stays inside the folder.

#include "testmain.h"

#include "app/utils.h"
#include "cloud/cloudstore.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace {
using Entries = QList<QPair<QString, QByteArray>>;

bool writeZip(const QString &path, const Entries &entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto &entry : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first)))
            return false;
        file.write(entry.second);
        file.close();
        if (file.getZipError() != UNZ_OK)
            return false;
    }
    zip.close();
    return zip.getZipError() == UNZ_OK;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}
} // namespace

class TestCloudUnzip : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void replacesContent();
    void unreadableArchive();
    void entriesOutsideRefused_data();
    void entriesOutsideRefused();
    void damagedEntry();
    void dangerousDestination();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_destination;
};

void TestCloudUnzip::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_destination = m_dir->path() + QStringLiteral("/dest/Cfg");
    QVERIFY(QDir().mkpath(m_destination + QStringLiteral("/old")));
    QFile old(m_destination + QStringLiteral("/old/values.cfg"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old values");
    old.close();
    QFile hidden(m_destination + QStringLiteral("/.hidden"));
    QVERIFY(hidden.open(QIODevice::WriteOnly));
    hidden.close();
    Utils::setLastError(QString());
}

void TestCloudUnzip::replacesContent()
{
    const QString zip = m_dir->path() + QStringLiteral("/UlvoCfg.zip");
    QVERIFY(writeZip(zip,
        { { QStringLiteral("values.cfg"), "new values" }, { QStringLiteral("Templates/"), QByteArray() },
            { QStringLiteral("Templates/quote.html"), "<html>quote</html>" },
            { QStringLiteral("empty.ini"), QByteArray() }, { QStringLiteral("a/b/c/deep.txt"), "deep" } }));
    QVERIFY2(Utils::Cloud::unzipCloudData(zip, m_destination), qPrintable(Utils::lastError()));
    QCOMPARE(filesUnder(m_destination),
        (QStringList { QStringLiteral("Templates/quote.html"), QStringLiteral("a/b/c/deep.txt"),
            QStringLiteral("empty.ini"), QStringLiteral("values.cfg") }));
    QCOMPARE(readFile(m_destination + QStringLiteral("/values.cfg")), QByteArray("new values"));
    QCOMPARE(readFile(m_destination + QStringLiteral("/Templates/quote.html")), QByteArray("<html>quote</html>"));
    QCOMPARE(readFile(m_destination + QStringLiteral("/empty.ini")), QByteArray());
    QVERIFY(!QFileInfo::exists(m_destination + QStringLiteral("/old")));

    // A destination that does not exist yet is created.
    const QString fresh = m_dir->path() + QStringLiteral("/fresh/place");
    QVERIFY(Utils::Cloud::unzipCloudData(zip, fresh));
    QCOMPARE(readFile(fresh + QStringLiteral("/a/b/c/deep.txt")), QByteArray("deep"));
}

void TestCloudUnzip::unreadableArchive()
{
    const QString notZip = m_dir->path() + QStringLiteral("/notzip.zip");
    QFile file(notZip);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<Error><Code>AccessDenied</Code></Error>");
    file.close();
    QVERIFY(!Utils::Cloud::unzipCloudData(notZip, m_destination));
    QVERIFY2(
        Utils::lastError().startsWith(QLatin1String("Invalid data from the cloud: ")), qPrintable(Utils::lastError()));
    QVERIFY(Utils::lastError().endsWith(QLatin1Char('\n')));
    QCOMPARE(readFile(m_destination + QStringLiteral("/old/values.cfg")), QByteArray("old values"));

    QVERIFY(!Utils::Cloud::unzipCloudData(m_dir->path() + QStringLiteral("/none.zip"), m_destination));
    QCOMPARE(readFile(m_destination + QStringLiteral("/old/values.cfg")), QByteArray("old values"));
}

void TestCloudUnzip::entriesOutsideRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << QStringLiteral("../evil.txt");
    QTest::newRow("parent inside") << QStringLiteral("Templates/../../evil.txt");
    QTest::newRow("absolute") << QStringLiteral("/tmp/evil.txt");
    QTest::newRow("backslash parent") << QStringLiteral("..\\evil.txt");
    QTest::newRow("drive") << QStringLiteral("C:/evil.txt");
}

void TestCloudUnzip::entriesOutsideRefused()
{
    QFETCH(QString, name);
    const QString zip = m_dir->path() + QStringLiteral("/hostile.zip");
    QVERIFY(writeZip(zip, { { QStringLiteral("values.cfg"), "new values" }, { name, "evil" } }));
    QVERIFY(!Utils::Cloud::unzipCloudData(zip, m_destination));
    QVERIFY(Utils::lastError().contains(name));
    // Nothing removed, nothing written.
    QCOMPARE(filesUnder(m_destination), (QStringList { QStringLiteral(".hidden"), QStringLiteral("old/values.cfg") }));
    QVERIFY(!QFileInfo::exists(m_dir->path() + QStringLiteral("/dest/evil.txt")));
    QVERIFY(!QFileInfo::exists(m_dir->path() + QStringLiteral("/evil.txt")));
}

void TestCloudUnzip::damagedEntry()
{
    // An entry whose stored data no longer matches its checksum is reported, the others are
    // still written.
    const QString zip = m_dir->path() + QStringLiteral("/damaged.zip");
    QVERIFY(writeZip(
        zip, { { QStringLiteral("good.txt"), "good" }, { QStringLiteral("bad.txt"), QByteArray(4000, 'b') } }));
    QFile file(zip);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const int second = bytes.indexOf("PK\x03\x04", 4);
    QVERIFY(second > 0);
    const int data = second + 30 + int(qstrlen("bad.txt")) + 2;
    bytes[data] = char(bytes.at(data) ^ 0x55);
    file.seek(0);
    file.write(bytes);
    file.close();

    QVERIFY(!Utils::Cloud::unzipCloudData(zip, m_destination));
    QVERIFY2(
        Utils::lastError().startsWith(QLatin1String("Invalid data from the cloud: ")), qPrintable(Utils::lastError()));
    QCOMPARE(readFile(m_destination + QStringLiteral("/good.txt")), QByteArray("good"));
}

void TestCloudUnzip::dangerousDestination()
{
    const QString zip = m_dir->path() + QStringLiteral("/UlvoCfg.zip");
    QVERIFY(writeZip(zip, { { QStringLiteral("values.cfg"), "new values" } }));
    QVERIFY(!Utils::Cloud::unzipCloudData(zip, QString()));
    QVERIFY(!Utils::Cloud::unzipCloudData(zip, QStringLiteral("/")));
    QVERIFY(Utils::lastError().startsWith(QLatin1String("Failed to create local data: ")));

    // A destination that is a file cannot be made a folder.
    const QString blocked = m_dir->path() + QStringLiteral("/blocked");
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(!Utils::Cloud::unzipCloudData(zip, blocked + QStringLiteral("/sub")));
    QVERIFY2(
        Utils::lastError().startsWith(QLatin1String("Failed to create local data: ")), qPrintable(Utils::lastError()));
}

ULVO_TEST_MAIN(TestCloudUnzip)
#include "tst_cloudunzip.moc"
