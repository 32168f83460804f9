#include "mainwindow/mainwindow.h"

#include "app/windowgeometry.h"
#include "app/workspace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QIcon>
#include <QLabel>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    // The images are compiled into the GUI library; make sure they are registered.
    Q_INIT_RESOURCE(resources);
    setWindowIcon(QIcon(QStringLiteral(":/images/ulvo.png")));
    setObjectName(QStringLiteral("MainWindow"));
    auto *label = new QLabel(tr("Account folder: %1").arg(Utils::dataFolder()), this);
    label->setObjectName(QStringLiteral("accountLabel"));
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    updateWindowTitle();
    Utils::restoreGeometry(this, QString(), QSize(600, 600));
}

MainWindow::~MainWindow() = default;

void MainWindow::updateWindowTitle()
{
    setWindowTitle(tr("Ulvo Setup - %1").arg(Utils::accountName()));
}

void MainWindow::openUlzFile(const QString &path)
{
    qDebug() << "openUlzFile" << path;
    emit ulzFileOpened(path);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    Utils::saveMainWindowGeometry(this);
    event->accept();
}

void bringToFront()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (qobject_cast<QMainWindow *>(window)) {
            window->show();
            window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            window->raise();
            window->activateWindow();
            return;
        }
    }
}
