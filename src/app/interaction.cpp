/*
 * Sends every message box, file chooser, text prompt and modal dialog through the one object that
 * instance() returns. The static shorthands pack their arguments into a Message, FileRequest or
 * TextRequest and call that object's virtual methods. install() swaps the object. While none is
 * installed, a file-local SilentInteraction answers instead: it logs each box and returns
 * fallbackAnswer, returns no paths, answers false to text prompts and 0 to dialogs.
 */
#include "app/interaction.h"

#include <QDebug>

namespace {
// The default answerer that instance() returns while s_current is null. It lives for the whole
// program, so instance() never returns null.
SilentInteraction s_silent;
// install() only stores this pointer and does not own it, so the installed object must stay alive
// until install() replaces it (nullptr restores the default).
Interaction *s_current = nullptr;

const char *kindName(Interaction::Kind kind)
{
    switch (kind) {
    case Interaction::Kind::Information:
        return "information";
    case Interaction::Kind::Warning:
        return "warning";
    case Interaction::Kind::Critical:
        return "critical";
    case Interaction::Kind::Question:
        return "question";
    }
    // Reached only when kind holds a value outside the four named cases.
    return "message";
}

Interaction::Button show(QObject *parent, Interaction::Kind kind, const QString &title, const QString &text,
    Interaction::Buttons buttons, Interaction::Button defaultButton)
{
    Interaction::Message m;
    m.kind = kind;
    m.title = title;
    m.text = text;
    m.buttons = buttons;
    m.defaultButton = defaultButton;
    return Interaction::instance()->message(parent, m);
}
} // namespace

Interaction::~Interaction() = default;

Interaction *Interaction::instance()
{
    return s_current ? s_current : &s_silent;
}

Interaction *Interaction::install(Interaction *interaction)
{
    Interaction *previous = s_current;
    s_current = interaction;
    return previous;
}

Interaction::Button Interaction::information(
    QObject *parent, const QString &title, const QString &text, Buttons buttons, Button defaultButton)
{
    return show(parent, Kind::Information, title, text, buttons, defaultButton);
}

Interaction::Button Interaction::warning(
    QObject *parent, const QString &title, const QString &text, Buttons buttons, Button defaultButton)
{
    return show(parent, Kind::Warning, title, text, buttons, defaultButton);
}

Interaction::Button Interaction::critical(
    QObject *parent, const QString &title, const QString &text, Buttons buttons, Button defaultButton)
{
    return show(parent, Kind::Critical, title, text, buttons, defaultButton);
}

Interaction::Button Interaction::question(
    QObject *parent, const QString &title, const QString &text, Buttons buttons, Button defaultButton)
{
    return show(parent, Kind::Question, title, text, buttons, defaultButton);
}

QString Interaction::openFileName(QObject *parent, const QString &caption, const QString &dir, const QString &filter)
{
    // value(0) gives an empty string when the list is empty, which is how a cancel reaches the
    // caller.
    const QStringList files = instance()->chooseFiles(parent, { FileRequest::OpenFile, caption, dir, filter });
    return files.value(0);
}

QStringList Interaction::openFileNames(
    QObject *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return instance()->chooseFiles(parent, { FileRequest::OpenFiles, caption, dir, filter });
}

QString Interaction::saveFileName(QObject *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return instance()->chooseFiles(parent, { FileRequest::SaveFile, caption, dir, filter }).value(0);
}

QString Interaction::existingDirectory(QObject *parent, const QString &caption, const QString &dir)
{
    return instance()->chooseFiles(parent, { FileRequest::ExistingDirectory, caption, dir, QString() }).value(0);
}

bool Interaction::getText(QObject *parent, const QString &title, const QString &label, QString *text)
{
    TextRequest request;
    request.title = title;
    request.label = label;
    // Seeds the prompt with the caller's current text; a null pointer starts it empty. askText
    // writes the answer back through the same pointer.
    request.text = text ? *text : QString();
    return instance()->askText(parent, request, text);
}

bool Interaction::getItem(
    QObject *parent, const QString &title, const QString &label, const QStringList &items, QString *item, bool editable)
{
    TextRequest request;
    request.title = title;
    request.label = label;
    request.items = items;
    request.text = item ? *item : QString();
    request.editable = editable;
    return instance()->askText(parent, request, item);
}

int Interaction::exec(QObject *dialog)
{
    return instance()->execDialog(dialog);
}

Interaction::Button Interaction::fallbackAnswer(const Message &message)
{
    // A set default button wins even when it is not among the buttons.
    if (message.defaultButton != NoButton)
        return message.defaultButton;
    // The array order sets the priority. For example, Yes|No|Cancel gives Cancel, because Cancel
    // is checked before No.
    static const Button negative[] = { Cancel, No, NoToAll, Abort, Close, Ignore, Discard };
    for (Button b : negative) {
        if (message.buttons & b)
            return b;
    }
    // Takes the lowest set bit: Save|Apply (0x800|0x2000000) gives Save. The loop stops once the
    // bit shifts out to 0 after 32 steps.
    for (unsigned bit = 1; bit != 0; bit <<= 1) {
        if (message.buttons & bit)
            return Button(bit);
    }
    // Reached only when buttons is 0.
    return Ok;
}

Interaction::Button SilentInteraction::message(QObject *, const Message &message)
{
    qWarning().noquote() << "Unattended" << kindName(message.kind) << "box:" << message.title << "-" << message.text;
    return fallbackAnswer(message);
}

QStringList SilentInteraction::chooseFiles(QObject *, const FileRequest &)
{
    // An empty list reads to every caller as a cancelled chooser.
    return {};
}

bool SilentInteraction::askText(QObject *, const TextRequest &, QString *)
{
    return false;
}

int SilentInteraction::execDialog(QObject *)
{
    return 0;
}
