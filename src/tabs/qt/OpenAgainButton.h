#pragma once

#include <memory>

#include "ui/AssetManager.h"
#include "widgets/qt/widgets/QtTextButtonWidget.h"

// The "Open again" button of a page that tells why a resource is not shown: one look wherever it stands.
std::unique_ptr<QtTextButtonWidget> makeOpenAgainButton(AssetManager* assetManager);
