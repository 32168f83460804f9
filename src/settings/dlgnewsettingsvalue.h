#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;

// A new mobile settings value with its description (a hidden tool for support): on OK the key,
// description and value typed are kept for the caller.
class DlgNewSettingsValue : public QDialog
{
    Q_OBJECT

public:
    explicit DlgNewSettingsValue(QWidget *parent = nullptr);

    QString key() const { return m_keyText; }
    QString description() const { return m_descriptionText; }
    QString value() const { return m_valueText; }

private slots:
    void on_buttonBox_accepted();

private:
    QLineEdit *m_key;
    QLineEdit *m_description;
    QLineEdit *m_value;
    QString m_keyText;
    QString m_descriptionText;
    QString m_valueText;
};
