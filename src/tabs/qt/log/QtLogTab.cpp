#include "tabs/qt/log/QtLogTab.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>
#include <system_error>

#include "core/Logger.h"
#include "core/system/FinishingThreads.h"
#include "model/resources/Log.h"
#include "tabs/qt/OpenAgainButton.h"
#include "tabs/qt/loading/QtLoadingTab.h"
#include "ui/MessageKind.h"
#include "waveviewer/Canvas.h"
#include "waveviewer/qt/ThemeLookup.h"
#include "widgets/qt/assets/QtFontAsset.h"
#include "widgets/qt/widgets/QtPlainLabel.h"
#include "widgets/qt/widgets/QtTextButtonWidget.h"

QtLogTab::QtLogTab(std::unique_ptr<ResourceTabControllerBase> tabController, AssetManager* manager,
                   std::unique_ptr<ResourceDTO> dto, UIGraphicsAccesoryBuilder* builder)
    : assetManager(manager), controller(std::move(tabController)), resource(std::move(dto)), accessoryBuilder(builder),
      palette({"wave_studio_red", "wave_studio_blue", "wave_studio_green", "wave_studio_orange", "wave_studio_purple",
               "wave_studio_yellow", "wave_studio_white"}) {
    log = resource ? dynamic_cast<Log*>(resource->resource.get()) : nullptr;
    factory = std::make_unique<QtWaveViewerFactory>();
    factory->pointsPerScreen = 30000.0;
    factory->margin = 1.1;
    factory->chunkDivisor = 3.0;
    factory->levelFactor = 3.0;
    factory->assetManager = manager;
    factory->log = log;
    factory->canvas = std::make_shared<wave_viewer::Canvas>(wave_viewer::Canvas{3840, 150});
    factory->setUpAxes();
    // The ruler's labels a group at a time while the waves are made (poll), not all at once now.
    viewer = std::make_unique<QtWaveViewer>(manager, factory->xAxis, builder, true);
    viewer->fitsDataExactly = true;

    view = new QStackedWidget();
    const std::string name = log != nullptr ? log->path.getName() : std::string();
    // A log read in the background had a page of its own meanwhile: this tab's bar goes on from where that one stood.
    barStart = log != nullptr ? QtLoadingTab::handOver(name) : 0.0;
    loadingPage = new LogLoadingPage(name, manager);
    view->addWidget(loadingPage);
    viewerPage = makeViewerPage();
    view->addWidget(viewerPage);
    view->setCurrentWidget(loadingPage);
    if (log != nullptr) {
        ostrel::log << ostrel::DEBUG << "This is a log tab for " << log->path.getUrl() << std::endl;
        ostrel::log << ostrel::DEBUG << "This is a log tab for " << log->path.getName() << std::endl;
    }
    if (log != nullptr && log->mappedFile) {
        // Nothing of the waves is drawn from a file whose disk failed; the file itself is let go of as the tab is told.
        viewer->unreadable = [file = log->mappedFile.get()] { return file->unreadable(); };
        // Told on the window's thread between two of its turns, after the file's pages are gone and before anything
        // is drawn again; from the mapping's own thread where no window thread is named (then on this one's next turn).
        lostWatch = log->mappedFile->whenLost([this, guard = lifetime.watch()] {
            if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
                showLost();
                return;
            }
            QMetaObject::invokeMethod(QCoreApplication::instance(), [this, guard] {
                if (guard.lock()) {
                    showLost();
                }
            });
        });
        // A frame that would read pages the system took back since the open is made off the window's thread; a read
        // that lasts says so.
        viewer->readPagesFrom(log->mappedFile);
        viewer->readingPagesChanged = [this] { readingPagesChanged(); };
        readingNote =
            makeNote("Reading the log back from its disk: the waves are drawn once it is read.", "readingNote", view);
        readingNote->hide();
    }
    if (log != nullptr && !lost) {
        // The workers read views of their own of the log's columns, which keep its file. Started once the tab watches
        // the file: a log lost already is let go of before any worker reads it.
        build = std::make_unique<wave_viewer::LogWavesBuild>(*log, factory->recipe());
    }
    if (!lost) {
        poll();
    }
}

QtLogTab::~QtLogTab() {
    if (resource && resource->resource) {
        ostrel::log << ostrel::DEBUG << "Destroying log tab for " << resource->resource->path.getUrl() << std::endl;
    }
    // The build's workers and the frames still read from the log's disk own what they read: the tab waits for none of
    // them, and they end at their next look at the stop or once the read they wait for comes.
    build.reset();
    prepared.clear();
    palette.clear();
    viewer.reset();
    factory.reset();
    // The viewer deleted its own widget; the stack and the page go with the tab unless the tab area took them.
    delete view.data();
    resource.reset();
    controller.reset();
}

void* QtLogTab::getShowable() {
    return static_cast<QWidget*>(view.data());
}

void QtLogTab::loaded() {
    if (viewer && ready) {
        viewer->fitWhenSized();
    }
}

bool QtLogTab::unreadable() const {
    // A disk that failed is told on the page with the mapping's notice, which follows at once with the system's
    // reason; meanwhile nothing read since is shown.
    return lost || (log != nullptr && log->mappedFile && log->mappedFile->unreadable());
}

void QtLogTab::readingPagesChanged() {
    if (!viewer || !viewer->readingPages()) {
        if (readingNote) {
            readingNote->hide();
        }
        return;
    }
    const unsigned round = ++pageReads;
    // A quick read says nothing: the waves follow before the note would be read.
    assetManager->executeAfter(kReadingNoteMilliseconds, lifetime, [this, round] {
        if (viewer && viewer->readingPages() && round == pageReads && readingNote) {
            readingNote->adjustSize();
            readingNote->move(0, 0);
            readingNote->raise();
            readingNote->show();
        }
    });
}

void QtLogTab::poll() {
    if (unreadable()) {
        return;
    }
    if (build && !build->isFinished()) {
        if (loadingPage) {
            // The levels of several signals are made in one pass over the log: its share of the work tells how far
            // it has got, and no count of signals done would until whole passes end.
            loadingPage->showShare("Building the levels of detail", barAt(kBuildShare * build->fraction()));
        }
        assetManager->executeAfter(kPollMilliseconds, lifetime, [this] {
            // A group of the ruler's labels per look, not in the turn that made the tab.
            if (viewer) {
                viewer->timeLane.labelNextGroove();
            }
            poll();
        });
        return;
    }
    if (build) {
        // The build is kept: its workers go on making what makes the waves quicker to zoom, from the log's columns.
        prepared = build->take();
    }
    drawNext();
}

double QtLogTab::barAt(double share) const {
    return barStart + (1.0 - barStart) * share;
}

void QtLogTab::drawNext() {
    if (unreadable()) {
        return;
    }
    if (drawn >= prepared.size()) {
        // The bar ends full however few turns the drawing took.
        if (loadingPage) {
            loadingPage->showStep("Drawing the waves: " + std::to_string(drawn) + " of " +
                                      std::to_string(prepared.size()) + " signals",
                                  barAt(1.0));
        }
        prepared.clear();
        showViewer();
        return;
    }
    if (loadingPage) {
        loadingPage->showStep("Drawing the waves: " + std::to_string(drawn) + " of " + std::to_string(prepared.size()) +
                                  " signals",
                              barAt(kBuildShare + (1.0 - kBuildShare) * static_cast<double>(drawn) /
                                                      static_cast<double>(prepared.size())));
    }
    // As many lanes as a turn's share of time allows, at least one: every turn ends with a frame, which costs more
    // than a small lane does.
    QElapsedTimer turn;
    turn.start();
    do {
        const std::size_t i = drawn++;
        // A signal that cannot be shown is told with the others once all are drawn; the others still show.
        if (prepared[i].refusal) {
            refused.push_back({log->signals[i].name, *prepared[i].refusal});
        }
        if (auto wave = factory->finishWave(std::move(prepared[i]), log->signals[i])) {
            viewer->holdBack(viewer->addWave(wave, palette[i % palette.size()]));
        }
    } while (drawn < prepared.size() && turn.elapsed() < kTurnMilliseconds);
    // The next lanes on the next turn: the page paints and the window answers in between.
    assetManager->executeAfter(0, lifetime, [this] { drawNext(); });
}

void QtLogTab::showViewer() {
    if (unreadable() || !view || !viewer) {
        return;
    }
    if (!refused.empty()) {
        tellRefusals();
        if (refusalPage) {
            ready = true;
            return;
        }
    }
    view->setCurrentWidget(viewerPage);
    // A log's first view: the whole recording, once the viewer has its size.
    viewer->fitWhenSized();
    // The lanes once the viewer is laid out: each takes the width it will keep.
    assetManager->executeAfter(0, lifetime, [this] { revealNext(); });
}

QWidget* QtLogTab::makeViewerPage() {
    auto* waves = static_cast<QWidget*>(viewer->getShowable());
    if (log == nullptr || log->cutNote.empty()) {
        return waves;
    }
    auto* page = new QWidget();
    page->setStyleSheet("background-color: " + wave_viewer::theme::colourText(assetManager, "wave_studio_background") +
                        ";");
    cutNote = makeNote(log->cutNote, "cutNote", page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(cutNote);
    layout->addWidget(waves, 1);
    return page;
}

QLabel* QtLogTab::makeNote(const std::string& text, const char* name, QWidget* parent) {
    // Plain text, wrapped: the note may be longer than the tab is wide.
    auto* note = new QtPlainLabel(QString::fromStdString(text), parent);
    note->setObjectName(name);
    note->setWordWrap(true);
    note->setStyleSheet(
        "background-color: " + wave_viewer::theme::colourText(assetManager, "wave_studio_hint_background") +
        "; color: " + wave_viewer::theme::colourText(assetManager, "wave_studio_hint_text") + "; padding: 6px;");
    return note;
}

void QtLogTab::tellRefusals() {
    const std::string reasons = describeRefusals(refused);
    // One message for the log, saying what the page keeps saying once it is closed.
    if (accessoryBuilder != nullptr) {
        accessoryBuilder->showMessage(MessageKind::Error, kRefusedSignalsTitle, reasons);
    }
    auto* waves = static_cast<QWidget*>(viewer->getShowable());
    if (viewer->waveLanes.empty()) {
        // Nothing to draw: the page says why, as the page of a log that could not be read does, not an empty viewer.
        refusalPage = makeMessagePage("This log cannot be shown", reasons, refusalNote);
        refusalNote->setObjectName("refusal");
        view->addWidget(refusalPage);
        view->setCurrentWidget(refusalPage);
        return;
    }
    if (viewerPage == waves) {
        // The waves alone so far: they move onto a page of notes, in the place they had in the stack.
        const int at = view->indexOf(waves);
        view->removeWidget(waves);
        auto* page = new QWidget();
        page->setStyleSheet(
            "background-color: " + wave_viewer::theme::colourText(assetManager, "wave_studio_background") + ";");
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(waves, 1);
        // Taken out of the stack, the waves were hidden; the page shows them with itself.
        waves->show();
        view->insertWidget(at, page);
        viewerPage = page;
    }
    auto* layout = static_cast<QVBoxLayout*>(viewerPage->layout());
    refusalNote = makeNote(reasons, "refusalNote", viewerPage);
    // Under the note that the log was cut, right above the waves.
    layout->insertWidget(layout->indexOf(waves), refusalNote);
}

void QtLogTab::revealNext() {
    if (unreadable() || !viewer) {
        return;
    }
    // Showing a lane lays it out, fits it and makes its value grid; the lanes shown in one turn paint in one frame.
    QElapsedTimer turn;
    turn.start();
    while (revealed < viewer->waveLanes.size() && turn.elapsed() < kTurnMilliseconds) {
        viewer->reveal(*viewer->waveLanes[revealed++]);
    }
    if (revealed < viewer->waveLanes.size()) {
        assetManager->executeAfter(0, lifetime, [this] { revealNext(); });
        return;
    }
    ready = true;
}

QWidget* QtLogTab::makeMessagePage(const QString& titleText, const std::string& text, QPointer<QLabel>& textLabel) {
    auto* page = new QWidget();
    const QString background = wave_viewer::theme::colourText(assetManager, "background");
    const QString colour = wave_viewer::theme::colourText(assetManager, "text");
    page->setStyleSheet("background-color: " + background + ";");
    auto* title = new QtPlainLabel(titleText, page);
    if (const auto* font = dynamic_cast<const QtFontAsset*>(assetManager->getFont("title"))) {
        title->setFont(font->getQFont(0.0));
    }
    title->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    title->setStyleSheet("background-color: " + background + "; color: " + colour + ";");
    textLabel = new QtPlainLabel(QString::fromStdString(text), page);
    textLabel->setWordWrap(true);
    textLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    textLabel->setStyleSheet(title->styleSheet());
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(title);
    layout->addWidget(textLabel);
    return page;
}

void QtLogTab::showLost() {
    if (lost || log == nullptr || !view) {
        return;
    }
    lost = true;
    ready = true;
    // Nothing reads the numbers any more: the workers stop, and what they or the viewer made of them is not shown.
    build.reset();
    prepared.clear();
    const bool failed = log->mappedFile && log->mappedFile->unreadable();
    const std::string reason = log->mappedFile ? log->mappedFile->lossReason() : std::string();
    // What is known: another program asked to write to the file or to cut it, and was let go on (whether it did
    // write is not known here: an open for writing may write nothing); or the system could not read the file.
    const std::string text =
        failed ? "The studio could no longer read its file, " + log->path.getUrl() + ": " + reason +
                     ". The disk it lies on may have failed or been taken out. The studio let go of the file and shows "
                     "nothing of the log, so as to show nothing the file does not hold. Open the log again once its "
                     "disk is back."
               : "Another program opened its file, " + log->path.getUrl() +
                     ", to write to it or to cut it, after the log was opened. The studio let go of the file so as "
                     "not to hold that program back, and could not keep a copy of what it held: " +
                     reason + ". Open the log again to see what its file holds now.";
    lostPage = makeMessagePage("This log is no longer shown", text, lostNote);
    lostNote->setObjectName("lostNote");
    auto reopen = makeOpenAgainButton(assetManager);
    auto* button = static_cast<QWidget*>(reopen->getShowable());
    reopenButton = std::move(reopen);
    auto* layout = static_cast<QVBoxLayout*>(lostPage->layout());
    layout->addWidget(button, 0, Qt::AlignHCenter | Qt::AlignTop);
    // Title, text and button together in the middle of the page.
    layout->insertStretch(0, 1);
    layout->addStretch(1);
    const std::vector<std::string> path = log->path.segments;
    reopenButton->SetLeftReleaseCallback([this, path] {
        if (controller) {
            controller->reopenResource(path);
        }
    });
    view->addWidget(lostPage);
    view->setCurrentWidget(lostPage);
    letGoOfWaves();
    ostrel::log << ostrel::WARNING << "The log " << log->path.getUrl()
                << " is no longer shown: " << (failed ? "its file could not be read (" : "its file changed (") << reason
                << ")." << std::endl;
}

void QtLogTab::letGoOfWaves() {
    if (!viewer) {
        return;
    }
    // The waves' levels and extremes, gigabytes for a large log, are freed on a thread of their own: freeing them
    // here would keep the window waiting. The viewer goes at once, its lanes' drawings with it; nothing draws it any
    // more. A frame still read from the disk for it owns its waves: they go with the last of it and of this.
    if (readingNote) {
        readingNote->hide();
    }
    auto levels = std::make_unique<WavesLetGo>();
    for (const std::unique_ptr<wave_viewer::WaveLane>& lane : viewer->waveLanes) {
        levels->waves.insert(levels->waves.end(), lane->waves.begin(), lane->waves.end());
    }
    viewer.reset();
    // The log's own views of its file, and the file: nothing of the tab reads them any more (the viewer is gone; the
    // build's workers, stopped, hold views of their own), so that with the last of them the file's range is unmapped,
    // off the window's thread too.
    if (log != nullptr) {
        levels->signals = std::move(log->signals);
        log->signals.clear();
        levels->mappedFile = std::move(log->mappedFile);
    }
    try {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::thread freeing([levels = std::move(levels), ended]() mutable {
            levels.reset();
            ended->store(true);
        });
        // Joined once it has ended, off the window's thread: the tab may go first.
        finishing_threads::hand(std::move(freeing), std::move(ended));
    } catch (const std::system_error&) {
        // No thread to be had: freed here.
    }
}
