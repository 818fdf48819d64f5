#pragma once

#include <QMessageBox>
#include <QWidget>

#include <functional>
#include <string>

#include "ui/MessageKind.h"

// What the user must be told: a message box with the kind's icon and an "OK" button, modal for the whole
// application. It is shown without waiting for the user and deletes itself when closed.
QMessageBox* showQtMessage(MessageKind kind, const std::string& title, const std::string& text,
                           QWidget* parent = nullptr);
// Whether the window is such a box: it only tells, and acts on nothing behind it.
bool onlyTells(const QWidget* window);

// What the user is asked to agree to: the same box with the confirm button and "Cancel" (the default, so that a
// stray Return agrees to nothing). Shown without waiting; `answer` runs once, when the box closes, with true exactly
// when the confirm button was chosen. The box deletes itself once closed.
QMessageBox* askQtConfirmation(MessageKind kind, const std::string& title, const std::string& text,
                               const std::string& confirmLabel, std::function<void(bool confirmed)> answer,
                               QWidget* parent = nullptr);
