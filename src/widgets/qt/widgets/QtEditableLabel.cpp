#include "widgets/qt/widgets/QtEditableLabel.h"

#include <algorithm>
#include <utility>

#include "widgets/qt/assets/QtThemeLookup.h"

QtEditableLabel::QtEditableLabel(AssetManager& manager, std::unique_ptr<WidgetAttributes> attributes)
    : manager(&manager), attributes(std::make_unique<QtWidgetAttributes>(&manager, std::move(attributes))) {
    const int w = static_cast<int>(this->attributes->width);
    const int h = static_cast<int>(this->attributes->height);
    // A size that is not fixed would be negative; the toolkit would clamp it to 0 with a warning.
    const int fixedW = std::max(0, w);
    const int fixedH = std::max(0, h);
    const auto alignment = Qt::Alignment(this->attributes->alignment) | Qt::AlignVCenter;

    container = new QWidget(nullptr);
    container->setFixedHeight(fixedH);
    if (w > 0) {
        container->setFixedWidth(w);
    }

    label = new ClickableLabel(nullptr);
    label->setAlignment(alignment);
    label->setText(QString());
    label->setFixedSize(fixedW, fixedH);
    label->setFont(this->attributes->font);
    // Not for the label's tool tips, which would be drawn black.
    label->setStyleSheet(
        insideWindowStyle("color:" + this->attributes->foregroundColor + "; background-color: transparent;"));

    lineEdit = new QtLineEdit(nullptr);
    lineEdit->setAlignment(alignment);
    lineEdit->setFixedSize(fixedW, fixedH);
    lineEdit->setFont(this->attributes->font);

    // Both at the container's origin, without a layout, so that the edit covers the label exactly.
    label->setParent(container);
    label->move(0, 0);
    label->show();
    lineEdit->setParent(container);
    lineEdit->move(0, 0);
    lineEdit->hide();
}

void* QtEditableLabel::getShowable() {
    return container.data();
}
