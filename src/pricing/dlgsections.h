#pragma once

#include <QDialog>
#include <QString>

class QTableWidget;
class QPushButton;

// "Edit sections": edits the four size limits that divide a product's price grids into
// sections. OK stores them in the product's price settings, where the price tables see them at
// their next computation; Cancel keeps them. Run it through Interaction::exec().
class DlgSections : public QDialog
{
    Q_OBJECT

public:
    explicit DlgSections(const QString &product, QWidget *parent = nullptr);
    ~DlgSections() override;

    QString settingsFile() const { return m_settingsFile; }

private slots:
    void on_ok_btn_clicked();

private:
    QString m_settingsFile;
    QTableWidget *sections_tw;
    QPushButton *ok_btn;
    QPushButton *cancel_btn;
};
