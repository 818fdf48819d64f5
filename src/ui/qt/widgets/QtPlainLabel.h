#pragma once

#include <QLabel>
#include <QString>

// The studio's label: it shows its text as written. A plain QLabel guesses whether its text is markup, so a name,
// a path or a value that looks like markup (a project called "<h1>x") would be drawn as formatted text. Every
// label of the studio is one of these; a label whose text the code itself composes as markup sets its format.
class QtPlainLabel : public QLabel {
public:
    explicit QtPlainLabel(QWidget* parent = nullptr);
    explicit QtPlainLabel(const QString& text, QWidget* parent = nullptr);
    ~QtPlainLabel() override = default;

    QtPlainLabel(const QtPlainLabel&) = delete;
    QtPlainLabel& operator=(const QtPlainLabel&) = delete;
};

// A tool tip of a text as written: tool tips, too, guess markup, and have no format of their own to set.
QString plainToolTip(const QString& text);
