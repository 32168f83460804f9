#include "app/windowgeometry.h"

#include "app/workspace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace Utils::Window {

void restoreGeometry(QWidget *window, const QString &group, const QSize &defaultSize)
{
    QSettings &settings = Utils::Workspace::appSettings();
    if (!group.isEmpty())
        settings.beginGroup(group);
    QSize size = settings.value(QStringLiteral("size"), defaultSize).toSize();
    QPoint pos = settings.value(QStringLiteral("pos"), QPoint(100, 100)).toPoint();
    const bool maximized = settings.value(QStringLiteral("maximized"), false).toBool();
    if (!group.isEmpty())
        settings.endGroup();

    const QRect available = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                             : QRect(0, 0, 1024, 768);
    if (size.width() > available.width())
        size.setWidth(available.width() - 100);
    if (size.height() > available.height())
        size.setHeight(available.height() - 100);
    window->resize(size);

    if (pos.x() < 0 || pos.y() < 0 || pos.x() > available.width() - size.width()
        || pos.y() > available.height() - size.height())
        pos = QPoint(100, 100);
    window->move(pos);
    if (maximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void saveGeometry(QWidget *window, const QString &group)
{
    QSettings &settings = Utils::Workspace::appSettings();
    settings.beginGroup(group);
    settings.setValue(QStringLiteral("pos"), window->pos());
    settings.setValue(QStringLiteral("size"), window->size());
    settings.endGroup();
}

void saveMainWindowGeometry(QWidget *window)
{
    QSettings &settings = Utils::Workspace::appSettings();
    settings.setValue(QStringLiteral("pos"), window->pos());
    if (!window->isMaximized())
        settings.setValue(QStringLiteral("size"), window->size());
    settings.setValue(QStringLiteral("maximized"), window->isMaximized());
}

} // namespace Utils::Window
