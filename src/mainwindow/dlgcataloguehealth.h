#pragma once

#include "storage/cataloguehealth.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The findings of the catalogue check, one a line: product, table, place in the table and what
// is wrong. Double-clicking a finding asks the main window to show that cell.
//
// Two uses: from the Tools menu beside the main window (the user fixes a finding and checks again
// with "Check Again"), and before an upload as a question whose buttons are "Upload anyway"
// (accepts) and "Cancel" (rejects, the default button).
class DlgCatalogueHealth : public QDialog
{
    Q_OBJECT

public:
    enum class Use { Browse, BeforeUpload };

    DlgCatalogueHealth(Use use, QWidget *parent);
    ~DlgCatalogueHealth() override;

    void setReport(const CatalogueHealth::Report &report);
    const CatalogueHealth::Report &report() const { return m_report; }

    // The table column's text of a finding ("Price table Band A").
    static QString tableText(const HealthFinding &finding);

signals:
    // The user double-clicked a finding.
    void showFinding(const HealthFinding &finding);
    // "Check Again" was clicked.
    void checkAgain();

private:
    void onItemActivated(QTreeWidgetItem *item);

    const Use m_use;
    CatalogueHealth::Report m_report;
    QLabel *m_summary;
    QTreeWidget *m_findings;
    QLabel *m_details;
    QPushButton *m_again = nullptr;
};
