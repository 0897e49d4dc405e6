/*
 * Routes every message box to one installed sink, filling in a caption by kind when none is given.
 * With no sink, the caption and text go to standard error and the default button is returned as if
 * pressed.
 */
#include "platform/messages.h"

#include <cstdio>

namespace msg {

namespace {
// Not owned here; setSink(nullptr) sends messages back to the error stream.
Sink* current = nullptr;
}

void setSink(Sink* s) {
  current = s;
}
Sink* sink() {
  return current;
}

QString defaultCaption(Kind kind) {
  switch (kind) {
    case Kind::Information:
      return QStringLiteral("Информация");
    case Kind::Warning:
      return QStringLiteral("Предупреждение");
    case Kind::Error:
      return QStringLiteral("Ошибка");
    case Kind::Confirmation:
      return QStringLiteral("Подтверждение");
    case Kind::Plain:
      return QStringLiteral("ППП \"Ведомир\"");
  }
  return {};
}

Button show(Kind kind, const QString& text, const QString& caption, int buttons,
            Button defaultButton) {
  const QString c = caption.isEmpty() ? defaultCaption(kind) : caption;
  // The sink takes the caption before the text, the reverse of show's own parameter order.
  if (current) return current->show(kind, c, text, buttons, defaultButton);
  std::fprintf(stderr, "%s: %s\n", qPrintable(c), qPrintable(text));
  return defaultButton;
}

bool confirm(const QString& text, const QString& caption, Button defaultButton) {
  return show(Kind::Confirmation, text, caption, Yes | No, defaultButton) == Yes;
}

QString sentence(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty()) return t;
  const QChar last = t.back();
  if (last == QLatin1Char('.') || last == QLatin1Char('!') || last == QLatin1Char('?') ||
      last == QChar(0x2026))
    return t;
  return t + QLatin1Char('.');
}

}  // namespace msg
