#pragma once

#include <QPushButton>
#include <QString>

// Small builders of the hand-made forms: every widget carries the object name the tests and the
// rest of the program find it by.
namespace FormHelpers {

template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A push button that never becomes the default button of its dialog or window.
QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &toolTip = QString());

} // namespace FormHelpers
