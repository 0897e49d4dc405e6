#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <source_location>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {

namespace detail {

// The timers that wait for a modal window belong to the test that started them: they are
// deleted when it ends, so that none fires into the next test.
inline QObject*& watchScope() {
  static QObject* scope = nullptr;
  return scope;
}

class EndWatchesWithTheTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    delete watchScope();
    watchScope() = nullptr;
  }
};

inline QObject* currentTestScope() {
  static const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new EndWatchesWithTheTest);
    return true;
  }();
  (void)installed;
  if (!watchScope()) watchScope() = new QObject;
  return watchScope();
}

inline std::string describe(const std::source_location& where) {
  std::string file = where.file_name();
  const auto slash = file.find_last_of('/');
  if (slash != std::string::npos) file.erase(0, slash + 1);
  return file + ":" + std::to_string(where.line());
}

inline std::string describe(QWidget* w) {
  return std::string(w->metaObject()->className()) + " \"" + w->windowTitle().toStdString() + "\"";
}

// A window left open would keep its exec() and so the test waiting until ctest kills it.
inline void closeModal(QWidget* w) {
  if (auto* dialog = qobject_cast<QDialog*>(w))
    dialog->reject();
  else
    w->close();
}

}  // namespace detail

// How long onNextModal waits for a window, counted while the event loop runs.
constexpr int kModalWaitMs = 2000;

// Runs f on the next modal window that opens (a dialog started with exec() blocks the test
// until something closes it). The wait counts only while the event loop runs, so that work done
// before the window's exec() does not use it up. A window that does not come within waitMs
// fails the test, naming the line that waited; if it comes later after all, it is closed, so
// that its exec() returns and the test ends instead of hanging.
inline void onNextModal(std::function<void(QWidget*)> f, int waitMs = kModalWaitMs,
                        std::source_location where = std::source_location::current()) {
  constexpr int kTick = 10;
  auto* timer = new QTimer(detail::currentTestScope());
  timer->setInterval(kTick);
  QElapsedTimer clock;
  clock.start();
  timer->callOnTimeout([timer, f = std::move(f), waitMs, where, clock, ticks = 0,
                        gaveUp = false]() mutable {
    QWidget* w = QApplication::activeModalWidget();
    const bool found = w && w->isVisible();
    if (gaveUp) {
      if (!found) return;
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "A modal window " << detail::describe(w) << " opened late for the wait at "
                    << detail::describe(where) << "; it was closed unanswered.";
      detail::closeModal(w);
      return;
    }
    if (found) {
      timer->stop();
      timer->deleteLater();
      f(w);
      return;
    }
    if (++ticks * kTick < waitMs || clock.elapsed() < waitMs) return;
    gaveUp = true;
    ADD_FAILURE() << "No modal window opened within " << waitMs << " ms for the wait at "
                  << detail::describe(where) << ".";
  });
  timer->start();
}

// Runs a modal window's Execute (run) and calls f while it is shown; leaves nothing open. A
// window that never opens fails the test: the assertions in f would otherwise never run.
template <typename Window, typename Run>
int whileShown(Window& w, Run run, std::function<void()> f,
               std::source_location where = std::source_location::current()) {
  bool shown = false;
  onNextModal(
      [&](QWidget*) {
        shown = true;
        w.activateWindow();
        f();
        if (w.isVisible()) w.reject();
      },
      kModalWaitMs, where);
  const int result = run();
  if (!shown)
    ADD_FAILURE() << "The window did not open (Execute returned " << result << ") for the wait at "
                  << detail::describe(where) << ".";
  return result;
}

}  // namespace testsupport
