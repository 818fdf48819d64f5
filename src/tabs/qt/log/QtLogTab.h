#pragma once

#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/LifetimeGuard.h"
#include "core/system/LeasedMapping.h"
#include "model/resources/ResourceDTO.h"
#include "tabs/log/LogRefusals.h"
#include "tabs/qt/log/LogLoadingPage.h"
#include "ui/AssetManager.h"
#include "ui/UIGraphicsAccesoryBuilder.h"
#include "ui/tabs/ResourceTab.h"
#include "ui/tabs/ResourceTabControllerBase.h"
#include "ui/widgets/TextButtonWidget.h"
#include "waveviewer/levels/LogWavesBuild.h"
#include "waveviewer/qt/QtWaveViewer.h"
#include "waveviewer/qt/QtWaveViewerFactory.h"

// The read-only tab of a recorded log: a wave viewer with one coloured lane per signal, in the log's order, on one
// time axis. Each showing brings the view back to the whole log.
//
// The waves' levels of detail and value ranges are made on worker threads, several signals at a time, while the tab
// shows a loading page that names the step under way; the lanes are then added a few per turn of the event loop, so
// that the window stays live however large the log, and the viewer takes the page's place, fitted to the log. The
// lanes show a few per turn too: each is laid out, fitted and drawn as it shows.
//
// A log read in place from its file shows that file as it was opened. Should another program open the file to write to
// it or cut it, and the studio not be able to keep a copy of what it held, the tab stops showing the log at once and
// says so on a page of its own, with the reason and a button that opens the log again as its file now is; so it does
// when the disk the file lies on fails, with the system's reason, drawing nothing read from it since. The waves' memory
// is let go meanwhile, off the window's thread, and with the last of the log's views of its file the file is let go
// of too: its range unmapped, its descriptor closed.
//
// A log whose file was cut part-way through a record shows the reader's note on it in a line above the waves. A signal
// whose wave cannot be made (its times do not increase, say) is told in a message when the tab meets it, and stays
// told on the page: in a line above the other waves, or, when no wave can be made, on a page of its own instead of an
// empty viewer.
class QtLogTab : public ResourceTab {
public:
    QtLogTab(std::unique_ptr<ResourceTabControllerBase> controller, AssetManager* assetManager,
             std::unique_ptr<ResourceDTO> resource, UIGraphicsAccesoryBuilder* builder);
    ~QtLogTab() override;
    QtLogTab(const QtLogTab&) = delete;
    QtLogTab& operator=(const QtLogTab&) = delete;

    // The tab's widget (the loading page, then the viewer), as a QWidget*; null once it has gone.
    void* getShowable() override;
    // Fits the whole log, as soon as the viewer has its waves and its size.
    void loaded() override;
    // The tab's work is done: every wave that can be made is drawn and the viewer shows, or the page says why none
    // can be.
    bool isReady() const { return ready; }

    // How long a read of the log's pages back from its disk goes on before the tab says so.
    static constexpr int kReadingNoteMilliseconds = 250;
    // How often the loading page looks at the workers.
    static constexpr int kPollMilliseconds = 20;
    // The time a turn of the event loop spends adding or showing lanes, before the window gets its next frame. The
    // frame that follows a turn of showing lanes repaints the window, some 20 ms here: turn and frame together stay
    // well under what the user feels as a stall.
    static constexpr int kTurnMilliseconds = 10;
    // Share of the loading page's bar for the levels of detail; drawing takes the rest. Both share what the page of
    // the file's read (if any) left of the bar.
    static constexpr double kBuildShare = 0.9;

    AssetManager* assetManager;
    std::unique_ptr<ResourceTabControllerBase> controller;
    std::unique_ptr<ResourceDTO> resource;
    UIGraphicsAccesoryBuilder* accessoryBuilder;
    QPointer<QStackedWidget> view;
    QPointer<LogLoadingPage> loadingPage;
    // What the stack shows once the waves are drawn: the viewer, under the note of a cut log when there is one.
    QPointer<QWidget> viewerPage;
    QPointer<QLabel> cutNote;
    // Why some signals cannot be shown: a line above the waves of the others, or a page of its own when no wave can be.
    QPointer<QLabel> refusalNote;
    QPointer<QWidget> refusalPage;
    // What the tab shows once the log's file changed and its numbers could not be kept.
    QPointer<QWidget> lostPage;
    QPointer<QLabel> lostNote;
    // Over the top of the tab while the pages of a log read in place are read back from its disk for the waves.
    QPointer<QLabel> readingNote;
    std::unique_ptr<TextButtonWidget> reopenButton;
    std::unique_ptr<QtWaveViewerFactory> factory;
    std::unique_ptr<QtWaveViewer> viewer;
    std::vector<std::string> palette;

private:
    void poll();
    // Adds the lane of the next prepared wave, held back; the viewer shows after the last.
    void drawNext();
    void showViewer();
    // The viewer's page, with the note line when the log was cut.
    QWidget* makeViewerPage();
    // A line of plain text, wrapped, in the colours of the wave viewer's hints, named `name`.
    QLabel* makeNote(const std::string& text, const char* name, QWidget* parent);
    // Puts the refused signals' reasons above the waves (a page of notes over the viewer, made now when the log was
    // not cut), or, when there are no waves, shows a page that says only why; and tells them in one message, in the
    // page's words.
    void tellRefusals();
    // Where the bar stands when `share` of this tab's work is done.
    double barAt(double share) const;
    // Shows the next held-back lane; the tab is ready after the last.
    void revealNext();
    // A page of a title over a wrapped text, in the colours of a page that says why a log is not shown.
    QWidget* makeMessagePage(const QString& title, const std::string& text, QPointer<QLabel>& textLabel);
    // The log's numbers are gone with its file's change: nothing of them is drawn or read any more, and the page says
    // why and offers to open the log again.
    void showLost();
    // Lets go of the waves of a log no longer shown: the viewer goes, and the memory of their levels is freed off the
    // window's thread, with the log's columns and its mapped file.
    void letGoOfWaves();
    // Whether the log is no longer shown, or can no longer be read (its disk failed).
    bool unreadable() const;
    // Says over the tab, once a read of the log's pages back from its disk for the waves has lasted a while, that it is
    // under way; no more once it has ended.
    void readingPagesChanged();
    // The reads of pages so far.
    unsigned pageReads = 0;

    Log* log = nullptr;
    std::unique_ptr<wave_viewer::LogWavesBuild> build;
    std::vector<wave_viewer::PreparedWave> prepared;
    std::vector<RefusedSignal> refused;
    std::size_t drawn = 0;
    std::size_t revealed = 0;
    bool ready = false;
    bool lost = false;
    // Told, on the window's thread, when the mapped file's numbers are lost.
    LeasedMapping::Watch lostWatch;
    // What the waves of a lost log held, freed on a thread of its own, joined off the window's thread (or by the last
    // frame still read for them).
    struct WavesLetGo {
        std::vector<std::shared_ptr<wave_viewer::ZoomableWave>> waves;
        std::vector<LogSignal> signals;
        std::shared_ptr<const LeasedMapping> mappedFile;
    };
    // The share of the bar the read's page had shown when this tab took its place.
    double barStart = 0.0;
    // Last, so that it goes first: deferred calls of the tab die with it.
    LifetimeGuard lifetime;
};
