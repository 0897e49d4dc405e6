#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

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

}  // namespace detail

// Runs f on the next modal window that opens (a dialog started with exec() blocks the test
// until something closes it). Gives up after the given number of tries, 10 ms apart.
inline void onNextModal(std::function<void(QWidget*)> f, int attempts = 200) {
  auto* timer = new QTimer(detail::currentTestScope());
  timer->setInterval(10);
  timer->callOnTimeout([timer, f = std::move(f), attempts]() mutable {
    QWidget* w = QApplication::activeModalWidget();
    const bool found = w && w->isVisible();
    if (found || --attempts <= 0) {
      timer->stop();
      timer->deleteLater();
    }
    if (found) f(w);
  });
  timer->start();
}

// Runs a modal window's Execute (run) and calls f while it is shown; leaves nothing open. A
// window that never opens fails the test: the assertions in f would otherwise never run.
template <typename Window, typename Run>
int whileShown(Window& w, Run run, std::function<void()> f) {
  bool shown = false;
  onNextModal([&](QWidget*) {
    shown = true;
    w.activateWindow();
    f();
    if (w.isVisible()) w.reject();
  });
  const int result = run();
  if (!shown) ADD_FAILURE() << "The window did not open (Execute returned " << result << ").";
  return result;
}

}  // namespace testsupport
