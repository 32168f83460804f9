#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

// The order-transfer controls of the local settings: the check box that turns the transfer on,
// the button that opens its connection details (DlgEDIDetails) and the button that adds the
// supplier code columns to every range and extras table, with its progress label. Shown only
// for an account whose Cfg folder holds an edi.cfg; the buttons only while the check box is
// checked.
class EdiSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit EdiSettingsWidget(QWidget *parent = nullptr);
    ~EdiSettingsWidget() override;

    // Shows the controls for the open account (at construction and after an account switch).
    void refresh();

signals:
    // The code columns are about to be added: the owner writes what its tables hold first.
    void aboutToAdjust();
    // Progress of the code-column update.
    void addCodeProgSig(const QString &text);
    // Catalogue files changed: the owner reloads its tables.
    void adjusted();

public slots:
    void bdataChkbChanged(bool checked);
    void on_ediDetails_btn_clicked();
    void on_addCodeCols_btn_clicked();
    void addCodeProgress(const QString &text);

private:
    void showButtons(bool shown);

    QCheckBox *blindata_chk;
    QPushButton *ediDetails_btn;
    QPushButton *addCodeCols_btn;
    QLabel *addCodesProgress_lbl;
};
