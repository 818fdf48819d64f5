#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

#include "model/ProjectSpec.h"
#include "widgets/qt/table/QtListTableWidget.h"

class AssetManager;
class Resource;
class ResourceTabControllerBase;

// The frame of the configuration and log-setup tabs: a page holding the table, in a scroll area whose bars show
// when the table does not fit.
namespace signal_table_page {

// A parentless page with a margin-less, spacing-less column.
void makePage(QPointer<QWidget>& page, QPointer<QVBoxLayout>& layout);
// A parentless scroll area over the page, which it resizes to its width.
QScrollArea* wrap(QWidget* page);
// What a tab does on destruction: the table no longer reports to it, and a page never shown is deleted (one that
// was shown belongs to the tab area).
void release(QtListTableWidget* table, QScrollArea* scrollArea);
// The data cell of a table row and column; null when there is none.
QtListTableItem* cellAt(QtListTableWidget* table, int row, int column);
// Asks for the spec of the document's project without keeping the window waiting: the layout says that the circuits
// are being read until the spec is there, then `show` takes it (within this call when it is at hand; an empty spec
// when there is no document). Nothing is handed over once `owner` has expired.
void readSpecThen(ResourceTabControllerBase& controller, AssetManager& assets, const Resource* document,
                  QVBoxLayout* layout, std::weak_ptr<void> owner,
                  std::function<void(std::shared_ptr<const ProjectSpec>)> show);

} // namespace signal_table_page
