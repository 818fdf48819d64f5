/*
 * Wraps a combo box whose entries are told apart by their background colour. Entry i of the box
 * stands for colors[i], and updateSelectorStyle relies on that to find the chosen colour. Each
 * index change, whether made by the user or by code, first restyles the closed box and then runs
 * onChange. A Qt parent may delete the widgets first, so setColors and updateSelectorStyle return
 * early once the box is gone.
 */
#include "waveviewer/qt/windows/QtColorSelectorWidget.h"

#include <QFontMetrics>
#include <QStandardItemModel>

#include <algorithm>

#include "waveviewer/qt/ThemeLookup.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"

QtColorSelectorWidget::QtColorSelectorWidget(std::unique_ptr<WidgetAttributes> given, const AssetManager* manager)
    : attributes(std::make_unique<QtWidgetAttributes>(manager, std::move(given))), assetManager(manager),
      container(new QWidget(nullptr)), layout(new QtHBoxLayoutNM(container)), comboBox(new QComboBox(container)) {
    layout->addWidget(comboBox);
    // The connection has no context object, so Qt would keep calling the lambda after this object
    // is gone; the handle is kept for the destructor to cut it.
    changed_ = QObject::connect(comboBox.data(), &QComboBox::currentIndexChanged, [this](int) {
        updateSelectorStyle();
        if (onChange) {
            onChange();
        }
    });
    enabled = true;
    comboBox->setEnabled(true);
    updateSelectorStyle();
}

// The widgets stay with their Qt parent; only the link to this object is cut.
QtColorSelectorWidget::~QtColorSelectorWidget() {
    QObject::disconnect(changed_);
}

void* QtColorSelectorWidget::getShowable() {
    return container.data();
}

void QtColorSelectorWidget::setColors(const std::vector<std::string>& newColors) {
    // Stored before the box is touched, because adding the first entry to an empty box selects it
    // and so runs the change handler, which reads `colors`. An onChange that is already set
    // therefore runs during this call too.
    colors = newColors;
    if (!comboBox) {
        return;
    }
    comboBox->clear();
    int widest = 0;
    const QFontMetrics metrics(comboBox->font());
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const QString text;
        comboBox->addItem(text);
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    comboBox->setMinimumWidth(100 + widest);
    // Backgrounds are set per item, which needs the standard item model that a QComboBox has by
    // default; with another model the entries stay uncoloured.
    if (auto* model = qobject_cast<QStandardItemModel*>(comboBox->model())) {
        for (int i = 0; i < static_cast<int>(colors.size()) && i < model->rowCount(); ++i) {
            model->item(i)->setBackground(QBrush(wave_viewer::theme::colour(assetManager, colors[i])));
        }
    }
}

void QtColorSelectorWidget::updateSelectorStyle() {
    if (!comboBox) {
        return;
    }
    const int index = comboBox->currentIndex();
    // The index is -1 when nothing is selected, so the sign is tested before the cast, which would
    // turn -1 into a huge number.
    const std::string name =
        index >= 0 && static_cast<std::size_t>(index) < colors.size() ? colors[static_cast<std::size_t>(index)] : "";
    using wave_viewer::theme::colourText;
    const QString selected = colourText(assetManager, name);
    const QString border = colourText(assetManager, "highlight_background");
    const QString text = colourText(assetManager, "text");
    const QString listBackground = colourText(assetManager, "bar_background");
    const int mPx = assetManager->getmPx();
    const QString radius = QString::number(static_cast<int>(0.5 * mPx));
    const QString arrowWidth = QString::number(2 * mPx);
    const QString arrow = ":resources/images/dark/unfolded_selected.png";
    // Text and background of the closed box share the chosen colour, so it shows as a plain
    // swatch. With an mPx of 5 the corner radius is 2 pixels and the arrow 10 pixels wide.
    comboBox->setStyleSheet(
        "QComboBox{border: 1px solid " + border + ";color: " + selected + ";background-color: " + selected + ";" +
        "border-radius: " + radius + "px;}QComboBox::item {    color: " + text + ";}" + "QComboBox::down-arrow{" +
        "width: " + arrowWidth + "px;" + "image: url(" + arrow + ");" + "}" + "QComboBox:drop-down{" +
        "width: " + arrowWidth + "px;" + "border: 1px solid " + border + ";" + "background: " + border + ";}" +
        "QComboBox QAbstractItemView {color: " + text + "; background-color: " + listBackground + ";}");
}
