// Unpacking an archive from the cloud into a local folder: the old content is replaced only by an
// archive whose every entry stays inside the folder, keeps to the size limits, unpacks and
// checks out; on any failure the old folder stays exactly as it was.

#include "testmain.h"

#include <functional>

#include "app/utils.h"
#include "cloud/cloudstore.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace {
using Entries = QList<QPair<QString, QByteArray>>;

// Creates a new archive at the path, storing each entry under its name as given, so names with
// "..", a drive, a leading slash or backslashes reach the archive unchanged; a name ending in "/"
// gives a folder entry. Any open, write or close error returns false, leaving a partial file.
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
        // The entry is finished by close(), so its error is read only after it.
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

// Sets a little-endian field of every central directory record (and, with a local offset, of
// every local header) of an archive.
void patch(QByteArray *bytes, int centralOffset, int localOffset, quint32 value, int size)
{
    // Finds each occurrence of the signature, resuming 4 bytes past the last one, and writes the
    // low `size` bytes of value, lowest first, at that occurrence plus the offset.
    const auto set = [&](const char *signature, int offset) {
        for (int at = bytes->indexOf(signature); at >= 0; at = bytes->indexOf(signature, at + 4)) {
            for (int i = 0; i < size; ++i)
                (*bytes)[at + offset + i] = char(value >> (8 * i) & 0xff);
        }
    };
    set("PK\x01\x02", centralOffset);
    // A negative local offset leaves the local headers unchanged, so only the central directory
    // carries the new value.
    if (localOffset >= 0)
        set("PK\x03\x04", localOffset);
}

// Reads the whole file, lets `change` edit it, and writes it back from the start without
// truncating; `change` must keep the length, which every edit in this file does.
bool rewrite(const QString &path, const std::function<void(QByteArray *)> &change)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    change(&bytes);
    file.seek(0);
    return file.write(bytes) == bytes.size();
}

// Lists the files below the folder, hidden ones included and folders left out, as sorted paths
// relative to it with "/" separators; an empty folder adds nothing.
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
    void failureLeavesFolderAsItWas_data();
    void failureLeavesFolderAsItWas();
    void dangerousDestination();

private:
    // The destination holds what init() put there, and nothing was left beside it.
    void verifyUntouched();

    // init() runs before each test function, so each one gets a new temporary tree that is removed
    // when the pointer is replaced.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_destination;
};

// Builds the destination "dest/Cfg" with old content: "old/values.cfg" holding "old values" and an
// empty ".hidden". Each test compares against exactly this.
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
    // A hidden file shows that hidden content is replaced on success and kept on failure as well.
    QFile hidden(m_destination + QStringLiteral("/.hidden"));
    QVERIFY(hidden.open(QIODevice::WriteOnly));
    hidden.close();
    // Clears the error left by an earlier test, so the checks of Utils::lastError() see only this
    // test's call.
    Utils::setLastError(QString());
}

void TestCloudUnzip::replacesContent()
{
    const QString zip = m_dir->path() + QStringLiteral("/UlvoCfg.zip");
    // Mixes a folder entry, an empty file, a file nested three folders deep without folder
    // entries, and a name with a backslash, which must unpack as a "/" separator.
    QVERIFY(writeZip(zip,
        { { QStringLiteral("values.cfg"), "new values" }, { QStringLiteral("Templates/"), QByteArray() },
            { QStringLiteral("Templates/quote.html"), "<html>quote</html>" },
            { QStringLiteral("empty.ini"), QByteArray() }, { QStringLiteral("a/b/c/deep.txt"), "deep" },
            { QStringLiteral("Docs\\worksheet.html"), "<html>worksheet</html>" } }));
    QVERIFY2(Utils::Cloud::unzipCloudData(zip, m_destination), qPrintable(Utils::lastError()));
    // Neither "old/values.cfg" nor ".hidden" is listed, so the old content is gone rather than
    // merged.
    QCOMPARE(filesUnder(m_destination),
        (QStringList { QStringLiteral("Docs/worksheet.html"), QStringLiteral("Templates/quote.html"),
            QStringLiteral("a/b/c/deep.txt"), QStringLiteral("empty.ini"), QStringLiteral("values.cfg") }));
    QCOMPARE(readFile(m_destination + QStringLiteral("/values.cfg")), QByteArray("new values"));
    QCOMPARE(readFile(m_destination + QStringLiteral("/Templates/quote.html")), QByteArray("<html>quote</html>"));
    QCOMPARE(readFile(m_destination + QStringLiteral("/empty.ini")), QByteArray());
    QVERIFY(!QFileInfo::exists(m_destination + QStringLiteral("/old")));

    // A destination that does not exist yet is created.
    const QString fresh = m_dir->path() + QStringLiteral("/fresh/place");
    // The same archive unpacks a second time, creating the missing parent folders "fresh" and
    // "place".
    QVERIFY(Utils::Cloud::unzipCloudData(zip, fresh));
    QCOMPARE(readFile(fresh + QStringLiteral("/a/b/c/deep.txt")), QByteArray("deep"));
}

void TestCloudUnzip::unreadableArchive()
{
    const QString notZip = m_dir->path() + QStringLiteral("/notzip.zip");
    QFile file(notZip);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The body is an error text, not an archive, as a download can return instead of the file.
    file.write("<Error><Code>AccessDenied</Code></Error>");
    file.close();
    QVERIFY(!Utils::Cloud::unzipCloudData(notZip, m_destination));
    QVERIFY2(
        Utils::lastError().startsWith(QLatin1String("Invalid data from the cloud: ")), qPrintable(Utils::lastError()));
    // The error message ends in a newline.
    QVERIFY(Utils::lastError().endsWith(QLatin1Char('\n')));
    QCOMPARE(readFile(m_destination + QStringLiteral("/old/values.cfg")), QByteArray("old values"));

    // An archive file that does not exist fails too, again keeping the old content.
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
    // Each ".." here carries a trailing blank, as ".. " in the name.
    QTest::newRow("parent with a blank") << QStringLiteral("Templates/.. /.. /evil.txt");
}

void TestCloudUnzip::entriesOutsideRefused()
{
    QFETCH(QString, name);
    const QString zip = m_dir->path() + QStringLiteral("/hostile.zip");
    QVERIFY(writeZip(zip, { { QStringLiteral("values.cfg"), "new values" }, { name, "evil" } }));
    QVERIFY(!Utils::Cloud::unzipCloudData(zip, m_destination));
    // The error message names the refused entry as it was written.
    QVERIFY(Utils::lastError().contains(name));
    // Nothing removed, nothing written.
    verifyUntouched();
    QVERIFY(!QFileInfo::exists(m_dir->path() + QStringLiteral("/dest/evil.txt")));
    QVERIFY(!QFileInfo::exists(m_dir->path() + QStringLiteral("/evil.txt")));
}

void TestCloudUnzip::verifyUntouched()
{
    // Only ".hidden" and "old/values.cfg" remain, with the old text.
    QCOMPARE(filesUnder(m_destination), (QStringList { QStringLiteral(".hidden"), QStringLiteral("old/values.cfg") }));
    QCOMPARE(readFile(m_destination + QStringLiteral("/old/values.cfg")), QByteArray("old values"));
    // "dest" must hold nothing but "Cfg": no other file or folder, hidden or not, is left beside
    // the destination.
    QCOMPARE(
        QDir(m_dir->path() + QStringLiteral("/dest")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("Cfg") });
}

void TestCloudUnzip::failureLeavesFolderAsItWas_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    const QString invalid = QStringLiteral("Invalid data from the cloud: ");
    QTest::newRow("checksum fails") << QStringLiteral("crc") << invalid;
    QTest::newRow("unknown method") << QStringLiteral("method") << invalid;
    QTest::newRow("claims less than it holds") << QStringLiteral("smaller") << invalid;
    // Found before anything is written.
    QTest::newRow("a file where a folder belongs")
        << QStringLiteral("clash") << invalid + QStringLiteral("It holds both a file and a folder named good.txt.");
    QTest::newRow("claims 2 GiB") << QStringLiteral("huge") << invalid + QStringLiteral("it claims 2048 MB");
    QTest::newRow("absurd compression") << QStringLiteral("zeros") << invalid + QStringLiteral("it claims 40 MB");
    QTest::newRow("cancelled") << QStringLiteral("cancel") << QStringLiteral("Unpacking the cloud data was cancelled.");
}

void TestCloudUnzip::failureLeavesFolderAsItWas()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    const QString zip = m_dir->path() + QStringLiteral("/UlvoCfg.zip");
    // The "bad.txt" entry holds 4000 bytes, so the patched fields below disagree with data of a
    // known size.
    Entries entries { { QStringLiteral("good.txt"), "good" }, { QStringLiteral("bad.txt"), QByteArray(4000, 'b') } };
    if (fault == QLatin1String("clash"))
        entries.append({ QStringLiteral("good.txt/inside.txt"), "clash" });
    if (fault == QLatin1String("zeros"))
        entries.append({ QStringLiteral("zeros.bin"), QByteArray(40 * 1024 * 1024, '\0') });
    QVERIFY(writeZip(zip, entries));
    QVERIFY(rewrite(zip, [&](QByteArray *bytes) {
        if (fault == QLatin1String("crc")) {
            // Flips one byte a little past the first occurrence of the name, which lies in the
            // entry's local header, so what unpacks no longer matches the stored checksum; XOR
            // with 0x55 changes the byte whatever its value.
            const int data = bytes->indexOf("bad.txt") + int(qstrlen("bad.txt")) + 2;
            (*bytes)[data] = char(bytes->at(data) ^ 0x55);
        } else if (fault == QLatin1String("method")) {
            // In the ZIP layout, offset 10 of a central record and offset 8 of a local header hold
            // the compression method, set here to 99 in both.
            patch(bytes, 10, 8, 99, 2);
        } else if (fault == QLatin1String("smaller")) {
            // Offsets 24 and 22 hold the uncompressed size; 2 is less than the 4 and 4000 bytes
            // the entries really hold.
            patch(bytes, 24, 22, 2, 4);
        } else if (fault == QLatin1String("huge")) {
            // Each of the two entries now claims 1024 MiB in the central directory only, 2048 MB
            // in total, which the size limit refuses before unpacking.
            patch(bytes, 24, -1, 1024u * 1024 * 1024, 4);
        }
    }));

    if (fault == QLatin1String("clash"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refused archive .* one file")));
    const ZipProgress stop = [](quint64, quint64) { return false; };
    // A progress callback that returns false cancels the unpacking; the other rows pass an empty
    // callback.
    QVERIFY(!Utils::Cloud::unzipCloudData(zip, m_destination, fault == QLatin1String("cancel") ? stop : ZipProgress()));
    QVERIFY2(Utils::lastError().startsWith(error), qPrintable(Utils::lastError()));
    verifyUntouched();
}

void TestCloudUnzip::dangerousDestination()
{
    const QString zip = m_dir->path() + QStringLiteral("/UlvoCfg.zip");
    QVERIFY(writeZip(zip, { { QStringLiteral("values.cfg"), "new values" } }));
    // An empty destination and the root folder are both refused; only the error of the second call
    // is checked.
    QVERIFY(!Utils::Cloud::unzipCloudData(zip, QString()));
    QVERIFY(!Utils::Cloud::unzipCloudData(zip, QStringLiteral("/")));
    QVERIFY(Utils::lastError().startsWith(QLatin1String("Failed to create local data: ")));

    // A destination that is a file cannot be made a folder.
    const QString blocked = m_dir->path() + QStringLiteral("/blocked");
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // "sub" cannot be created below a plain file, so the failure comes before anything is
    // unpacked.
    QVERIFY(!Utils::Cloud::unzipCloudData(zip, blocked + QStringLiteral("/sub")));
    QVERIFY2(
        Utils::lastError().startsWith(QLatin1String("Failed to create local data: ")), qPrintable(Utils::lastError()));
}

ULVO_TEST_MAIN(TestCloudUnzip)
#include "tst_cloudunzip.moc"
