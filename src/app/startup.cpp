#include "app/startup.h"

#include "app/appinfo.h"
#include "app/logrotate.h"
#include "app/qtcompat.h"
#include "app/recordinginteraction.h"
#include "app/singleapplication.h"
#include "app/widgetinteraction.h"
#include "app/workspace.h"
#include "exchange/leftovers.h"
#include "mainwindow/mainwindow.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QSettings>

#include <memory>

int runApplication(int argc, char *argv[])
{
    QtCompat::enableHighDpiScaling();
    // The template preview's embedded browser shares the application's OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    AppInfo::apply();

    WidgetInteraction widgets;
    const QString unattendedLog = qEnvironmentVariable("ULVO_UNATTENDED_LOG");
    RecordingInteraction recording(unattendedLog);
    if (unattendedLog.isEmpty())
        Interaction::install(&widgets);
    else
        Interaction::install(&recording);

    QString error;
    if (!Utils::Workspace::openWorkspace(&error)) {
        Interaction::critical(nullptr, QStringLiteral("Ulvo"), error, Interaction::Ok);
        return -3;
    }

    // Secrets left open to other users of the computer are closed before anything is written.
    const QStringList repaired = Utils::Workspace::repairPrivateFiles();
    LogRotate log(
        102400, QDir(Utils::Workspace::rootFolder()).filePath(QStringLiteral("logs")), QStringLiteral("diag"), 2);
    LogRotate::installMessageHandler(&log);
    for (const QString &path : repaired)
        qInfo().noquote() << "Made readable by its owner only:" << path;

    auto window = std::make_unique<MainWindow>();

    // One window per user and workspace: a start on a workspace that already has a window hands
    // it its file and ends.
    auto single = std::make_unique<SingleApplication>(
        Utils::Workspace::rootFolder(), true, SingleApplication::User | SingleApplication::ExcludeAppPath, 100);
    const QStringList arguments = QCoreApplication::arguments();
    const QString argument = arguments.value(1);

    if (!single->error().isEmpty()) {
        // Without the guard two windows could save over each other's edits: better not to start.
        qCritical().noquote() << "Single instance guard unusable:" << single->error();
        Interaction::critical(nullptr, QStringLiteral("Ulvo"),
            QCoreApplication::translate("Startup",
                "Ulvo Setup cannot make sure that only one window edits this workspace, so it does not start.\n%1")
                .arg(single->error()),
            Interaction::Ok);
        single.reset();
        window.reset();
        LogRotate::installMessageHandler(nullptr);
        return 1;
    }

    if (single->isSecondary()) {
        single->sendMessage(argument.toUtf8(), 100);
        single.reset();
        window.reset();
        LogRotate::installMessageHandler(nullptr);
        return 0;
    }

    if (arguments.size() > 1) {
        Utils::Workspace::appSettings().setValue(QStringLiteral("imp"), argument);
        Utils::Workspace::appSettings().sync();
    }
    qDebug() << "Started as primary instance" << AppInfo::version();
    // Only the one running instance cleans up after an earlier run that was killed mid-way: with
    // a window open on another workspace, what looks left over in the temporary or export folder
    // may be that window's import or export under way.
    if (single->otherWorkspacesOpen())
        qDebug() << "Leftovers of interrupted runs are left for later: another workspace is open";
    else
        Utils::Leftovers::removeAfterInterruptedRuns();

    MainWindow *mainWindow = window.get();
    QObject::connect(single.get(), &SingleApplication::instanceStarted, mainWindow, [] { bringToFront(); });
    QObject::connect(single.get(), &SingleApplication::receivedMessage, mainWindow,
        [mainWindow](unsigned, const QByteArray &message) {
            bringToFront();
            if (message.size() >= 2)
                mainWindow->openUlzFile(QString::fromUtf8(message));
        });

    window->show();
    const int status = app.exec();
    window.reset();
    single.reset();
    LogRotate::installMessageHandler(nullptr);
    Utils::Workspace::closeWorkspace();
    Interaction::install(nullptr);
    return status;
}
