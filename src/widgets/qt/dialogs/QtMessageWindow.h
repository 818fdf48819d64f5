#pragma once

#include <QMessageBox>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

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

// What the user is asked to choose: the same box with one button for each label, in order; the last is the default
// and what closing the box or Escape chooses, so that it must be the choice that changes nothing. Shown without
// waiting; `answer` runs once, when the box closes, with the index of the label chosen. The box deletes itself once
// closed.
QMessageBox* askQtChoice(MessageKind kind, const std::string& title, const std::string& text,
                         const std::vector<std::string>& labels, std::function<void(std::size_t chosen)> answer,
                         QWidget* parent = nullptr);
