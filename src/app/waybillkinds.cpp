/*
 * Maps stored kind numbers to names: kind n is the n-th entry of its list, so 1 is the first name.
 * Each list is built once, on first use. carriesPassengers accepts exactly the regular, ordered
 * and taxi kinds of carriage.
 */
#include "app/waybillkinds.h"

namespace waybillkinds {

namespace {

QString nameIn(const QStringList& names, int kind) {
  // Kind 3 gives names[2]. Kind 0, any negative kind, and any number past the end of the list
  // (such as 6 for the five carriage names) give an empty string.
  return kind >= 1 && kind <= names.size() ? names[kind - 1] : QString();
}

}  // namespace

const QStringList& communicationNames() {
  static const QStringList names{QStringLiteral("городское"), QStringLiteral("пригородное"),
                                 QStringLiteral("междугородное"), QStringLiteral("международное")};
  return names;
}

const QStringList& carriageNames() {
  static const QStringList names{QStringLiteral("регулярная"), QStringLiteral("заказная"),
                                 QStringLiteral("такси"), QStringLiteral("грузовая"),
                                 QStringLiteral("для собственных нужд")};
  return names;
}

QString communicationName(int kind) {
  return nameIn(communicationNames(), kind);
}

QString carriageName(int kind) {
  return nameIn(carriageNames(), kind);
}

bool carriesPassengers(int carriageKind) {
  return carriageKind == Regular || carriageKind == Ordered || carriageKind == Taxi;
}

}  // namespace waybillkinds
