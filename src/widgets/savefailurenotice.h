#pragma once

#include <QHash>
#include <QString>

class QWidget;

// Tells the user about a file that could not be written, once. Unsaved tables are saved again
// every few seconds; the same failure of the same file is not shown again while it lasts (the
// table stays unsaved and closing the window still asks). A different reason is shown, and so is
// a failure after the file was written again.
class SaveFailureNotice
{
public:
    // Shows text in a critical box titled "Error" unless it was the last text shown for file.
    void report(QWidget *parent, const QString &file, const QString &text);
    // The file was written: its next failure is shown again.
    void clear(const QString &file);

private:
    QHash<QString, QString> m_shown;
};
