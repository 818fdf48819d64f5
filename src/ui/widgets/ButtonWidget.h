#pragma once

#include <functional>
#include <utility>

#include "ui/widgets/Widget.h"

// A widget that reports mouse input. The callbacks are empty until set; the toolkit's buttons run them on the
// matching mouse event only while the button is enabled.
class ButtonWidget : public Widget {
public:
    using Callback = std::function<void()>;

    ~ButtonWidget() override = default;
    virtual void SetLeftPressCallback(Callback callback) { leftPressCallback = std::move(callback); }
    virtual void SetLeftReleaseCallback(Callback callback) { leftReleaseCallback = std::move(callback); }
    virtual void SetRightPressCallback(Callback callback) { rightPressCallback = std::move(callback); }
    virtual void SetRightReleaseCallback(Callback callback) { rightReleaseCallback = std::move(callback); }
    virtual void SetMouseMoveCallback(Callback callback) { mouseMoveCallback = std::move(callback); }

    Callback leftPressCallback;
    Callback leftReleaseCallback;
    Callback rightPressCallback;
    Callback rightReleaseCallback;
    Callback mouseMoveCallback;
};
