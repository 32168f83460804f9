// The logo picture: shrinking to the logo size, PNG whatever the source, and pictures that
// cannot be taken (not pictures, cut short, too large).

#include "testmain.h"

#include "documents/logoimage.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

#include <zlib.h>

using namespace Documents;

namespace {
// One colour throughout, with blue at 160, so after any scaling a pixel anywhere can be checked
// against that value.
QImage picture(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 160));
    return image;
}

// Encodes into a QBuffer, giving the bytes a file of that format would hold without writing
// anything to disk.
QByteArray encoded(const QImage &image, const char *format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return buffer.data();
}

// A PNG whose header claims a size it does not have (with a correct checksum).
QByteArray pngClaiming(const QSize &size)
{
    // The offsets follow the PNG layout: the 8-byte signature and the 4-byte length of the first
    // chunk put its type at 12, the width at 16 and the height at 20. The checksum covers the type
    // and 13 data bytes, 17 in all, and sits right after them at 29. Starting from a real 1 by 1
    // image keeps everything else valid, so only the claimed size is wrong.
    QByteArray png = encoded(picture(QSize(1, 1)), "png");
    qToBigEndian<quint32>(quint32(size.width()), png.data() + 16);
    qToBigEndian<quint32>(quint32(size.height()), png.data() + 20);
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(png.constData() + 12), 17));
    qToBigEndian<quint32>(crc, png.data() + 29);
    return png;
}
} // namespace

class TestLogoImage : public QObject
{
    Q_OBJECT

private slots:
    void fitsWithinLogoSize_data();
    void fitsWithinLogoSize();
    void readsAndStoresAsPng_data();
    void readsAndStoresAsPng();
    void refusesPictures_data();
    void refusesPictures();
    void failedSaveKeepsOldLogo();
    void storesEightBitsPerChannel_data();
    void storesEightBitsPerChannel();

private:
    // One temporary folder serves every test in the class, so logo0.png is reused and each save
    // replaces the previous one.
    QTemporaryDir m_dir;
};

void TestLogoImage::fitsWithinLogoSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("fitted");
    // The rows bound a logo at 300 by 200: the size shrinks by one factor, the smaller of
    // 300/width and 200/height. For example, 600 by 200 takes min(0.5, 1) = 0.5 and becomes 300 by
    // 100, while 200 by 400 takes min(1.5, 0.5) = 0.5 and becomes 100 by 200.
    QTest::newRow("wide") << QSize(600, 200) << QSize(300, 100);
    QTest::newRow("tall") << QSize(200, 400) << QSize(100, 200);
    QTest::newRow("exact") << QSize(300, 200) << QSize(300, 200);
    // Both factors exceed 1 here (2.5 and 5), and the size is kept as it is, not enlarged.
    QTest::newRow("small, not enlarged") << QSize(120, 40) << QSize(120, 40);
    // The strip scales by 300/30000 = 0.01, which makes its height 0.1; that comes back as 1, so
    // the fitted size is never empty.
    QTest::newRow("a strip") << QSize(30000, 10) << QSize(300, 1);
}

void TestLogoImage::fitsWithinLogoSize()
{
    QFETCH(QSize, size);
    QFETCH(QSize, fitted);
    QCOMPARE(fittedLogoSize(size), fitted);
}

void TestLogoImage::readsAndStoresAsPng_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("logo");
    QTest::newRow("bmp") << QByteArray("bmp") << QSize(600, 200) << QSize(300, 100);
    QTest::newRow("jpeg") << QByteArray("jpg") << QSize(200, 400) << QSize(100, 200);
    QTest::newRow("png") << QByteArray("png") << QSize(300, 200) << QSize(300, 200);
    // At 9000 by 6000 the shape is the same 3:2 as the bound, so both limits are reached together
    // at 300 by 200.
    QTest::newRow("large jpeg") << QByteArray("jpg") << QSize(9000, 6000) << QSize(300, 200);
}

void TestLogoImage::readsAndStoresAsPng()
{
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    QFETCH(QSize, logo);
    const QString source = m_dir.filePath("source."_s + QString::fromLatin1(format));
    // The format is named explicitly, so the source really is a BMP or JPEG whatever its suffix
    // suggests, and the reader must convert it.
    QVERIFY(picture(size).save(source, format.constData()));

    const QImage image = readLogoImage(source);
    QCOMPARE(image.size(), logo);
    // Smooth filtering keeps the colour of a plain picture.
    QVERIFY(qAbs(QColor(image.pixel(logo.width() / 2, logo.height() / 2)).blue() - 160) < 8);

    const QString target = m_dir.filePath("logo0.png"_s);
    QString error;
    QVERIFY2(saveLogoImage(image, target, &error), qPrintable(error));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The stored file must start with the fixed PNG signature, so it is PNG by its content and not
    // only by its .png name.
    QVERIFY(file.read(8) == QByteArray::fromHex("89504e470d0a1a0a"));
    QCOMPARE(QImage(target).size(), logo);
}

void TestLogoImage::refusesPictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");

    const QByteArray png = encoded(picture(QSize(400, 300)), "png");
    const QByteArray jpeg = encoded(picture(QSize(400, 300)), "jpeg");
    QTest::newRow("text") << "notes.png"_s << QByteArray("these are not the pixels you are looking for\n");
    QTest::newRow("empty") << "empty.jpg"_s << QByteArray();
    // Halving the file cuts into its image data. Dropping the last 12 bytes removes only the final
    // chunk (a 4-byte length, a 4-byte type and a 4-byte checksum with no data), so the pixels are
    // whole but the file has no end.
    QTest::newRow("png cut short") << "cut.png"_s << png.left(png.size() / 2);
    QTest::newRow("png without end") << "noend.png"_s << png.left(png.size() - 12);
    QTest::newRow("jpeg cut short") << "cut.jpg"_s << jpeg.left(jpeg.size() / 2);
    // The header's checksum is valid, so the header is well formed; the 40000 by 40000 size it
    // claims over one pixel of data is what must be turned away.
    QTest::newRow("huge png") << "huge.png"_s << pngClaiming(QSize(40000, 40000));
}

void TestLogoImage::refusesPictures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // readLogoImage reports a picture it will not take by returning a null image; no other error
    // is given.
    QVERIFY(readLogoImage(path).isNull());
}

void TestLogoImage::failedSaveKeepsOldLogo()
{
    const QString target = m_dir.filePath("kept.png"_s);
    QString error;
    // The first save lays down a known file, whose bytes are kept to compare against after the
    // failed save.
    QVERIFY(saveLogoImage(picture(QSize(10, 10)), target, &error));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray old = file.readAll();
    file.close();

    // Saving a null image must fail with a message and leave the earlier file exactly as it was.
    QVERIFY(!saveLogoImage(QImage(), target, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
}

void TestLogoImage::storesEightBitsPerChannel_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("pngColourType"); // 0 grey, 2 colour, 6 colour with alpha
    QTest::newRow("16-bit with alpha") << int(QImage::Format_RGBA64) << QColor(30, 90, 160, 128) << 6;
    QTest::newRow("16-bit") << int(QImage::Format_RGBX64) << QColor(30, 90, 160) << 2;
    QTest::newRow("16-bit grey") << int(QImage::Format_Grayscale16) << QColor(100, 100, 100) << 0;
}

// A picture of 16 bits per channel is stored with 8, as every other logo: the documents gain
// nothing from the extra depth, and the file would be four times the size.
void TestLogoImage::storesEightBitsPerChannel()
{
    QFETCH(int, format);
    QFETCH(QColor, colour);
    QFETCH(int, pngColourType);
    // 266 by 200 already fits within 300 by 200, so the picture is stored at its own size and
    // (133, 100) is its centre.
    QImage deep(QSize(266, 200), QImage::Format(format));
    deep.fill(colour);
    const QString source = m_dir.filePath("deep.png"_s);
    QVERIFY(deep.save(source, "png"));

    const QString target = m_dir.filePath("logo0.png"_s);
    QString error;
    QVERIFY2(saveLogoImage(readLogoImage(source), target, &error), qPrintable(error));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The PNG header: bit depth and colour type follow the width and height.
    const QByteArray header = file.read(26);
    // After the 8-byte signature, the chunk length and type and the two 4-byte dimensions, bit
    // depth sits at 24 and colour type at 25.
    QCOMPARE(int(header.at(24)), 8);
    QCOMPARE(int(header.at(25)), pngColourType);
    const QColor stored = QImage(target).pixelColor(133, 100);
    // A difference of one is allowed for rounding from 16 bits down to 8.
    QVERIFY(qAbs(stored.blue() - colour.blue()) <= 1);
    QVERIFY(qAbs(stored.alpha() - colour.alpha()) <= 1);
}

ULVO_TEST_MAIN(TestLogoImage)
#include "tst_logoimage.moc"
