#pragma once

#include "core/LifetimeGuard.h"
#include "ui/UIShowable.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class AssetManager;
class QLabel;
class QtWaveViewer;
class QtWaveViewerFactory;
class UIGraphicsAccesoryBuilder;
struct TimedMultiSignalBuffer;

// One finished scope capture in a wave viewer: a lane per captured signal, coloured in the order of the lanes' colour
// list, on a time axis that starts at 0 at the capture's first sample. Built once per capture; the waves keep their own
// copies of the samples, so the capture may go once the view is built.
//
// A capture of fewer than two samples, or without any signal, cannot be drawn: the view then says so in a line of
// text instead of showing an empty viewer, followed by why the capture holds so little when that is known.
class QtDeviceScopeView : public UIShowable {
public:
    static constexpr const char* kEmptyText = "The scope capture is empty: it holds fewer than two samples.";
    static constexpr const char* kNoSignalsText = "The scope capture holds no signals.";
    static constexpr int kFitMilliseconds = 200;

    QtDeviceScopeView(std::unique_ptr<TimedMultiSignalBuffer> buffer, std::vector<std::string>& names,
                      UIGraphicsAccesoryBuilder& builder, AssetManager& assets, const std::string& endReason = {});
    ~QtDeviceScopeView() override;
    QtDeviceScopeView(const QtDeviceScopeView&) = delete;
    QtDeviceScopeView& operator=(const QtDeviceScopeView&) = delete;

    // The viewer's widget, or the notice's for a capture that cannot be drawn; null once it has gone.
    void* getShowable() override;

    // What the notice says; empty when the capture is drawn.
    std::string noticeText() const;

    AssetManager* assets;
    QPointer<QWidget> showable;
    std::unique_ptr<QtWaveViewerFactory> factory;
    // Null for a capture that cannot be drawn.
    std::unique_ptr<QtWaveViewer> viewer;
    QPointer<QLabel> notice;

private:
    void showNotice(const std::string& text);

    // Last, so that it goes first: the pending fit never reaches a destroyed view.
    LifetimeGuard guard;
};
