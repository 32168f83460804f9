#include "app/inifiles.h"
#include "testmain.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

// The INI format of catalogue and account files: the very bytes these files have always had,
// the same in every build. Each case has its expected bytes; where the program is built with
// Qt 5, whose own INI format wrote and read these files so far, each case is also compared with it.
namespace {
using Values = QList<QPair<QString, QVariant>>;

bool builtWithQt5()
{
    return QT_VERSION_MAJOR == 5;
}

// Every file gets a name of its own: QSettings keeps what it read of a file for as long as the
// file's size and time stay the same, whichever format read it.
QString freshPath(const QString &path)
{
    static int count = 0;
    return path + QString::number(++count);
}

QByteArray writtenWith(QSettings::Format format, const Values &values, const QString &pathStem)
{
    const QString path = freshPath(pathStem);
    {
        QSettings settings(path, format);
        for (const auto &value : values)
            settings.setValue(value.first, value.second);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return "status " + QByteArray::number(settings.status());
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "unreadable";
    return file.readAll();
}

// What a settings object holds, one "key=type:value" line per key.
QString contents(QSettings &settings)
{
    QStringList lines;
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys) {
        const QVariant value = settings.value(key);
        QString text;
        if (value.userType() == QMetaType::QStringList)
            text = value.toStringList().join(QLatin1Char('|'));
        else if (value.userType() == QMetaType::QByteArray)
            text = QString::fromLatin1(value.toByteArray().toHex());
        else
            text = value.toString();
        lines.append(key + QLatin1Char('=') + QString::fromLatin1(value.typeName()) + QLatin1Char(':') + text);
    }
    return lines.join(QLatin1Char('\n'));
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

QString readWith(QSettings::Format format, const QByteArray &bytes, const QString &pathStem)
{
    const QString path = freshPath(pathStem);
    if (!writeBytes(path, bytes))
        return QStringLiteral("not written");
    QSettings settings(path, format);
    return contents(settings);
}
} // namespace

Q_DECLARE_METATYPE(Values)

class TestIniFiles : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void writing_data()
    {
        QTest::addColumn<Values>("values");
        QTest::addColumn<QByteArray>("expected");
        // Whether Qt 5's own INI format writes the same; where not, this format differs on purpose.
        QTest::addColumn<bool>("asQt5");
        QTest::newRow("price settings") << Values { { "band_Band A/markUp"_s, 90.0 },
            { "band_Band A/discount"_s, 12.5 }, { "allBands/vat"_s, 20 }, { "excludeProduct"_s, false } }
                                        << QByteArray("[General]\nexcludeProduct=false\n\n[allBands]\nvat=20\n\n"
                                                      "[band_Band%20A]\ndiscount=12.5\nmarkUp=90\n")
                                        << true;
        QTest::newRow("texts outside ASCII")
            << Values { { "BusinessName"_s, "Caf\u00e9 Blinds \u00a35 \u20ac\u03a9"_s } }
            << QByteArray("[General]\nBusinessName=Caf\\xe9 Blinds \\xa3\\x35 \\x20ac\\x3a9\n") << true;
        QTest::newRow("keys outside ASCII and nested keys")
            << Values { { "band_B\u00e4nd \u03a9/change"_s, 1.5 }, { "a/b/c"_s, "x"_s }, { "a b/x"_s, "y"_s } }
            << QByteArray("[a]\nb\\c=x\n\n[a%20b]\nx=y\n\n[band_B%E4nd%20%U03A9]\nchange=1.5\n") << true;
        // A section named General in any case keeps its case (Qt 5 writes "[%General]" for each, so
        // that "general/y" reads back as "General/y").
        QTest::newRow("sections named General")
            << Values { { "General/x"_s, "g"_s }, { "general/y"_s, "h"_s }, { "top"_s, "t"_s } }
            << QByteArray("[General]\ntop=t\n\n[%General]\nx=g\n\n[%general]\ny=h\n") << false;
        QTest::newRow("quotes, separators and blanks")
            << Values { { "comma"_s, "1,2"_s }, { "semicolon"_s, "a;b"_s }, { "equals"_s, "a=b"_s },
                   { "blanks"_s, " x "_s }, { "quote"_s, "say \"hi\""_s }, { "backslash"_s, "C:\\Data"_s } }
            << QByteArray("[General]\nbackslash=C:\\\\Data\nblanks=\" x \"\ncomma=\"1,2\"\nequals=\"a=b\"\n"
                          "quote=say \\\"hi\\\"\nsemicolon=\"a;b\"\n")
            << true;
        QTest::newRow("control characters")
            << Values { { "lines"_s, "a\nb\r\tc"_s }, { "nul"_s, QString(QChar(0)) + "1f"_s } }
            << QByteArray("[General]\nlines=a\\nb\\r\\tc\nnul=@String(\\0\\x31\\x66)\n") << true;
        QTest::newRow("lists") << Values { { "empty"_s, QStringList() }, { "one"_s, QStringList { "a"_s } },
            { "many"_s, QStringList { "a"_s, "b c"_s, "d,e"_s, " f"_s } } }
                               << QByteArray("[General]\nempty=@Invalid()\nmany=a, b c, \"d,e\", \" f\"\none=a\n")
                               << true;
        QTest::newRow("values beginning with @ and other kinds")
            << Values { { "at"_s, "@home"_s }, { "bytes"_s, QByteArray("a\x01") }, { "flag"_s, true },
                   { "big"_s, qlonglong(1) << 40 } }
            << QByteArray("[General]\nat=@@home\nbig=1099511627776\nbytes=@ByteArray(a\\x1)\nflag=true\n") << true;
        // Kinds without a text form of their own are stored by Qt's serialiser, as Qt 5 did.
        QTest::newRow("a date") << Values { { "day"_s, QDate(2024, 1, 2) } }
                                << QByteArray("[General]\nday=@Variant(\\0\\0\\0\\xe\\0%\\x8a\\x98)\n") << true;
        QTest::newRow("case of keys") << Values { { "k"_s, "1"_s }, { "K"_s, "2"_s }, { "Zed/b"_s, "3"_s },
            { "aa/b"_s, "4"_s } } << QByteArray("[General]\nK=2\nk=1\n\n[Zed]\nb=3\n\n[aa]\nb=4\n")
                                      << true;
    }

    void writing()
    {
        QFETCH(Values, values);
        QFETCH(QByteArray, expected);
        QFETCH(bool, asQt5);
        const QString path = m_dir.filePath(QStringLiteral("written.ini"));
        const QByteArray written = writtenWith(IniFiles::format(), values, path);
        if (builtWithQt5() && asQt5)
            QCOMPARE(written, writtenWith(QSettings::IniFormat, values, path));
        QCOMPARE(written, expected);
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // Whether Qt 5's own INI format reads the same; where not, this format differs on purpose.
        QTest::addColumn<bool>("asQt5");
        QTest::newRow("sections, comments and blanks")
            << QByteArray("; a comment\n[zeta]\nb = 1 \na=2 ; trailing note\n\n[General]\nz=1\r\n[alpha]\nk=v\nk=w\n"
                          "Key%20With%20Space=3\n# not a comment=x\n")
            << "alpha/# not a comment=QString:x\nalpha/Key With Space=QString:3\nalpha/k=QString:w\nz=QString:1\n"
               "zeta/a=QString:2\nzeta/b=QString:1"_s
            << true;
        QTest::newRow("escapes")
            << QByteArray("[General]\nhex=Caf\\xe9 \\x20ac\noct=\\101\\102\nesc=a\\tb\\\\c\\\"d\\?\\'\nodd=a\\qb\n"
                          "cont=a\\\n  b\n")
            << "cont=QString:a  b\nesc=QString:a\tb\\c\"d?'\nhex=QString:Caf\u00e9 \u20ac\noct=QString:AB\n"
               "odd=QString:ab"_s
            << true;
        QTest::newRow("bytes outside ASCII read as Latin-1")
            << QByteArray("[General]\nlatin=Caf\xe9\nutf8=Caf\xc3\xa9\n")
            << "latin=QString:Caf\u00e9\nutf8=QString:Caf\u00c3\u00a9"_s << true;
        QTest::newRow("quoted values and lists")
            << QByteArray("[General]\nq=\" padded \"\nlist=a , \"b,c\" ,d\nat=@@x\natlist=@@a, b\nempty=\n")
            << "at=QString:@x\natlist=QStringList:@a|b\nempty=QString:\nlist=QStringList:a|b,c|d\n"
               "q=QString: padded "_s
            << true;
        QTest::newRow("kinds") << QByteArray(
            "[General]\nbytes=@ByteArray(ab)\ninvalid=@Invalid()\nrect=@Rect(1 2 3 4)\n"
            "size=@Size(5 6)\npoint=@Point(7 8)\n")
                               << "bytes=QByteArray:6162\ninvalid=:\npoint=QPoint:\nrect=QRect:\nsize=QSize:"_s << true;
        QTest::newRow("sections named General and escaped names")
            << QByteArray("[%General]\nx=1\n[GENERAL]\ny=2\n[band_B%E4nd%20%U03A9]\nc=3\n[a]\nb\\c=4\n")
            << "General/x=QString:1\na/b/c=QString:4\nband_B\u00e4nd \u03a9/c=QString:3\ny=QString:2"_s << true;
        // Damaged files: the keys of their sound lines are kept.
        QTest::newRow("a line that is neither a key nor a section")
            << QByteArray("[General]\njust words\nk=1\n") << "k=QString:1"_s << true;
        QTest::newRow("a section without its end") << QByteArray("[open\nk=1\n") << "open/k=QString:1"_s << true;
        // Values stored by Qt's serialiser ("@Variant(...)"): plain kinds are read as the values
        // they hold; any other kind, and anything damaged, is read as its text. Qt 5's own format
        // reads them all, and a list claiming a huge count of items ends the program there.
        QTest::newRow("stored text and number")
            << QByteArray("[General]\ntext=@Variant(\\0\\0\\0\\n\\0\\0\\0\\x4\\0\\x61\\0\\x62)\n"
                          "number=@Variant(\\0\\0\\0\\x2\\0\\0\\0*)\n")
            << "number=int:42\ntext=QString:ab"_s << true;
        QTest::newRow("stored list claiming a huge count")
            << QByteArray("[General]\na=@Variant(\\0\\0\\0\\(1 2 3 4)\n")
            << "a=QString:@Variant("_s + QString(3, QChar(0)) + "1 2 3 4)"_s << false;
        QTest::newRow("stored list") << QByteArray(
            "[General]\nlist=@Variant(\\0\\0\\0\\v\\0\\0\\0\\x1\\0\\0\\0\\x2\\0\\x61)\n")
                                     << "list=QString:@Variant(\0\0\0\x0B\0\0\0\x01\0\0\0\x02\0a)"_s << false;
        QTest::newRow("stored number with bytes after it")
            << QByteArray("[General]\nnumber=@Variant(\\0\\0\\0\\x2\\0\\0\\0*x)\n")
            << "number=QString:@Variant(\0\0\0\x02\0\0\0*x)"_s << false;
    }

    void reading()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QFETCH(bool, asQt5);
        const QString path = m_dir.filePath(QStringLiteral("read.ini"));
        const QString read = readWith(IniFiles::format(), bytes, path);
        if (builtWithQt5() && asQt5)
            QCOMPARE(read, readWith(QSettings::IniFormat, bytes, path));
        QCOMPARE(read, expected);
    }

    // A file read and written again (another key changed) keeps every key it had, each with its
    // value, and reads back the same.
    void keepsEveryKeyThroughReadAndWrite_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("written");
        // Whether Qt 5's own INI format writes the same.
        QTest::addColumn<bool>("asQt5");
        QTest::newRow("sections holding slashes")
            << QByteArray("[a\\b]\nc=1\n[a]\nd=2\n") << QByteArray("[General]\nadded=x\n\n[a]\nb\\c=1\nd=2\n") << true;
        // An empty section name is a section of its own, beside [General] (Qt 5 writes the two
        // as one and loses a value).
        QTest::newRow("an empty section beside General")
            << QByteArray("[]\nk=1\n[General]\nk=2\n") << QByteArray("[General]\nadded=x\nk=2\n\n[]\nk=1\n") << false;
        // A key read with a slash at its end (an empty key in a section whose name holds a
        // slash) is written so that the slash does not turn into an escape of the '=' (Qt 5
        // writes "b\=1", a damaged line that loses the key).
        QTest::newRow("a key ending in a slash")
            << QByteArray("[a\\b]\n=1\n") << QByteArray("[General]\nadded=x\n\n[a]\nb%2F=1\n") << false;
        // A stored value that is not read stays text, written as a text holding NUL characters
        // is (Qt 5 does not get this far).
        QTest::newRow("a stored value read as its text")
            << QByteArray("[General]\na=@Variant(\\0\\0\\0\\(1 2 3 4)\n")
            << QByteArray("[General]\na=@String(@Variant(\\0\\0\\0\\x31 2 3 4))\nadded=x\n") << false;
    }

    void keepsEveryKeyThroughReadAndWrite()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, written);
        QFETCH(bool, asQt5);
        const QString path = m_dir.filePath(QStringLiteral("rewritten.ini"));
        auto readAndWrite = [&](QSettings::Format format, QString *before) {
            const QString file = freshPath(path);
            if (!writeBytes(file, bytes))
                return QByteArray("not written");
            {
                QSettings settings(file, format);
                *before = contents(settings);
                settings.setValue(QStringLiteral("added"), QStringLiteral("x"));
            }
            return readBytes(file);
        };
        QString before;
        const QByteArray rewritten = readAndWrite(IniFiles::format(), &before);
        QCOMPARE(rewritten, written);
        QStringList after = before.split(QLatin1Char('\n'));
        after.append(QStringLiteral("added=QString:x"));
        after.sort();
        QStringList readBack = readWith(IniFiles::format(), rewritten, path).split(QLatin1Char('\n'));
        readBack.sort();
        QCOMPARE(readBack, after);
        if (builtWithQt5() && asQt5) {
            QString qtBefore;
            QCOMPARE(readAndWrite(QSettings::IniFormat, &qtBefore), written);
        }
    }

    void readsBackWhatItWrites()
    {
        const Values values { { "name"_s, "Caf\u00e9 \"A\", \\ \u20ac\n"_s },
            { "list"_s, QStringList { "x y"_s, ""_s, "\u00e9"_s } }, { "sec tion/k\u00e9y"_s, 2.25 },
            { "day"_s, QDate(2024, 1, 2) } };
        const QString path = m_dir.filePath(QStringLiteral("roundtrip.ini"));
        const QByteArray written = writtenWith(IniFiles::format(), values, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(written), written.size());
        file.close();
        QSettings settings(path, IniFiles::format());
        for (const auto &value : values)
            QCOMPARE(settings.value(value.first).toString(), value.second.toString());
        QCOMPARE(settings.value(QStringLiteral("list")).toStringList(), values.at(1).second.toStringList());
    }

    // Many values made of the characters that matter to the format, written and read back by
    // both; only where Qt 5's own INI format is there to compare with.
    void manyValuesAsQt5()
    {
        if (!builtWithQt5())
            QSKIP("Qt 5's own INI format is not in this build");
        const QString pool = " ,;=\"\\@%/\t\n\r01aF9xz_-.#[]()\u00e9\u00a3\u20ac\u03a9"_s + QChar(0) + QChar(0x7F);
        QRandomGenerator random(20261213);
        auto text = [&](int maxLength) {
            QString result;
            const int length = int(random.bounded(maxLength + 1));
            for (int i = 0; i < length; ++i)
                result += pool.at(int(random.bounded(pool.size())));
            return result;
        };
        const QString path = m_dir.filePath(QStringLiteral("many.ini"));
        for (int round = 0; round < 300; ++round) {
            Values values;
            for (int i = 0; i < 4; ++i) {
                QString key = text(6).remove(QLatin1Char('/')) + QLatin1Char('k');
                if (random.bounded(2) == 0)
                    key.prepend(text(4).remove(QLatin1Char('/')) + QLatin1String("s/"));
                if (random.bounded(3) == 0)
                    values.append({ key, QStringList { text(5), text(5) } });
                else
                    values.append({ key, text(12) });
            }
            const QByteArray written = writtenWith(IniFiles::format(), values, path);
            QCOMPARE(written, writtenWith(QSettings::IniFormat, values, path));
            QCOMPARE(readWith(IniFiles::format(), written, path), readWith(QSettings::IniFormat, written, path));
            QByteArray damaged = written;
            damaged.insert(int(random.bounded(damaged.size() + 1)), text(3).toUtf8());
            QCOMPARE(readWith(IniFiles::format(), damaged, path), readWith(QSettings::IniFormat, damaged, path));
        }
    }

    void damagedFilesAreTold_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("wellFormed");
        QTest::newRow("sound") << QByteArray("; note\n[a]\nk = v\n\n") << true;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("a line of words") << QByteArray("[a]\nwords\n") << false;
        QTest::newRow("a section without its end") << QByteArray("[a\nk=v\n") << false;
    }

    void damagedFilesAreTold()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, wellFormed);
        const QString path = freshPath(m_dir.filePath(QStringLiteral("damaged.ini")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QCOMPARE(IniFiles::wellFormed(path), wellFormed);
        if (builtWithQt5()) {
            QSettings settings(path, QSettings::IniFormat);
            settings.allKeys();
            QCOMPARE(settings.status() == QSettings::NoError, wellFormed);
        }
    }

    // A stored value that is not read is told in the log once, on the main thread (whose log
    // the program writes), however often and on whichever thread its file is read.
    void unreadStoredValueIsLoggedOnce()
    {
        const QString path = freshPath(m_dir.filePath(QStringLiteral("logged.ini")));
        QVERIFY(writeBytes(path, "[General]\nok=1\nbad=@Variant(\\0\\0\\0\\(1 2 3 4)\n"));
        static QStringList messages;
        static QList<QThread *> threads;
        static QtMessageHandler previous = nullptr;
        messages.clear();
        threads.clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (type == QtWarningMsg && text.contains(QLatin1String("bad"))) {
                messages.append(text);
                threads.append(QThread::currentThread());
            } else {
                previous(type, context, text);
            }
        });
        auto readFile = [path]() {
            QFile file(path);
            QSettings::SettingsMap map;
            return file.open(QIODevice::ReadOnly) && IniFiles::read(file, map) && map.size() == 2;
        };
        bool readOnThread = false;
        QScopedPointer<QThread> thread(QThread::create([&]() { readOnThread = readFile(); }));
        thread->start();
        QVERIFY(thread->wait(10000));
        QVERIFY(readOnThread);
        QTRY_COMPARE(messages.size(), 1);
        QVERIFY(readFile());
        QVERIFY(readFile());
        QCoreApplication::processEvents();
        qInstallMessageHandler(previous);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(threads.value(0), QThread::currentThread());
        QVERIFY2(messages.value(0).contains(path), qPrintable(messages.value(0)));
    }

    void byteOrderMarkMakesValuesUtf8()
    {
        QSettings::SettingsMap map;
        QByteArray bytes("\xEF\xBB\xBF[General]\nname=Caf\xc3\xa9\n");
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QVERIFY(IniFiles::read(buffer, map));
        QCOMPARE(map.value(QStringLiteral("name")).toString(), "Caf\u00e9"_s);
    }
};

ULVO_TEST_MAIN(TestIniFiles)
#include "tst_inifiles.moc"
