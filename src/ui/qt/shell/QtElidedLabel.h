#pragma once

#include <QSize>
#include <QString>

#include "ui/qt/widgets/QtPlainLabel.h"

// A one-line label that gives way to its neighbours: it asks for room up to a cap, takes as little as it is given
// and cuts its text to fit with "…". The whole text stays in its tool tip.
class QtElidedLabel : public QtPlainLabel {
public:
    explicit QtElidedLabel(int widthCap, QWidget* parent = nullptr);
    ~QtElidedLabel() override = default;

    void setFullText(const QString& text);
    const QString& fullText() const { return full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    int widthCap;
    QString full;
};
