/*
 * Checks the TextEncodings functions that turn file bytes into text and back: decode, encode,
 * canEncode, isValidUtf8 and the two byte-order mark helpers. Each data-driven check pairs a _data
 * slot that fills rows with a slot that fetches one row at a time. Most rows test both directions,
 * so a decode followed by an encode must give back the original bytes. Encoding names are passed
 * as byte arrays, and an empty name means the local 8-bit encoding of the system.
 */
#include "app/textencodings.h"
#include "testmain.h"

// The encodings table files come in. Both Qt builds read and write them through this one module,
// so a file reads and writes back byte for byte the same whichever build handles it.
class TestTextEncodings : public QObject
{
    Q_OBJECT

private slots:
    // Every byte value from 0 to 255 must decode to exactly one character, so the text length
    // equals the byte count and encode can return the original 256 bytes.
    void windows1252EveryByteReadsAndWritesBack()
    {
        QByteArray all;
        // The bytes are built in order, so text.at(n) is the character read from byte n.
        for (int byte = 0; byte < 256; ++byte)
            all.append(char(byte));
        const QString text = TextEncodings::decode(all, "windows-1252");
        QCOMPARE(text.size(), 256);
        QCOMPARE(text.at(0x80), QChar(0x20AC)); // euro
        QCOMPARE(text.at(0x92), QChar(0x2019)); // right single quotation mark
        QCOMPARE(text.at(0x9F), QChar(0x0178));
        // A byte the code page leaves unassigned, such as 0x81, maps to the code point with the
        // same number; otherwise it could not be written back and the round trip two lines below
        // would fail.
        QCOMPARE(text.at(0x81), QChar(0x0081)); // undefined in the code page: kept as its number
        QCOMPARE(text.at(0xA3), QChar(0x00A3)); // pound
        // canEncode takes the name with capitals, while the other calls use lower case.
        QVERIFY(TextEncodings::canEncode(text, "Windows-1252"));
        QCOMPARE(TextEncodings::encode(text, "windows-1252"), all);
    }

    // Each row is prefixed with "a", so the result shows that only the character the code page
    // cannot hold becomes "?", for example "a" plus U+0100 encodes to the two bytes "a?".
    void windows1252CannotHoldOtherCharacters_data()
    {
        QTest::addColumn<QString>("text");
        // U+FFFD is refused like any other character outside the code page, not passed through as
        // a marker.
        QTest::newRow("replacement character") << QString(QChar(0xFFFD));
        QTest::newRow("Latin Extended-A") << QString(QChar(0x0100));
        QTest::newRow("Greek") << "\u03B1"_s;
    }

    void windows1252CannotHoldOtherCharacters()
    {
        QFETCH(QString, text);
        QVERIFY(!TextEncodings::canEncode(QStringLiteral("a") + text, "windows-1252"));
        QCOMPARE(TextEncodings::encode(QStringLiteral("a") + text, "windows-1252"), QByteArray("a?"));
    }

    // The rows cover valid sequences of one to four bytes and the ways UTF-8 breaks: overlong
    // forms, surrogates, values past U+10FFFF, a cut-off end and stray continuation bytes.
    void utf8Validity_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ASCII") << QByteArray("900,12.50") << true;
        QTest::newRow("pound and euro") << QByteArray("\xC2\xA3\xE2\x82\xAC") << true;
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << true;
        // A noncharacter is still well-formed UTF-8; only malformed byte sequences are rejected.
        QTest::newRow("noncharacter U+FFFF") << QByteArray("\xEF\xBF\xBF") << true;
        // C0 80 spells U+0000 in two bytes where one is required, so it must be refused.
        QTest::newRow("overlong NUL") << QByteArray("\xC0\x80", 2) << false;
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
        QTest::newRow("cut off at the end") << QByteArray("ab\xE2\x82") << false;
        // A lone 0xA3 is a continuation byte with no lead byte, so a Windows-1252 file holding a
        // pound sign is not taken for UTF-8.
        QTest::newRow("Windows-1252 pound") << QByteArray("\xA3") << false;
        QTest::newRow("continuation byte alone") << QByteArray("a\x80") << false;
    }

    void utf8Validity()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(TextEncodings::isValidUtf8(bytes), valid);
    }

    void byteOrderMarks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<int>("markSize");
        QTest::newRow("none") << QByteArray(",1000") << QByteArray() << 0;
        QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF,1000") << QByteArray("UTF-8") << 3;
        // Rows holding a zero byte give an explicit size, because the constructor that takes only
        // a C string stops at the first NUL.
        QTest::newRow("UTF-16LE") << QByteArray("\xFF\xFE,\0", 4) << QByteArray("UTF-16LE") << 2;
        QTest::newRow("UTF-16BE") << QByteArray("\xFE\xFF\0,", 4) << QByteArray("UTF-16BE") << 2;
        // FF FE 00 00 also begins a UTF-16LE mark followed by U+0000; expecting UTF-32LE here
        // requires the four-byte mark to be checked before the two-byte one.
        QTest::newRow("UTF-32LE") << QByteArray("\xFF\xFE\0\0", 4) << QByteArray("UTF-32LE") << 4;
        QTest::newRow("UTF-32BE") << QByteArray("\0\0\xFE\xFF", 4) << QByteArray("UTF-32BE") << 4;
        // Two of the three UTF-8 mark bytes are not a mark, so the result is an empty name and a
        // size of 0.
        QTest::newRow("too short") << QByteArray("\xEF\xBB") << QByteArray() << 0;
    }

    void byteOrderMarks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, encoding);
        QFETCH(int, markSize);
        QCOMPARE(TextEncodings::byteOrderMarkEncoding(bytes), encoding);
        QCOMPARE(TextEncodings::byteOrderMarkSize(bytes), markSize);
    }

    // poundBytes fixes the exact layout of U+00A3 in each encoding, so a swapped byte order fails
    // even where the round trip alone would pass.
    void unicodeEncodingsRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("poundBytes");
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << QByteArray("\xC2\xA3");
        QTest::newRow("UTF-16LE") << QByteArray("UTF-16LE") << QByteArray("\xA3\0", 2);
        QTest::newRow("UTF-16BE") << QByteArray("UTF-16BE") << QByteArray("\0\xA3", 2);
        QTest::newRow("UTF-32LE") << QByteArray("UTF-32LE") << QByteArray("\xA3\0\0\0", 4);
        QTest::newRow("UTF-32BE") << QByteArray("UTF-32BE") << QByteArray("\0\0\0\xA3", 4);
    }

    void unicodeEncodingsRoundTrip()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, poundBytes);
        QCOMPARE(TextEncodings::encode(QString(QChar(0x00A3)), encoding), poundBytes);
        // U+1F600 needs a surrogate pair in UTF-16 and four bytes in UTF-8, so the wider paths are
        // crossed as well as the single-unit ones.
        const QString text = "\u00A3 12.50 \u20AC \U0001F600"_s;
        QVERIFY(TextEncodings::canEncode(text, encoding));
        QCOMPARE(TextEncodings::decode(TextEncodings::encode(text, encoding), encoding), text);
    }

    // Bytes read as exactly the characters they hold: a byte-order mark stays U+FEFF, U+FFFE is
    // a character like any other (never a sign to swap the bytes), a unit that is no character
    // reads as U+FFFD, and the bytes of an incomplete last unit are left out and counted.
    void decodesExactly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("dropped");
        const QString ab = "AB"_s;
        const QChar mark(0xFEFF);
        const QChar swappedMark(0xFFFE);
        const QChar replacement(0xFFFD);
        // FE FF read little-endian is U+FFFE; it must come through as a character and leave the
        // byte order of the following AB unchanged.
        QTest::newRow("UTF-16LE beginning with U+FFFE") << QByteArray("\xFE\xFF"
                                                                      "A\0B\0",
            6) << QByteArray("UTF-16LE") << swappedMark + ab
                                                        << 0;
        QTest::newRow("UTF-16BE beginning with U+FFFE")
            << QByteArray("\xFF\xFE\0A\0B", 6) << QByteArray("UTF-16BE") << swappedMark + ab << 0;
        QTest::newRow("UTF-16LE mark") << QByteArray("\xFF\xFE"
                                                     "A\0B\0",
            6) << QByteArray("UTF-16LE")
                                       << mark + ab << 0;
        QTest::newRow("UTF-16 surrogate pair")
            << QByteArray("\x3D\xD8\x00\xDE", 4) << QByteArray("UTF-16LE") << "\U0001F600"_s << 0;
        // A low surrogate with no high one before it and a high surrogate at the very end each
        // become one U+FFFD, while the A between them is kept.
        QTest::newRow("UTF-16 lone surrogates") << QByteArray("\x00\xDC"
                                                              "A\0\x3D\xD8",
            6) << QByteArray("UTF-16LE") << QString(replacement) + "A"_s + replacement
                                                << 0;
        // The fifth byte cannot fill a 16-bit unit, so it is left out of the text and reported as
        // one dropped byte.
        QTest::newRow("UTF-16LE odd byte at the end") << QByteArray("A\0B\0C", 5) << QByteArray("UTF-16LE") << ab << 1;
        QTest::newRow("UTF-16BE odd byte alone") << QByteArray("A") << QByteArray("UTF-16BE") << QString() << 1;
        QTest::newRow("UTF-8 marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                   "AB")
                                     << QByteArray("UTF-8") << QString(mark) + mark + ab << 0;
        // With an empty name the mark bytes go through the local 8-bit encoding and stay U+FEFF,
        // as they do in the UTF-8 row.
        QTest::newRow("local 8-bit mark") << QByteArray("\xEF\xBB\xBF"
                                                        "AB")
                                          << QByteArray() << mark + ab << 0;
        QTest::newRow("UTF-32LE mark") << QByteArray("\xFF\xFE\0\0"
                                                     "A\0\0\0",
            8) << QByteArray("UTF-32LE")
                                       << QString(mark) + "A"_s << 0;
        QTest::newRow("UTF-32BE beginning with U+FFFE")
            << QByteArray("\0\0\xFF\xFE\0\0\0A", 8) << QByteArray("UTF-32BE") << QString(swappedMark) + "A"_s << 0;
        // Read little-endian the first unit is 0x110000, past the last code point, and the second
        // is 0xD800, a surrogate, so each reads as U+FFFD.
        QTest::newRow("UTF-32 beyond Unicode and surrogates") << QByteArray("\0\0\x11\0\0\xD8\0\0"
                                                                            "A\0\0\0",
            12) << QByteArray("UTF-32LE") << QString(replacement) + replacement + "A"_s
                                                              << 0;
        // Seven bytes hold one whole 32-bit unit and three spare bytes, so only A is read and 3 is
        // reported.
        QTest::newRow("UTF-32LE three bytes over")
            << QByteArray("A\0\0\0B\0\0", 7) << QByteArray("UTF-32LE") << "A"_s << 3;
    }

    void decodesExactly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, encoding);
        QFETCH(QString, text);
        QFETCH(int, dropped);
        // Starting at -1 shows that decode writes the count even when it is 0.
        qsizetype droppedBytes = -1;
        // The optional third argument receives the number of trailing bytes that did not fill a
        // whole unit.
        QCOMPARE(TextEncodings::decode(bytes, encoding, &droppedBytes), text);
        QCOMPARE(droppedBytes, qsizetype(dropped));
        // What is read exactly writes back as the same bytes.
        if (!text.contains(QChar(0xFFFD)))
            QCOMPARE(TextEncodings::encode(text, encoding), bytes.left(bytes.size() - dropped));
    }

    void localEncodingOfThisSystem()
    {
        // Linux and macOS use UTF-8 as their local 8-bit encoding.
        const QString text = "\u00A3 \u20AC"_s;
        // An empty encoding name must give exactly what QString's own local 8-bit conversion
        // gives, in both directions.
        QCOMPARE(TextEncodings::encode(text, QByteArray()), text.toLocal8Bit());
        QCOMPARE(TextEncodings::decode(text.toLocal8Bit(), QByteArray()), text);
    }
};

ULVO_TEST_MAIN(TestTextEncodings)
#include "tst_textencodings.moc"
