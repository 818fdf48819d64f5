/*
 * Builds an enabled button in the highlight colours and hands its ownership to the caller.
 */
#include "tabs/qt/OpenAgainButton.h"

#include "ui/widgets/WidgetAttributes.h"

std::unique_ptr<QtTextButtonWidget> makeOpenAgainButton(AssetManager* assetManager) {
    auto look = std::make_unique<WidgetAttributes>();
    look->foregroundColor = "highlight_foreground";
    look->fieldColor = "highlight_background";
    look->font = "button_large";
    look->width = 14.0f;
    look->height = 4.0f;
    auto reopen = std::make_unique<QtTextButtonWidget>("Open again", std::move(look), assetManager);
    reopen->enable();
    // The object name lets Qt lookups and style sheets find this label.
    reopen->label->setObjectName("reopen");
    return reopen;
}
