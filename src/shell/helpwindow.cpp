/*
 * Shows the program's built-in help pages in a modal window, starting from contentsUrl().
 * "Содержание" returns the browser to its first page, and "Назад" follows its history.
 */
#include "shell/helpwindow.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent), browser_(new QTextBrowser(this)) {
  setWindowTitle(QStringLiteral("Помощь: ППП \"Ведомир\""));
  setObjectName(QStringLiteral("HelpWindow"));
  resize(640, 480);

  auto* contents = new QPushButton(QStringLiteral("Содержание"), this);
  auto* back = new QPushButton(QStringLiteral("Назад"), this);
  auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
  back->setEnabled(false);
  contents->setAutoDefault(false);
  back->setAutoDefault(false);
  // home() goes back to the first source set, which is the contents page.
  connect(contents, &QPushButton::clicked, browser_, &QTextBrowser::home);
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  // Keeps "Назад" enabled only while the browser has a page to go back to.
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(contents);
  buttons->addWidget(back);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(browser_);

  // Links to other sites go to the desktop's browser; the pages themselves have none.
  browser_->setOpenExternalLinks(true);
  // A qrc: URL reads the page from resources compiled into the program.
  browser_->setSource(contentsUrl());
  browser_->setFocus();
}

QUrl HelpWindow::contentsUrl() {
  return QUrl(QStringLiteral("qrc:/help/index.html"));
}
