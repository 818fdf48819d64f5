#include "tabs/qt/device/QtDeviceScopeView.h"

#include "model/resources/Log.h"
#include "model/signals/SignalBuffers.h"
#include "tabs/log/LogRefusals.h"
#include "ui/AssetManager.h"
#include "ui/MessageKind.h"
#include "ui/UIGraphicsAccesoryBuilder.h"
#include "waveviewer/Canvas.h"
#include "waveviewer/LaneTexts.h"
#include "waveviewer/qt/QtWaveViewer.h"
#include "waveviewer/qt/QtWaveViewerFactory.h"
#include "waveviewer/qt/ThemeLookup.h"
#include "widgets/qt/widgets/QtPlainLabel.h"

#include <QLabel>
#include <QSizePolicy>

#include <utility>

QtDeviceScopeView::QtDeviceScopeView(std::unique_ptr<TimedMultiSignalBuffer> buffer, std::vector<std::string>& names,
                                     UIGraphicsAccesoryBuilder& builder, AssetManager& assets,
                                     const std::string& endReason)
    : assets(&assets) {
    const std::size_t n = buffer ? buffer->times.size() : 0;
    if (n < 2) {
        std::string notice(kEmptyText);
        if (!endReason.empty())
            notice.append("\n").append(endReason);
        showNotice(notice);
        return;
    }
    if (buffer->values.empty()) {
        showNotice(kNoSignalsText);
        return;
    }

    // The capture as a recorded log whose times start at 0. Every signal views the one rebased time column.
    const std::vector<double>& times = buffer->times;
    std::vector<double> rebased(n);
    for (std::size_t k = 0; k < n; ++k) {
        rebased[k] = times[k] - times[0];
    }
    const LogColumn timeColumn(std::move(rebased));
    Log log;
    for (std::size_t i = 0; i < buffer->values.size(); ++i) {
        LogSignal signal;
        signal.name = i < names.size() ? names[i] : "Signal " + std::to_string(i + 1);
        signal.times = timeColumn;
        signal.values = LogColumn(buffer->values[i]);
        log.signals.push_back(std::move(signal));
    }
    // A little less than half the mean sample interval: a capture's samples need not be evenly spaced, and the
    // deepest zoom and the level-of-detail windows must still resolve the closest two.
    const double duration = times[n - 1] - times[0];
    log.duration = duration;
    log.samplePeriod = duration / (2.0 * static_cast<double>(n));

    factory = std::make_unique<QtWaveViewerFactory>();
    factory->pointsPerScreen = 30000.0;
    factory->margin = 1.1;
    factory->chunkDivisor = 3.0;
    factory->levelFactor = 3.0;
    factory->assetManager = &assets;
    factory->log = &log;
    factory->canvas = std::make_shared<wave_viewer::Canvas>(wave_viewer::Canvas{3840, 150});
    factory->setUpAxes();
    viewer = std::make_unique<QtWaveViewer>(&assets, factory->xAxis, &builder);

    const std::vector<std::string>& colours = wave_viewer::waveColorNames();
    std::vector<RefusedSignal> refused;
    for (std::size_t i = 0; i < log.signals.size(); ++i) {
        LogSignal copy = log.signals[i];
        std::string refusal;
        auto wave = factory->createWave(copy, &refusal);
        // A signal that cannot be drawn is told with the others; the others still show.
        if (!wave) {
            refused.push_back({copy.name, refusal});
            continue;
        }
        viewer->addWave(wave, colours[i % colours.size()]);
    }
    if (!refused.empty()) {
        builder.showMessage(MessageKind::Error, kRefusedSignalsTitle, describeRefusals(refused));
    }
    // The log goes with this constructor.
    factory->log = nullptr;
    showable = static_cast<QWidget*>(viewer->getShowable());

    // The fit waits for the layout to give the viewer its size; a view hidden until then (the capture arrived while
    // another screen showed) is fitted when it is shown.
    assets.executeAfter(kFitMilliseconds, guard, [this] {
        if (viewer) {
            viewer->fitWhenSized();
        }
    });
}

QtDeviceScopeView::~QtDeviceScopeView() {
    viewer.reset();
    factory.reset();
    delete notice.data();
}

void* QtDeviceScopeView::getShowable() {
    return showable.data();
}

std::string QtDeviceScopeView::noticeText() const {
    return notice ? notice->text().toStdString() : std::string();
}

void QtDeviceScopeView::showNotice(const std::string& text) {
    notice = new QtPlainLabel(QString::fromStdString(text));
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    notice->setFont(wave_viewer::theme::font(assets, "normal"));
    notice->setStyleSheet("color: " + wave_viewer::theme::colourText(assets, "text") + ";");
    notice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    showable = notice.data();
}
