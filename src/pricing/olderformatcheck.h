#pragma once

#include "storage/catalogue.h"

#include <QObject>

class QThread;
class QWidget;

// The conversion of catalogue data of the older layout, as the window runs it. At start-up the
// search reads every product's price settings, so it runs on a worker thread while the window
// opens (it only reads and logs nothing); what it finds is tidied and converted on the GUI
// thread, under a progress box with Cancel. After an import or an account change the window runs
// it at once. A refusal to convert is told once (OlderFormat::reportToTell).
class OlderFormatCheck : public QObject
{
    Q_OBJECT

public:
    // The window is the parent of the check, of its progress box and of its warning.
    explicit OlderFormatCheck(QWidget *window);
    ~OlderFormatCheck() override;

    // Starts the search of the catalogue folder on a worker thread.
    void startInBackground(const QString &productFolder);
    // Stops a search still running and forgets what it found (it waits for the thread).
    void stop();
    bool isRunning() const { return m_thread != nullptr; }
    // Searches and converts now, on the GUI thread (a search still running is stopped first).
    void runNow(const QString &productFolder);

signals:
    // The search found older data: the products are converted right after this (the window
    // writes its unsaved edits first).
    void aboutToConvert();
    // Older data found by the search at start-up was converted: the shown product may have changed.
    void converted();
    // The search at start-up has finished, with or without older data.
    void finished();

private:
    void convert(const Catalogue::V3Scan &scan);

    QWidget *m_window;
    QThread *m_thread = nullptr;
};
