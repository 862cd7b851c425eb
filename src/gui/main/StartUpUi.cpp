#include "main/StartUpUi.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <functional>
#include <utility>

#include "historywindow/HistoryWindow.h"
#include "main/ListController.h"
#include "main/MainWindow.h"

namespace {

// Runs its work once, from the event loop, after the watched widget's first paint.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget& widget, std::function<void()> work)
        : QObject(&widget), work_(std::move(work))
    {
        widget.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !queued_) {
            queued_ = true;
            watched->removeEventFilter(this);
            // Queued, so that the paint finishes and reaches the screen first.
            QTimer::singleShot(0, this, [this] {
                auto work = std::move(work_);
                deleteLater();
                work();
            });
        }
        return false;
    }

private:
    std::function<void()> work_;
    bool queued_ = false;
};

}  // namespace

void StartMainWindow(MainWindow& window, std::vector<std::string> arguments, std::string currentFolder)
{
    new AfterFirstPaint(window, [&window, arguments = std::move(arguments),
                                 currentFolder = std::move(currentFolder)] {
        // An unfinished batch is finished or rolled back before any file named on the
        // command line is listed.
        OfferRecovery(window);
        window.list().AddCommandLinePaths(arguments, currentFolder);
    });
    window.show();
}
