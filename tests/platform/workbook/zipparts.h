#pragma once

// The parts of a written workbook as its zip holds them, read here apart from the layer.

#include <QByteArray>
#include <QMap>
#include <QString>

namespace zipparts {

QMap<QString, QByteArray> read(const QString& path);
// Writes the parts as a new zip file (to make damaged packages).
bool write(const QString& path, const QMap<QString, QByteArray>& parts);

}  // namespace zipparts
