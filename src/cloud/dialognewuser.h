#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "New Ulvo Mobile User": asks for a new user's ID (up to 8 letters or digits, turned to lower
// case, and an optional digit or sign) and name (typed as AccountUsers::userNamePattern()
// allows). Run it through Interaction::exec().
class DialogNewUser : public QDialog
{
    Q_OBJECT

public:
    explicit DialogNewUser(QWidget *parent = nullptr);
    ~DialogNewUser() override;

    // The values typed, trimmed and with inner runs of white space made one blank.
    QString userId() const;
    QString userName() const;

private:
    QLineEdit *userID_le;
    QLineEdit *userName_le;
    QPushButton *ok_btn;
    QPushButton *cancel_btn;
};
