/*
 * Builds a text entry inside a titled row and keeps the path in the entry alone. Typing, setValue
 * and browsing all change that one text, which getValue reads and fixValue checks against the
 * parameter.
 */
#include "tabs/circuit/ItemConfigFilePath.h"

#include <utility>

#include "tabs/circuit/ItemConfigLooks.h"
#include "tabs/circuit/ItemConfigTextEntry.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

ItemConfigFilePath::ItemConfigFilePath(const std::string& title, std::unique_ptr<ostrel::ConfigParameter> parameter,
                                       UIGraphicsAccesoryBuilder& builder, AssetManager& /*assets*/)
    : builder(builder), parameter(std::move(parameter)) {
    // The constructor argument was moved from above, so this-> is needed to reach the member.
    entry = builder.createTextEntryWidget(this->parameter->getString(), item_config::inputLook());
    // The row gets the entry by reference, so the entry is made first and, declared before the
    // row, destroyed after it.
    row = builder.createConfigWidget(title, item_config::rowLook(), *entry);
    row->showMessage();
    row->showButton();
    row->setButtonText("Browse");
    row->showButton();
    row->bindButtonClick([this] { browse(); });
}

void* ItemConfigFilePath::getShowable() {
    return row->getShowable();
}

std::string ItemConfigFilePath::getValue() {
    return entry->getText();
}

bool ItemConfigFilePath::fixValue() {
    return fixEntry(*parameter, *entry, *row);
}

void ItemConfigFilePath::setValue(const std::string& value) {
    entry->setText(value);
}

void ItemConfigFilePath::browse() {
    // The chooser is owned here and freed on return.
    const std::unique_ptr<FileDialog> chosen(builder.createFileDialog("Choose the verilog file", ""));
    if (chosen && !chosen->path.empty()) {
        entry->setText(chosen->path);
    }
}
