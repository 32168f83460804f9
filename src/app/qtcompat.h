#pragma once

// The few places where Qt 5.15 and Qt 6 differ in a way the program meets, each given one name
// that both builds use. Everything else is written in what both versions share; the text
// encodings Qt 6 dropped from its core are in app/textencodings.h.

#include <QCoreApplication>
#include <QTextStream>
#include <QtGlobal>

namespace QtCompat {

// Makes a text stream read and write UTF-8, whatever the local encoding is.
inline void setUtf8(QTextStream &stream)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    stream.setCodec("UTF-8");
#else
    stream.setEncoding(QStringConverter::Utf8);
#endif
}

// Scales the window with the screen's DPI. Qt 6 always does; Qt 5 does when asked, before the
// application object is made.
inline void enableHighDpiScaling()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
#endif
}

} // namespace QtCompat
