# The toolkit's headers make up most of what a source of the Qt side compiles: it spends about nine tenths of its
# time parsing them. The Qt library parses the ones most of its sources include once, into a precompiled header, and
# every source of it starts from that: the library builds in about half the processor time. Only headers from
# outside the project are listed, so that an edit of our own never rebuilds it, and each source still includes what
# it uses. The logic's sources and the test programs' batches, measured the same way, were not faster with one.
option(OSTREL_PCH "Precompile the headers most sources of the Qt side include" ON)

set(OSTREL_PCH_STANDARD
    <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstring> <deque> <exception> <functional>
    <limits> <map> <memory> <mutex> <optional> <set> <sstream> <stdexcept> <string> <string_view> <system_error>
    <unordered_map> <unordered_set> <utility> <vector>)
set(OSTREL_PCH_TOOLKIT
    <QBrush> <QColor> <QCoreApplication> <QEvent> <QFont> <QFontMetrics> <QFrame> <QIcon> <QLabel> <QMouseEvent>
    <QObject> <QPainter> <QPainterPath> <QPen> <QPointF> <QPointer> <QRectF> <QScrollArea> <QString> <QTimer>
    <QVBoxLayout> <QWidget> <QGraphicsScene> <QGraphicsItem> <QGraphicsView>)

function(ostrel_precompile_toolkit target)
    if(OSTREL_PCH)
        target_precompile_headers(${target} PRIVATE ${OSTREL_PCH_STANDARD} ${OSTREL_PCH_TOOLKIT})
    endif()
endfunction()

