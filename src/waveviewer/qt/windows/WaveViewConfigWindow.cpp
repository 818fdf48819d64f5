/*
 * Shows a master switch and one switch per entry in a scrolling list, and reports their states
 * when the inherited "Apply" button runs applyFunction. The window works on its own copy of the
 * given entries: createCheckList adds one switch and one row for each of them, in the same order,
 * and the apply function pairs switches and names again by index. The caller's object is not
 * written to; the states travel in a new result passed to resultCallback.
 */
#include "waveviewer/qt/windows/WaveViewConfigWindow.h"

#include <QScrollBar>

#include "ui/widgets/WidgetAttributes.h"
#include "waveviewer/qt/ThemeLookup.h"
#include "widgets/qt/layout/QtCenteredWidget.h"

WaveViewConfigWindow::WaveViewConfigWindow(AssetManager* assetManager, WaveViewConfigWindowDTO& given)
    : QtConfigurationWindow("Show/hide signals", assetManager), dto(given) {
    listWidget = new QWidget(this);
    listLayout = new QtVBoxLayoutNM(listWidget);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);

    scrollArea = new QScrollArea();
    const QString background = wave_viewer::theme::colourText(assetManager, "background");
    scrollArea->setWidgetResizable(true);
    scrollArea->setStyleSheet("border: 0px ; background: " + background + ";");
    // Both bars are shrunk to nothing instead of being switched off, so a long list still scrolls
    // with the wheel.
    scrollArea->horizontalScrollBar()->setStyleSheet("QScrollBar {height:0px;}");
    scrollArea->verticalScrollBar()->setStyleSheet("QScrollBar {width:0px;}");
    scrollArea->setWidget(listWidget);
    contentLayout->addWidget(scrollArea);

    createCheckList(dto);

    setStyleSheet("background: " + background + ";");
    setAttribute(Qt::WA_DeleteOnClose);
    applyFunction = [this] {
        if (resultCallback) {
            WaveViewConfigWindowDTO result;
            // checks[i] belongs to dto.entries[i], so neither list may be reordered or filtered
            // alone. With entries a (shown) and b (hidden), switching b on and applying gives {a,
            // true}, {b, true}.
            for (std::size_t i = 0; i < checks.size(); ++i) {
                result.entries.push_back({dto.entries[i].name, checks[i]->isOn});
            }
            resultCallback(result);
        }
        // True lets QtConfigurationWindow::apply() close the window, also when no callback was
        // set.
        return true;
    };
    adjustSize();
}

WaveViewConfigWindow::~WaveViewConfigWindow() {
    dto.entries.clear();
    checks.clear();
    rows.clear();
    allCheck.reset();
    allRow.reset();
    resultCallback = nullptr;
}

std::unique_ptr<QtCheckWidget> WaveViewConfigWindow::createCheckWidget() {
    auto look = std::make_unique<WidgetAttributes>();
    look->foregroundColor = "text";
    return std::make_unique<QtCheckWidget>(std::move(look), manager);
}

std::unique_ptr<QtConfigurationWidgetBase> WaveViewConfigWindow::createConfigWidget(const std::string& title,
                                                                                    QWidget* widget) {
    auto look = std::make_unique<WidgetAttributes>();
    look->foregroundColor = "text";
    look->width = 15.0f;
    look->paddingRight = 2.0f;
    return std::make_unique<QtConfigurationWidgetBase>(title, std::move(look), manager, QPointer<QWidget>(widget));
}

void WaveViewConfigWindow::createCheckList(WaveViewConfigWindowDTO& entries) {
    allCheck = createCheckWidget();
    // Works one way only: the master's state is copied to every lane switch, but changing a single
    // lane does not touch the master.
    allCheck->changeCallback = [this] {
        for (auto& check : checks) {
            check->set(allCheck->isOn);
        }
    };
    allRow = createConfigWidget("All", static_cast<QWidget*>(allCheck->getShowable()));
    listLayout->addWidget(new QtCenteredWidget(static_cast<QWidget*>(allRow->getShowable())));
    // Stays true only while every entry is shown: shown, hidden, shown ends as false. An empty
    // list leaves it true.
    bool allOn = true;
    for (const WaveViewConfigDTOItem& item : entries.entries) {
        auto check = createCheckWidget();
        check->set(item.shown);
        allOn = allOn && item.shown;
        auto row = createConfigWidget(item.name, static_cast<QWidget*>(check->getShowable()));
        listLayout->addWidget(new QtCenteredWidget(static_cast<QWidget*>(row->getShowable())));
        checks.push_back(std::move(check));
        rows.push_back(std::move(row));
    }
    // The spacer takes the spare height below the last row, which keeps a short list at the top.
    listLayout->addStretch(0);
    allCheck->set(allOn);
}
