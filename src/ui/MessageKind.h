#pragma once

// How serious a message shown to the user is; the window takes its icon and title bar from it.
enum class MessageKind {
    // Something the user may want to know; nothing went wrong.
    Information,
    // The request was carried out, but not quite as asked.
    Warning,
    // The request was refused or failed, and nothing was changed.
    Error,
};
