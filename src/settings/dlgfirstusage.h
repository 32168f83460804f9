#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;

// The first step of a new installation: the account e-mail the mobile devices register with,
// the e-mail that receives their orders and the business name shown to customers. OK checks the
// three and writes them to account.ini, values.cfg, quote.ini and quote.m of the open account;
// Cancel leaves the account unconnected.
class DlgFirstUsage : public QDialog
{
    Q_OBJECT

public:
    explicit DlgFirstUsage(QWidget *parent = nullptr);

    // What the user is told when the dialog closed without an account e-mail.
    static QString noAccountText();

public slots:
    void onOKClicked();

private:
    // Shows a refusal and puts the focus on the field it is about; the dialog stays open.
    void refuse(QLineEdit *field, const QString &text);

    QLabel *m_title;
    QLineEdit *m_account;
    QLineEdit *m_businessEmail;
    QLineEdit *m_businessName;
    QTextBrowser *m_text;
};
