#pragma once

#include <QDialog>

#include <string>

class QtVBoxLayoutNM;

// The bare frame of every dialog: a title, a window icon and an edge-to-edge column. It is modal for the whole
// application, so no other window of the studio takes input while it is open.
class QtSecondaryWindow : public QDialog {
    Q_OBJECT

public:
    // An empty icon path gives no icon.
    QtSecondaryWindow(const std::string& title, const std::string& iconPath, QWidget* parent);
    ~QtSecondaryWindow() override = default;

    QtVBoxLayoutNM* column;
};
