/*
 * Shows save failures in an error box and remembers the last text shown for each file, so a quiet
 * retry with the same text only logs.
 */
#include "widgets/savefailurenotice.h"

#include "app/interaction.h"

#include <QCoreApplication>
#include <QDebug>
#include <QWidget>

// Shared by every notice, while each notice keeps its own last texts.
int SaveFailureNotice::s_quiet = 0;

void SaveFailureNotice::report(QWidget *parent, const QString &file, const QString &text)
{
    if (s_quiet > 0 && m_shown.value(file) == text) {
        qWarning().noquote() << "Still cannot write" << file;
        return;
    }
    m_shown.insert(file, text);
    Interaction::critical(parent, QCoreApplication::translate("MainWindow", "Error"), text);
}

void SaveFailureNotice::clear(const QString &file)
{
    m_shown.remove(file);
}
