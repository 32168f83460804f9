#pragma once

// The kinds of message box. Widget-free code never shows a message; where its result asks the
// caller to tell the user something, it names the kind of box with this, and the GUI shows it
// through the interaction layer (Interaction::Kind is this type).
enum class MessageKind { Information, Warning, Critical, Question };
