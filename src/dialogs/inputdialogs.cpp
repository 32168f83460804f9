#include "dialogs/inputdialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
QDialogButtonBox *addButtons(QDialog *dialog, QVBoxLayout *layout)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}
} // namespace

QString nameValidatorPattern()
{
    return QStringLiteral("[\\w\\d\\- \\&\\,]{0,220}");
}

QValidator *nameValidator(QObject *parent)
{
    return new QRegularExpressionValidator(
        QRegularExpression(nameValidatorPattern(), QRegularExpression::UseUnicodePropertiesOption), parent);
}

GetInputStringDialog::GetInputStringDialog(
    QWidget *parent, const QString &title, const QString &label, const QString &text)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("GetInputStringDialog"));
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(label, this);
    caption->setObjectName(QStringLiteral("label"));
    layout->addWidget(caption);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("input_le"));
    m_edit->setValidator(nameValidator(m_edit));
    m_edit->setMaxLength(220);
    m_edit->setText(text);
    m_edit->setMinimumWidth(320);
    layout->addWidget(m_edit);
    addButtons(this, layout);
}

QString GetInputStringDialog::text() const
{
    return m_edit->text();
}

DlgNewProduct::DlgNewProduct(QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("DlgNewProduct"));
    setWindowTitle(tr("New Product"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Type the new product name:"), this));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name_le"));
    m_name->setValidator(nameValidator(m_name));
    m_name->setMaxLength(220);
    m_name->setMinimumWidth(320);
    m_name->setToolTip(tr("<html><p>Name the product as your surveyors know it.</p>"
                          "<p>Include the word <b>Roller</b> in the name of a roller blind product and the word "
                          "<b>Vertical</b> in the name of a vertical blind product, so that Ulvo Mobile offers the "
                          "options that belong to them.</p></html>"));
    layout->addWidget(m_name);
    addButtons(this, layout);
}

QString DlgNewProduct::name() const
{
    return m_name->text().simplified();
}

GetInputMultiLine::GetInputMultiLine(QWidget *parent, const QString &title, const QString &label, const QString &text)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("GetInputMultiLine"));
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(label, this));
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("input_te"));
    m_edit->setPlainText(text);
    layout->addWidget(m_edit);
    addButtons(this, layout);
}

QString GetInputMultiLine::text() const
{
    return m_edit->toPlainText();
}

GetInputMultiLineStringDialog::GetInputMultiLineStringDialog(QWidget *parent, const QString &title, const QString &text)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("GetInputMultiLineStringDialog"));
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    m_edit = new QTextEdit(this);
    m_edit->setObjectName(QStringLiteral("input_te"));
    m_edit->setAcceptRichText(true);
    m_edit->setPlainText(text);
    layout->addWidget(m_edit);
    addButtons(this, layout);
}

QString GetInputMultiLineStringDialog::text() const
{
    return m_edit->toPlainText();
}
