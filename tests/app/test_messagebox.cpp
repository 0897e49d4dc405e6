#include "app/ui/messagebox.h"
#include "support/modal.h"

#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

// Text a person typed reaches message boxes (a name, a number, a note): it is shown as typed in
// every kind of box, never read as markup that would draw a heading or load an image.
TEST(MessageBoxSink, EveryBoxShowsItsTextAsPlainText) {
  const QString typed =
      QStringLiteral("<h1>Петров</h1><img src=\"file:///tmp/picture.png\"> & <b>№ 7</b>");
  const struct {
    msg::Kind kind;
    int buttons;
  } kinds[] = {{msg::Kind::Information, msg::Ok},
               {msg::Kind::Warning, msg::Ok},
               {msg::Kind::Error, msg::Ok},
               {msg::Kind::Confirmation, msg::Yes | msg::No},
               {msg::Kind::Plain, msg::Ok | msg::Cancel}};
  MessageBoxSink sink;
  for (const auto& k : kinds) {
    SCOPED_TRACE(static_cast<int>(k.kind));
    bool seen = false;
    Qt::TextFormat format = Qt::RichText;
    QString shown;
    testsupport::onNextModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box) {
        seen = true;
        format = box->textFormat();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
          shown = label->textFormat() == Qt::PlainText ? label->text() : QString();
      }
      w->close();
    });
    sink.show(k.kind, QStringLiteral("Внимание"), typed + QStringLiteral("\n\rдалее"), k.buttons,
              msg::Ok);
    EXPECT_TRUE(seen);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, typed + QStringLiteral("\nдалее"));  // the old line breaks made plain
  }
}

}  // namespace
