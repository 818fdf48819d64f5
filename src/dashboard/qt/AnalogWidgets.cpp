/*
 * Draws an analog value as a bar with a text and, in the actuator, a knob to drag and a field to
 * type in. setValue stores the value and then brings bar, text and knob into line with it.
 * Dragging and typing both go through setValue and then updateEvent, so the callback gets the
 * value as stored. The container's Qt parent may destroy the parts first, hence the null tests on
 * the tracked pointers.
 */
#include "dashboard/qt/AnalogWidgets.h"

#include <QCursor>
#include <QToolTip>

#include <cmath>
#include <optional>
#include <utility>

#include "core/NumberText.h"
#include "dashboard/DashboardRules.h"
#include "dashboard/qt/DashboardLook.h"
#include "model/parameters/DoubleToExponential.h"
#include "widgets/qt/assets/QtFontAsset.h"
#include "widgets/qt/widgets/QtPlainLabel.h"

using dashboard::px;

namespace {

// In pixels, unlike the mPx units used around it; knobTop counts on this height.
constexpr int kBarHeight = 3;

void setFill(QLabel* fill, double value, double min, double max, double mPx) {
    if (fill) {
        fill->setFixedWidth(dashboard::toPixels(mPx * dashboard::barFillUnits(value, min, max)));
    }
}

// Centres the knob, 3 units high, on the bar, whose middle is 7 units plus 1.5 pixels down. With
// mPx 10 the bar fills rows 70 to 72 and the knob starts at 56, its middle at 71. A new bar height
// or knob size has to be carried into this formula.
int knobTop(double mPx) {
    return dashboard::toPixels(mPx * 5.5 + 1.5);
}

} // namespace

AnalogMeasurementWidget::AnalogMeasurementWidget(AssetManager& manager) : DashboardSignalWidget(manager) {
    // Siblings stack in the order they are added: the track first, the fill over it, the texts on
    // top.
    track = addBar(0, px(7, mPx()), px(30, mPx()), kBarHeight, "separator");
    fill = addBar(0, px(7, mPx()), px(15, mPx()), kBarHeight, "highlight");
    placeNameLabel();

    valueText = new QtPlainLabel(root.data());
    valueText->setFixedSize(px(15, mPx()), px(3, mPx()));
    valueText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (const auto* font = dynamic_cast<const QtFontAsset*>(manager.getFont("normal"))) {
        valueText->setFont(font->getQFont());
    }
    valueText->setStyleSheet(textStyle());
    valueText->setText("0.0");
    valueText->move(px(14, mPx()), px(2, mPx()));
    valueText->show();
}

void AnalogMeasurementWidget::setValue(double newValue) {
    value = newValue;
    setFill(fill, value, min, max, mPx());
    if (valueText) {
        valueText->setText(QString::fromStdString(doubleToExponential(value) + signalUnits));
    }
}

AnalogActuatorWidget::AnalogActuatorWidget(AssetManager& manager) : DashboardSignalWidget(manager) {
    track = addBar(0, px(7, mPx()), px(30, mPx()), kBarHeight, "separator");
    fill = addBar(0, px(7, mPx()), px(15, mPx()), kBarHeight, "highlight");
    placeNameLabel();

    auto editorLook = std::make_unique<WidgetAttributes>();
    editorLook->width = 15;
    editorLook->height = 3;
    editorLook->font = "normal";
    editorLook->alignment = 1;
    editor = std::make_unique<QtEditableLabel>(manager, std::move(editorLook));
    auto* editorRoot = static_cast<QWidget*>(editor->getShowable());
    editorRoot->setStyleSheet(textStyle());
    editor->label->setText("asdf");
    editorRoot->setParent(root.data());
    editorRoot->move(px(14, mPx()), px(2, mPx()));
    editorRoot->show();

    knob = addIconButton(px(25, mPx()), knobTop(mPx()), 3, "knob");

    editor->label->clickCallback = [this] { startEditing(); };
    editor->lineEdit->confirmCallback = [this] { confirmEditing(); };
    editor->lineEdit->cancelCallback = [this] { cancelEditing(); };
    knob->SetMouseMoveCallback([this] { dragKnob(); });
}

void AnalogActuatorWidget::setValue(double newValue) {
    // The base class clamps first; bar, knob and text then read the stored value, not newValue. In
    // a range of 0 to 1, a 5 is stored and drawn as 1.
    SingleSignalWidget::setValue(newValue);
    setFill(fill, value, min, max, mPx());
    if (knob && knob->label) {
        const double fraction = dashboard::knobFraction(value, min, max);
        knob->label->move(dashboard::toPixels(mPx() * dashboard::kKnobTravelUnits * fraction), knobTop(mPx()));
    }
    showValue();
}

void AnalogActuatorWidget::updateEvent() {
    // The callback writes to the unit, whose registers take no NaN or infinity.
    if (std::isfinite(value)) {
        SingleSignalWidget::updateEvent();
    }
}

void AnalogActuatorWidget::showValue() {
    if (editor->label) {
        editor->label->setText(QString::fromStdString(doubleToExponential(value) + signalUnits));
    }
}

void AnalogActuatorWidget::startEditing() {
    if (!editor->label || !editor->lineEdit) {
        return;
    }
    editor->label->hide();
    editor->lineEdit->show();
    editor->lineEdit->setFocus(Qt::OtherFocusReason);
    // The label's text carries the units, so a confirmed text may still end in them;
    // confirmEditing passes signalUnits along with it.
    editor->lineEdit->setText(editor->label->text());
    editor->lineEdit->selectAll();
}

void AnalogActuatorWidget::confirmEditing() {
    if (!editor->label || !editor->lineEdit) {
        return;
    }
    const QString typed = editor->lineEdit->text();
    editor->lineEdit->hide();
    editor->label->show();
    editor->label->setText(typed);
    const ostrel::number_text::TypedNumber read = dashboard::typedActuatorValue(typed.toStdString(), signalUnits);
    if (!read.value) {
        // Refused: the current value shows again, with the reason under it, and nothing goes to the unit. The reason
        // quotes what was typed, which is shown as written.
        showValue();
        QToolTip::showText(editor->label->mapToGlobal(QPoint(0, editor->label->height())),
                           plainToolTip(QString::fromStdString(read.problem)), editor->label);
        return;
    }
    // setValue replaces the raw text in the label with the clamped value, and updateEvent reports
    // what is stored, so it has to come second.
    setValue(*read.value);
    updateEvent();
}

// Nothing needs restoring: startEditing leaves the value alone, and a setValue during the edit has
// already rewritten the hidden label.
void AnalogActuatorWidget::cancelEditing() {
    if (editor->label && editor->lineEdit) {
        editor->lineEdit->hide();
        editor->label->show();
    }
}

void AnalogActuatorWidget::dragKnob() {
    if (!root) {
        return;
    }
    // The cursor position is global and has to be measured from the container's left edge.
    const int x = root->mapFromGlobal(QCursor::pos()).x();
    setValue(dashboard::knobValueAt(x, mPx(), min, max));
    updateEvent();
}
