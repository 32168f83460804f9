#include "pricing/olderformatcheck.h"

#include "app/interaction.h"
#include "pricing/olderformat.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProgressDialog>
#include <QThread>
#include <QWidget>

#include <memory>

OlderFormatCheck::OlderFormatCheck(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("olderFormatCheck"));
}

OlderFormatCheck::~OlderFormatCheck()
{
    stop();
}

void OlderFormatCheck::startInBackground(const QString &productFolder)
{
    stop();
    auto scan = std::make_shared<Catalogue::V3Scan>();
    QThread *thread = QThread::create([productFolder, scan] {
        *scan = Catalogue::findOlderFormat(
            productFolder, [] { return QThread::currentThread()->isInterruptionRequested(); });
    });
    thread->setObjectName(QStringLiteral("olderFormatScan"));
    m_thread = thread;
    connect(thread, &QThread::finished, this, [this, thread, scan] {
        if (m_thread != thread)
            return; // stopped: the thread is deleted there
        m_thread = nullptr;
        thread->deleteLater();
        Catalogue::tidyAfterScan(*scan);
        if (scan->mask > 0) {
            emit aboutToConvert();
            convert(*scan);
            emit converted();
        }
        emit finished();
    });
    thread->start();
}

void OlderFormatCheck::stop()
{
    if (!m_thread)
        return;
    QThread *thread = m_thread;
    m_thread = nullptr;
    thread->disconnect(this);
    thread->requestInterruption();
    thread->wait();
    delete thread;
}

void OlderFormatCheck::runNow(const QString &productFolder)
{
    // A start's search still running would only find what this one finds.
    stop();
    convert(Catalogue::scanV3Settings(productFolder));
}

void OlderFormatCheck::convert(const Catalogue::V3Scan &scan)
{
    if (scan.mask <= 0)
        return;
    // The conversion lets events run under its progress box; a second check meanwhile (after an
    // import or an account change) waits for the next occasion.
    static bool converting = false;
    if (converting)
        return;
    qDebug() << "Converting V2 to V3 data. convertMask= " << scan.mask;

    // The conversion may take a while on a large catalogue: a progress box is up at once.
    const bool shown = m_window->isVisible();
    const QString label = QCoreApplication::translate("MainWindow", "Converting V2 data to V3 format...");
    QProgressDialog box(label, QCoreApplication::translate("MainWindow", "Cancel"), 0, 10, shown ? m_window : nullptr);
    box.setObjectName(QStringLiteral("conversionProgress"));
    box.setWindowTitle(QCoreApplication::translate("MainWindow", "Ulvo"));
    box.setWindowModality(shown ? Qt::WindowModal : Qt::ApplicationModal);
    box.setMinimumDuration(0);
    box.setAutoClose(false);
    box.setAutoReset(false);
    box.show();
    box.setValue(1);
    QCoreApplication::processEvents();
    converting = true;
    const OlderFormat::Result result
        = OlderFormat::convert(Catalogue::current(), [&box, &label](int done, int total, const QString &product) {
              if (box.maximum() != total + 1)
                  box.setMaximum(total + 1);
              box.setLabelText(label + QLatin1Char('\n') + product);
              box.setValue(done + 1);
              return !box.wasCanceled();
          });
    converting = false;
    box.close();

    // The products that could not be converted are named once: the same refusal is not told
    // again at every start (it stays refused, and nothing is changed, until the files can be
    // written).
    const QString report = OlderFormat::reportToTell(result);
    if (!report.isEmpty())
        Interaction::warning(
            m_window->isVisible() ? m_window : nullptr, QCoreApplication::translate("MainWindow", "Ulvo"), report);
}
