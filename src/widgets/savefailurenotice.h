#pragma once

#include <QHash>
#include <QString>

class QWidget;

// Tells the user about a file that could not be written. Unsaved tables are saved again every few
// seconds by the window's timer: during such a save (a Quiet scope) the failure shown last for
// the same file is not shown again while it lasts (the table stays unsaved and closing the window
// still asks). A different reason is shown, and so is every failure of a save the user asked for.
class SaveFailureNotice
{
public:
    // While one exists, saves are the program's own retries.
    class Quiet
    {
    public:
        Quiet() { ++s_quiet; }
        ~Quiet() { --s_quiet; }
        Quiet(const Quiet &) = delete;
        Quiet &operator=(const Quiet &) = delete;
    };

    // Shows text in a critical box titled "Error", unless this is a quiet retry and text was the
    // last text shown for file.
    void report(QWidget *parent, const QString &file, const QString &text);
    // The file was written: its next failure is shown again.
    void clear(const QString &file);

private:
    static int s_quiet;
    QHash<QString, QString> m_shown;
};
