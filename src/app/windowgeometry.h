#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace Utils::Window {
// Restores size, position and maximised state of a window from the application settings group
// (the top level for an empty group), keeping the window on the available screen area.
void restoreGeometry(QWidget *window, const QString &group, const QSize &defaultSize);
// Saves "pos" and "size" of a dialog in its group.
void saveGeometry(QWidget *window, const QString &group);
// Saves the main window: "pos", "size" unless maximised, then "maximized".
void saveMainWindowGeometry(QWidget *window);
} // namespace Utils::Window
