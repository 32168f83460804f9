#pragma once

#include "exchange/publishhistory.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

// "Publish History": the copies of the last product uploads from this computer (PublishHistory),
// with date, size, number of products and whether the copy is damaged. A copy can be compared
// with the catalogue now, or chosen for restoring: the dialog closes and the caller opens the
// chosen copy in the import dialog (restorePath()). Damaged copies can be neither.
class DlgPublishHistory : public QDialog
{
    Q_OBJECT

public:
    DlgPublishHistory(const QString &accountFolder, const QString &productFolder, QWidget *parent = nullptr);
    ~DlgPublishHistory() override;

    // The copy chosen for restoring, after the dialog was accepted; checked whole just before.
    QString restorePath() const { return m_restorePath; }

    // The text the comparison shows.
    static QString comparisonText(const PublishHistory::Comparison &comparison);

public slots:
    void refresh();
    void on_btnCompare_clicked();
    void on_btnRestore_clicked();

private:
    void updateButtons();
    // The chosen copy, or null when none (or a damaged one) is chosen.
    const PublishHistory::Entry *chosen() const;

    PublishHistory m_history;
    QString m_productFolder;
    QList<PublishHistory::Entry> m_entries;
    QString m_restorePath;

    QLabel *lblFolder;
    QTreeWidget *historyList;
    QPushButton *btnCompare;
    QPushButton *btnRestore;
    QPushButton *btnClose;
};
