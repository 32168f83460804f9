#include "app/widgetinteraction.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
QWidget *parentWidget(QObject *parent)
{
    if (auto *widget = qobject_cast<QWidget *>(parent))
        return widget;
    return QApplication::activeWindow();
}
} // namespace

Interaction::Button WidgetInteraction::message(QObject *parent, const Message &message)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (message.kind) {
    case Kind::Information:
        icon = QMessageBox::Information;
        break;
    case Kind::Warning:
        icon = QMessageBox::Warning;
        break;
    case Kind::Critical:
        icon = QMessageBox::Critical;
        break;
    case Kind::Question:
        icon = QMessageBox::Question;
        break;
    }
    QMessageBox box(
        icon, message.title, message.text, QMessageBox::StandardButtons(int(message.buttons)), parentWidget(parent));
    if (message.defaultButton != NoButton)
        box.setDefaultButton(QMessageBox::StandardButton(message.defaultButton));
    return Button(box.exec());
}

QStringList WidgetInteraction::chooseFiles(QObject *parent, const FileRequest &request)
{
    QWidget *widget = parentWidget(parent);
    switch (request.mode) {
    case FileRequest::OpenFile: {
        const QString file = QFileDialog::getOpenFileName(widget, request.caption, request.directory, request.filter);
        return file.isEmpty() ? QStringList() : QStringList { file };
    }
    case FileRequest::OpenFiles:
        return QFileDialog::getOpenFileNames(widget, request.caption, request.directory, request.filter);
    case FileRequest::SaveFile: {
        const QString file = QFileDialog::getSaveFileName(widget, request.caption, request.directory, request.filter);
        return file.isEmpty() ? QStringList() : QStringList { file };
    }
    case FileRequest::ExistingDirectory: {
        const QString folder = QFileDialog::getExistingDirectory(widget, request.caption, request.directory);
        return folder.isEmpty() ? QStringList() : QStringList { folder };
    }
    }
    return {};
}

bool WidgetInteraction::askText(QObject *parent, const TextRequest &request, QString *answer)
{
    bool ok = false;
    QString result;
    if (request.items.isEmpty()) {
        result = QInputDialog::getText(
            parentWidget(parent), request.title, request.label, QLineEdit::Normal, request.text, &ok);
    } else {
        const int current = qMax(0, request.items.indexOf(request.text));
        result = QInputDialog::getItem(
            parentWidget(parent), request.title, request.label, request.items, current, request.editable, &ok);
    }
    if (ok && answer)
        *answer = result;
    return ok;
}

int WidgetInteraction::execDialog(QObject *dialog)
{
    if (auto *d = qobject_cast<QDialog *>(dialog))
        return d->exec();
    return QDialog::Rejected;
}
