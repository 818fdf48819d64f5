#pragma once

#include <QString>

#include <string>

#include "dashboard/DashboardRules.h"
#include "ui/AssetManager.h"
#include "widgets/qt/assets/QtThemeLookup.h"

// Small helpers shared by the dashboard widgets: theme colour texts and lengths in mPx turned into pixels.
namespace dashboard {

// The theme colour's text as loaded ("#AAAAAA", "transparent"); empty when no colour is loaded.
inline QString qColourText(const AssetManager& manager, const std::string& name) {
    return QString::fromStdString(themeColourText(manager, name));
}

// units x mPx pixels, truncated toward zero.
inline int px(double units, double mPx) {
    return toPixels(units * mPx);
}

} // namespace dashboard
