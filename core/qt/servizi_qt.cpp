/*
 * Gives the core its message box and busy cursor through Qt, keeping widget work on the
 * application object's thread. A call made on that thread runs directly; from another thread it is
 * handed to the event loop, where the message box blocks its caller until answered and the cursor
 * change is merely queued. The window thread must therefore be processing events for calls from
 * other threads to take effect.
 */
#include "core/qt/servizi_qt.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include <memory>

#include "core/funzioni_varie.h"
#include "core/qt/aspetto_qt.h"

namespace velkor {
namespace {

bool sulThreadFinestra()
{
    // The null test comes first because thread() needs an object. Without an application the
    // result is false, and the callers then test the instance again themselves.
    return QCoreApplication::instance() != nullptr && QThread::currentThread() == QCoreApplication::instance()->thread();
}

int mostraBox(const std::string& caption, const std::string& text, unsigned flags)
{
    QMessageBox box;
    box.setWindowTitle(testoQt(caption));
    box.setText(testoQt(text));
    // The flags pack two separate fields: bits 4 to 7 choose the icon and bits 0 to 3 the buttons,
    // so 0x24 splits into 0x20 and 0x04.
    switch (flags & 0xF0u) {
    case msgbox::kIconError:
        box.setIcon(QMessageBox::Critical);
        break;
    case msgbox::kIconQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case msgbox::kIconWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case msgbox::kIconInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    switch (flags & 0x0Fu) {
    case msgbox::kOkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case msgbox::kYesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case msgbox::kYesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return msgbox::kAnswerOk;
    case QMessageBox::Cancel:
        return msgbox::kAnswerCancel;
    case QMessageBox::Yes:
        return msgbox::kAnswerYes;
    case QMessageBox::No:
        return msgbox::kAnswerNo;
    default:
        // Any other result counts as a cancel, even for a box that has no Cancel button.
        return msgbox::kAnswerCancel;
    }
}

class MessageBoxQt final : public MessageBoxService {
public:
    int show(const std::string& caption, const std::string& text, unsigned flags) override
    {
        // The direct call is required here: a blocking queued call to the caller's own thread
        // would deadlock.
        if (sulThreadFinestra())
            return mostraBox(caption, text, flags);
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return msgbox::kNoAnswer;
        // The lambda may capture by reference because this frame stays alive until it has run. The
        // caller must not hold a lock that the window thread needs, or both would wait forever.
        int risposta = msgbox::kNoAnswer;
        QMetaObject::invokeMethod(
            app, [&] { risposta = mostraBox(caption, text, flags); }, Qt::BlockingQueuedConnection);
        return risposta;
    }
};

class CursoreQt final : public BusyCursorService {
public:
    void begin() override
    {
        // Qt keeps override cursors on a stack, so each begin() needs its own end() before the
        // normal cursor returns.
        esegui([] { QApplication::setOverrideCursor(Qt::WaitCursor); });
    }
    void end() override
    {
        esegui([] { QApplication::restoreOverrideCursor(); });
    }

private:
    // The functor is copied into the queued event, so it must not refer to the caller's locals.
    // Calls queued from one thread run in the order they were made, which keeps begin() ahead of
    // end(). Without an application nothing happens.
    template <class F>
    static void esegui(F f)
    {
        if (sulThreadFinestra())
            f();
        else if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, f, Qt::QueuedConnection);
    }
};

} // namespace

void InstallaServiziQt()
{
    setMessageBoxService(std::make_shared<MessageBoxQt>());
    setBusyCursorService(std::make_shared<CursoreQt>());
}

void RimuoviServiziQt()
{
    setMessageBoxService(nullptr);
    setBusyCursorService(nullptr);
}

} // namespace velkor
