#include "documents/logoimage.h"

#include <QDebug>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

namespace Documents {

namespace {
// Pictures of more pixels than this are decoded only by formats that can decode a smaller copy
// directly (JPEG); 40 million pixels take 160 MB as a decoded image.
constexpr qint64 MaxDecodedPixels = 40LL * 1000 * 1000;
// A large JPEG is decoded at about four times the logo size, then shrunk smoothly.
const QSize DecodeSize(1200, 800);

// Whether the file ends as its format requires, so a picture cut short is not taken for a
// whole one (the decoders fill in what is missing).
bool endsComplete(const QString &path, const QByteArray &format)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 tail = qMin<qint64>(file.size(), 1024);
    if (!file.seek(file.size() - tail))
        return false;
    const QByteArray end = file.read(tail);
    if (format == "png")
        return end.endsWith(QByteArray::fromHex("49454e44ae426082")); // the IEND chunk
    if (format == "jpeg" || format == "jpg")
        return end.contains(QByteArray::fromHex("ffd9")); // the end-of-image marker
    return true;
}

// The image with 8 bits per channel, as the logo is stored: a picture of 16 bits per channel (or
// 10, or floating point) would be written as a PNG of 16 bits, about four times the size, for
// nothing the documents can show.
QImage eightBitsPerChannel(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale16:
        return image.convertToFormat(QImage::Format_Grayscale8);
    case QImage::Format_BGR30:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_RGB30:
    case QImage::Format_A2RGB30_Premultiplied:
        break;
    default:
        if (image.depth() <= 32)
            return image;
        break;
    }
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}
} // namespace

QString logoFileName()
{
    return QStringLiteral("logo0.png");
}

QSize logoMaximumSize()
{
    return { 300, 200 };
}

QSize fittedLogoSize(const QSize &size)
{
    const QSize maximum = logoMaximumSize();
    if (size.width() <= maximum.width() && size.height() <= maximum.height())
        return size;
    return size.scaled(maximum, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage readLogoImage(const QString &path)
{
    QImageReader reader(path);
    const QByteArray format = reader.format();
    const QSize size = reader.size();
    if (format.isEmpty() || !size.isValid() || size.isEmpty()) {
        qWarning().noquote() << "Not a picture:" << path << reader.errorString();
        return QImage();
    }
    if (!endsComplete(path, format)) {
        qWarning().noquote() << "Picture cut short:" << path;
        return QImage();
    }
    if (qint64(size.width()) * size.height() > MaxDecodedPixels) {
        if (!reader.supportsOption(QImageIOHandler::ScaledSize)) {
            qWarning().noquote() << "Picture too large to read:" << path << size;
            return QImage();
        }
        reader.setScaledSize(size.scaled(DecodeSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        qWarning().noquote() << "Failed to read picture:" << path << reader.errorString();
        return QImage();
    }
    const QSize fitted = fittedLogoSize(image.size());
    if (fitted != image.size())
        image = image.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

bool saveLogoImage(const QImage &image, const QString &target, QString *errorText)
{
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(eightBitsPerChannel(image))) {
        if (errorText)
            *errorText = writer.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    return true;
}

} // namespace Documents
