#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// "External Upload Details": the connection details of the order transfer to a supplier's order
// system, kept in edi.cfg of the open account's Cfg folder (EdiSettings). OK saves them (the
// enabled flag and keys the program does not know stay); Cancel changes nothing. The password
// is shown masked except while it is edited, and never logged. Run it through
// Interaction::exec().
class DlgEDIDetails : public QDialog
{
    Q_OBJECT

public:
    explicit DlgEDIDetails(QWidget *parent = nullptr);
    ~DlgEDIDetails() override;

    // Saves, and closes only when the file was written.
    void accept() override;
    void done(int result) override;

private slots:
    // Proposes the protocol the chosen remote service uses.
    void on_removeSrv_cb_activated(int index);

private:
    bool save();

    QString m_cfgFolder;
    QComboBox *removeSrv_cb;
    QComboBox *scheme_cb;
    QLineEdit *ediAddress_le;
    QLineEdit *ediUserName_le;
    QLineEdit *ediUserPass_le;
    QLineEdit *ediPath_le;
    QLineEdit *ediAccntCode_le;
    QLineEdit *ediAccntName_le;
    QLineEdit *ediOther_le;
    QPushButton *ok_btn;
    QPushButton *cancel_btn;
};
