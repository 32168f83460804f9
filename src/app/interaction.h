#pragma once

#include "app/messagekind.h"

#include <QObject>
#include <QString>
#include <QStringList>

// Every message box, question, file chooser and modal dialog of the program goes through one
// Interaction object. The GUI library installs one that shows real dialogs; tests install a
// scripted one that answers from a queue and records what would have been shown, so no test
// ever waits on a modal window. Without any installed object (tools, headless runs) the
// default answers and logs.
class Interaction
{
public:
    using Kind = MessageKind;

    // Values match QMessageBox::StandardButton so the GUI layer can pass them straight through.
    enum Button : unsigned {
        NoButton = 0x00000000,
        Ok = 0x00000400,
        Save = 0x00000800,
        Open = 0x00002000,
        Yes = 0x00004000,
        YesToAll = 0x00008000,
        No = 0x00010000,
        NoToAll = 0x00020000,
        Abort = 0x00040000,
        Retry = 0x00080000,
        Ignore = 0x00100000,
        Close = 0x00200000,
        Cancel = 0x00400000,
        Discard = 0x00800000,
        Apply = 0x02000000,
    };
    using Buttons = unsigned;

    struct Message
    {
        Kind kind = Kind::Information;
        QString title;
        QString text;
        Buttons buttons = Ok;
        Button defaultButton = NoButton;
    };

    struct FileRequest
    {
        enum Mode { OpenFile, OpenFiles, SaveFile, ExistingDirectory } mode = OpenFile;
        QString caption;
        QString directory;
        QString filter;
    };

    struct TextRequest
    {
        QString title;
        QString label;
        QString text;
        QStringList items; // non-empty: choose one of these
        bool editable = true;
    };

    virtual ~Interaction();

    virtual Button message(QObject *parent, const Message &message) = 0;
    // Returns the chosen paths; empty when the user cancelled.
    virtual QStringList chooseFiles(QObject *parent, const FileRequest &request) = 0;
    // Returns false when the user cancelled.
    virtual bool askText(QObject *parent, const TextRequest &request, QString *answer) = 0;
    // Runs a modal dialog (a QDialog) and returns its result code.
    virtual int execDialog(QObject *dialog) = 0;

    // The installed object; never null.
    static Interaction *instance();
    // Installs an object (not owned) and returns the previous one; null restores the default.
    static Interaction *install(Interaction *interaction);

    // Shorthands used throughout the program.
    static Button information(QObject *parent, const QString &title, const QString &text, Buttons buttons = Ok,
        Button defaultButton = NoButton);
    static Button warning(QObject *parent, const QString &title, const QString &text, Buttons buttons = Ok,
        Button defaultButton = NoButton);
    static Button critical(QObject *parent, const QString &title, const QString &text, Buttons buttons = Ok,
        Button defaultButton = NoButton);
    static Button question(QObject *parent, const QString &title, const QString &text,
        Buttons buttons = Buttons(Yes) | No, Button defaultButton = NoButton);

    static QString openFileName(
        QObject *parent, const QString &caption, const QString &dir = QString(), const QString &filter = QString());
    static QStringList openFileNames(
        QObject *parent, const QString &caption, const QString &dir = QString(), const QString &filter = QString());
    static QString saveFileName(
        QObject *parent, const QString &caption, const QString &dir = QString(), const QString &filter = QString());
    static QString existingDirectory(QObject *parent, const QString &caption, const QString &dir = QString());
    static bool getText(QObject *parent, const QString &title, const QString &label, QString *text);
    static bool getItem(QObject *parent, const QString &title, const QString &label, const QStringList &items,
        QString *item, bool editable = false);
    static int exec(QObject *dialog);

    // The answer a box gives when nobody is there to click: the default button if one is set,
    // otherwise the "negative" button of the set (Cancel, No, ...) or else the first one.
    static Button fallbackAnswer(const Message &message);
};

// Answers without showing anything; used when no GUI has installed its own object.
class SilentInteraction : public Interaction
{
public:
    Button message(QObject *parent, const Message &message) override;
    QStringList chooseFiles(QObject *parent, const FileRequest &request) override;
    bool askText(QObject *parent, const TextRequest &request, QString *answer) override;
    int execDialog(QObject *dialog) override;
};
