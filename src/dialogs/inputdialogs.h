#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QValidator;

// The small text input dialogs used to name products, price tables, range sets, extras groups
// and extras price tables, and to edit multi-line values. They are run through
// Interaction::exec(); callers simplify the white space of the result and ignore an empty one.

// Letters, digits, "_", "-", blank, "&" and ",": a name typed here becomes a folder or file name,
// so path separators and dots cannot be typed.
QString nameValidatorPattern();
// A validator that accepts what nameValidatorPattern() allows; owned by parent.
QValidator *nameValidator(QObject *parent);

class GetInputStringDialog : public QDialog
{
    Q_OBJECT
public:
    GetInputStringDialog(QWidget *parent, const QString &title, const QString &label, const QString &text);
    QString text() const;
    QLineEdit *lineEdit() const { return m_edit; }

private:
    QLineEdit *m_edit;
};

class DlgNewProduct : public QDialog
{
    Q_OBJECT
public:
    explicit DlgNewProduct(QWidget *parent);
    // The name with its white space simplified.
    QString name() const;
    QLineEdit *nameEdit() const { return m_name; }

private:
    QLineEdit *m_name;
};

class GetInputMultiLine : public QDialog
{
    Q_OBJECT
public:
    GetInputMultiLine(QWidget *parent, const QString &title, const QString &label, const QString &text);
    QString text() const;
    QPlainTextEdit *textEdit() const { return m_edit; }

private:
    QPlainTextEdit *m_edit;
};

class GetInputMultiLineStringDialog : public QDialog
{
    Q_OBJECT
public:
    GetInputMultiLineStringDialog(QWidget *parent, const QString &title, const QString &text);
    QString text() const;
    QTextEdit *textEdit() const { return m_edit; }

private:
    QTextEdit *m_edit;
};
