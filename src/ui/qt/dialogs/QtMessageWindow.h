#pragma once

#include <QMessageBox>
#include <QWidget>

#include <string>

#include "ui/MessageKind.h"

// What the user must be told: a message box with the kind's icon and an "OK" button, modal for the whole
// application. It is shown without waiting for the user and deletes itself when closed.
QMessageBox* showQtMessage(MessageKind kind, const std::string& title, const std::string& text,
                           QWidget* parent = nullptr);
