#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The business logo the documents show: "logo0.png" in the Cfg folder, always PNG, at most
// 300 x 200 pixels. Published as a publicly readable object of the account's cloud space, whose
// address the quote's "BusinessLogo" field then holds.
namespace Documents {

QString logoFileName(); // "logo0.png"
QSize logoMaximumSize(); // 300 x 200

// The size an image of the given size is shown at: fitted within the maximum keeping its aspect
// ratio; a smaller image keeps its size (it is never enlarged).
QSize fittedLogoSize(const QSize &size);

// Reads a picture and shrinks it to the logo size with smooth filtering. A null image when the
// file is not a picture, is cut short (a PNG without its end chunk, a JPEG without its end
// marker), or is too large to decode within bounded memory.
QImage readLogoImage(const QString &path);

// Saves the image as PNG of 8 bits per channel (whatever the depth of the picture) over the
// target, whole: a failed save leaves the old file. False, with the reason, on failure.
bool saveLogoImage(const QImage &image, const QString &target, QString *errorText);

} // namespace Documents
