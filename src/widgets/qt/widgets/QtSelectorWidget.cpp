/*
 * Wraps a combo box so that the owner hears of the user's choices but not of changes made by the
 * program. The combo box's signals lead to userChanged and userPicked, which run the owner's
 * callbacks unless muted is set; setItem, set and setValueList raise that flag around their own
 * changes. enable and disable record the state and rebuild the style sheet from it. The
 * container's Qt parent may destroy the combo box first, so the methods check it before use.
 */
#include "widgets/qt/widgets/QtSelectorWidget.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>
#include <utility>

#include "ui/AssetManager.h"
#include "widgets/qt/assets/QtColorAsset.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"

namespace {

// Empty when the colour is missing or is not a QtColorAsset; that place in the style sheet then
// has no colour value.
QString colourText(const AssetManager& manager, const std::string& name) {
    const auto* colour = dynamic_cast<const QtColorAsset*>(manager.getColor(name));
    return colour != nullptr ? colour->getColorStr() : QString();
}

// Room for the arrow beside the widest entry.
constexpr int arrowRoom = 30;

// Leaves a turn of the wheel unhandled, so that it goes on to the widgets that hold the combo box.
class WheelPasser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel) {
            // Both steps are needed: returning true keeps the combo box from changing its entry,
            // and the ignored flag makes the toolkit offer the turn to the parent widget.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QtSelectorWidget::QtSelectorWidget(std::unique_ptr<WidgetAttributes> attributes, const AssetManager* manager)
    : attributes(std::make_unique<QtWidgetAttributes>(manager, std::move(attributes))), manager(manager) {
    const QtWidgetAttributes& look = *this->attributes;

    container = new QWidget(nullptr);
    layout = new QtHBoxLayoutNM(container);
    comboBox = new QComboBox(container);
    layout->addWidget(comboBox);
    // A width of 0 or less leaves the container's width to the layout.
    if (look.width > 0) {
        container->setFixedWidth(static_cast<int>(look.width));
    }
    layout->setContentsMargins(static_cast<int>(look.paddingLeft), static_cast<int>(look.paddingTop),
                               static_cast<int>(look.paddingRight), static_cast<int>(look.paddingBottom));
    changed = QObject::connect(comboBox.data(), &QComboBox::currentIndexChanged, [this](int) { userChanged(); });
    // Picking the entry that is already current raises activated but not currentIndexChanged, so
    // pickCallback runs alone; picking a different entry leads to both callbacks.
    picked = QObject::connect(comboBox.data(), &QComboBox::activated, [this](int) { userPicked(); });

    enabled = true;
    comboBox->setEnabled(true);
    // Reads enabled and comboBox, so it comes after both are set.
    updateSelectorStyle();
}

QtSelectorWidget::~QtSelectorWidget() {
    // The lambdas hold this, and the combo box can outlive the selector inside its container; a
    // connection left in place would call into a destroyed object.
    QObject::disconnect(changed);
    QObject::disconnect(picked);
}

void* QtSelectorWidget::getShowable() {
    return static_cast<QWidget*>(container.data());
}

void QtSelectorWidget::setItem(int index) {
    // The cast turns a negative index into a huge number, so one comparison rejects both ends:
    // with 3 entries, -1 and 3 are dropped while 0 to 2 pass.
    if (!comboBox || static_cast<std::size_t>(index) >= valueList.size()) {
        return;
    }
    // currentIndexChanged is delivered during setCurrentIndex itself, so the flag has to be up
    // before that call and down after it.
    muted = true;
    comboBox->setCurrentIndex(index);
    muted = false;
}

int QtSelectorWidget::getIndex() {
    // The result is also -1 while the list is empty.
    return comboBox ? comboBox->currentIndex() : -1;
}

std::string QtSelectorWidget::getValue() {
    return getString();
}

std::string QtSelectorWidget::getString() const {
    return comboBox ? comboBox->currentText().toStdString() : std::string();
}

void QtSelectorWidget::setValueList(const std::vector<std::string>& values) {
    // clear() and the first addItem can both move the current index, which would otherwise reach
    // changeCallback. Adding to an empty combo box selects the first entry, so the earlier choice
    // is lost and entry 0 is current afterwards.
    muted = true;
    valueList = values;
    if (comboBox) {
        comboBox->clear();
        int widest = 0;
        const QFontMetrics metrics(comboBox->font());
        for (const std::string& value : values) {
            const QString text = QString::fromStdString(value);
            comboBox->addItem(text);
            widest = std::max(widest, metrics.horizontalAdvance(text));
        }
        // Keeps the longest entry readable beside the arrow: a widest text of 80 pixels gives a
        // minimum of 110, and an empty list gives 30.
        comboBox->setMinimumWidth(widest + arrowRoom);
    }
    muted = false;
}

std::vector<std::string> QtSelectorWidget::getValueList() {
    return valueList;
}

void QtSelectorWidget::enable() {
    // Set before the style is rebuilt, because updateSelectorStyle chooses its colours and arrow
    // by this flag.
    enabled = true;
    if (comboBox) {
        comboBox->setEnabled(true);
    }
    updateSelectorStyle();
}

void QtSelectorWidget::disable() {
    enabled = false;
    if (comboBox) {
        comboBox->setEnabled(false);
    }
    updateSelectorStyle();
}

void QtSelectorWidget::set(const std::string& text) {
    if (!comboBox) {
        return;
    }
    // The match is exact, so "Red" does not find "red". Of duplicate entries the first is taken; a
    // text that is not in the list gives -1 and leaves the selection as it was.
    const int index = comboBox->findText(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        return;
    }
    muted = true;
    comboBox->setCurrentIndex(index);
    muted = false;
}

void QtSelectorWidget::passWheelOn() {
    if (comboBox) {
        // Goes with the combo box.
        comboBox->installEventFilter(new WheelPasser(comboBox));
    }
}

void QtSelectorWidget::updateSelectorStyle() {
    if (!comboBox) {
        return;
    }
    const int mPx = manager->getmPx();
    const QString text = colourText(*manager, "text");
    const QString fill = colourText(*manager, enabled ? "background" : "bar_background");
    const QString line = colourText(*manager, enabled ? "highlight_background" : "button_disabled");
    // The arrow comes from the dark pictures whatever the theme.
    const QString arrow =
        enabled ? ":resources/images/dark/unfolded.png" : ":resources/images/dark/unfolded_selected.png";
    // Cut to whole pixels: an mPx of 5 gives 2 here, and 10 and 15 for the two sizes below.
    const QString half = QString::number(static_cast<int>(mPx * 0.5));
    const QString two = QString::number(2 * mPx);
    const QString three = QString::number(3 * mPx);
    const QString one = QString::number(mPx);

    // The drop-down list and its scroll bar are styled through the combo box as well and share its
    // fill and line colours, so they follow the enabled state with it.
    comboBox->setStyleSheet(
        "QComboBox {    border: 1px solid " + line + ";    color: " + text + ";    border-radius: " + half +
        "px;    padding: 1px 18px 1px 3px;    background: " + fill + ";}QComboBox::down-arrow {    image: url(" +
        arrow + ");    width: " + two +
        "px;}QComboBox::drop-down {    border: 0px;}QComboBox QAbstractItemView {    color: " + text +
        ";    background-color: " + fill + ";    selection-background-color: " + fill +
        ";    outline: 0px;}QComboBox::item {    color: " + text + ";    background-color: " + fill +
        ";}QComboBox::item:selected {    background-color: " + fill + ";    color: " + text +
        ";}QComboBox QAbstractItemView QScrollBar:vertical {    background: " + fill +
        ";    width: 12px;    margin: 0px 0px 0px 0px;    border: none;}QComboBox QAbstractItemView "
        "QScrollBar::handle:vertical {    background: " +
        line + ";    min-height: " + three + "px;    border-radius: " + one +
        "px;}QComboBox QAbstractItemView QScrollBar::add-line:vertical, QComboBox QAbstractItemView "
        "QScrollBar::sub-line:vertical {    height: 0px;}QComboBox QAbstractItemView QScrollBar::add-page:vertical, "
        "QComboBox QAbstractItemView QScrollBar::sub-page:vertical {    background: none;}QComboBox "
        "QAbstractItemView QScrollBar::handle:vertical:hover {    background: qlineargradient(        x1:0, y1:0, "
        "x2:1, y2:0,         stop:0 " +
        line + ", stop:1 " + text + ");}");
}

void QtSelectorWidget::userChanged() {
    if (muted || !changeCallback) {
        return;
    }
    // From a copy: the owner may drop the selector from inside its callback.
    const std::function<void()> run = changeCallback;
    run();
}

void QtSelectorWidget::userPicked() {
    if (muted || !pickCallback) {
        return;
    }
    // Copied for the same reason as in userChanged: the callback may destroy the selector, and the
    // member with it.
    const std::function<void()> run = pickCallback;
    run();
}
